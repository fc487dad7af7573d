/*
 * Compares the sliced file sum with a plain byte-by-byte reference, over sizes around slice ends,
 * several job counts, unusable paths and offsets past 4 GiB. The SumFileSlices tests work on an
 * opened descriptor with 4096-byte slices, so small files already span several; the
 * CalcCheckSumJobs tests go by path and use the library's own slice size. The two levels fail
 * differently: the lower one gives no value, the upper one gives 1, which is also the honest sum
 * of a file holding the single byte 0x01.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integ_support.h"
#include "integrity/parallel_sum.h"
#include "platform/regular_file.h"
#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"

namespace {

using integtest::RandomBytes;
using integtest::ReferenceSum;
using integtest::ScratchDir;

// The size comes from the identity filled in by the open, so the slices cover the file as it stood
// then. A failed open also returns nullopt, like a failed sum; the recorded failure tells the two
// apart.
std::optional<uint64_t> SumInSlices(const std::string& path, int jobs, uint64_t sliceSize) {
    zel::UniqueFd fd;
    zel::FileIdentity identity;
    if (zel::OpenRegularFile(path, fd, &identity) != zel::ReadStatus::Ok) {
        ADD_FAILURE() << "cannot open " << path;
        return std::nullopt;
    }
    return zel::integrity::SumFileSlices(fd.get(), identity.size, jobs, sliceSize);
}

TEST(SumFileSlices, EveryJobCountAndSizeAroundSliceEndsGivesTheSinglePassSum) {
    constexpr uint64_t kSlice = 4096;
    std::vector<std::size_t> sizes = {0, 1, 100};
    // One byte below, at and above a slice end: for 2 slices that is 8191, 8192 and 8193 bytes.
    for (const std::size_t slices : {1u, 2u, 3u, 7u}) {
        for (const std::size_t n : {slices * kSlice - 1, slices * kSlice, slices * kSlice + 1}) {
            sizes.push_back(n);
        }
    }
    ScratchDir dir;
    for (const std::size_t n : sizes) {
        // The size is also the seed, so the size in a failure message is enough to rebuild the
        // bytes.
        const std::string bytes = RandomBytes(n, static_cast<unsigned>(n));
        const std::string path = dir.Write("f", bytes);
        // 0 jobs must still sum the whole file, and 9 is more than the 8 slices of the largest
        // file, 28673 bytes.
        for (const int jobs : {0, 1, 2, 3, 4, 9}) {
            const std::optional<uint64_t> sum = SumInSlices(path, jobs, kSlice);
            ASSERT_TRUE(sum.has_value()) << "size " << n << " jobs " << jobs;
            ASSERT_EQ(static_cast<uint32_t>(*sum), ReferenceSum(bytes))
                << "size " << n << " jobs " << jobs;
        }
    }
}

TEST(SumFileSlices, AFileShorterThanAskedIsNoSum) {
    // A file cut while it is summed: the slice past its end cannot be read whole.
    ScratchDir dir;
    const std::string path = dir.Write("f", std::string(10000, 'x'));
    zel::UniqueFd fd;
    ASSERT_EQ(zel::OpenRegularFile(path, fd), zel::ReadStatus::Ok);
    // With 10001 the last slice starts at 8192 and finds 1808 of its 1809 bytes; with 50000 whole
    // slices lie past the end.
    for (const int jobs : {1, 4}) {
        EXPECT_FALSE(zel::integrity::SumFileSlices(fd.get(), 10001, jobs, 4096).has_value())
            << jobs;
        EXPECT_FALSE(zel::integrity::SumFileSlices(fd.get(), 50000, jobs, 4096).has_value())
            << jobs;
    }
}

TEST(CalcCheckSumJobs, AnswersAsTheSingleThreadChecksum) {
    // Above one slice the file is read on several threads; 0x01 alone sums to 1, the
    // failure answer, on every path.
    ScratchDir dir;
    // The 0xff file comes out right only if bytes are added as unsigned: as signed chars each
    // would count as -1.
    const std::vector<std::string> contents = {
        "", "abc", std::string(1, '\x01'),
        RandomBytes(static_cast<std::size_t>(zel::integrity::kSliceSize) + 12345, 3),
        std::string(static_cast<std::size_t>(zel::integrity::kSliceSize) * 3, '\xff')};
    for (const std::string& bytes : contents) {
        const std::string path = dir.Write("f", bytes);
        for (const int jobs : {1, 2, 4, 16}) {
            EXPECT_EQ(ZELCalcCheckSumJobs(path.c_str(), jobs), ZELCalcCheckSum(path.c_str()))
                << "size " << bytes.size() << " jobs " << jobs;
            EXPECT_EQ(ZELCalcCheckSumJobs(path.c_str(), jobs), ReferenceSum(bytes))
                << "size " << bytes.size() << " jobs " << jobs;
        }
    }
    for (const int jobs : {1, 4}) {
        EXPECT_EQ(ZELCalcCheckSumJobs(dir.File("missing").c_str(), jobs), 1u);
        EXPECT_EQ(ZELCalcCheckSumJobs(dir.path().c_str(), jobs), 1u) << "a directory";
        EXPECT_EQ(ZELCalcCheckSumJobs(nullptr, jobs), 1u);
        EXPECT_EQ(ZELCalcCheckSumJobs("", jobs), 1u);
    }
    // Nothing ever opens the FIFO for writing, so a blocking open for reading would hang the test
    // here.
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ZELCalcCheckSumJobs(fifo.c_str(), 4), 1u) << "a FIFO is not waited on";
    dir.Write("sub/f.dll", "abc");
    // Backslashes in the path are taken as separators; "abc" sums to 97 + 98 + 99 = 294.
    EXPECT_EQ(ZELCalcCheckSumJobs((dir.path() + "\\sub\\f.dll").c_str(), 4), 294u);
}

TEST(CalcCheckSumJobs, ASparseFileBeyondFourGiBInSlices) {
    // Offsets past 2^32 in the slice arithmetic; marks at the ends of slices and of the
    // 32-bit range.
    ScratchDir dir;
    const std::string path = dir.File("sparse");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const off_t size = (off_t{1} << 32) + (off_t{3} << 20) + 7;
    // Extending by ftruncate leaves a hole that reads as zeros, so the marks alone make up the
    // sum: 97 + 98 + 99 + 100 + 101 + 255 = 750.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const auto slice = static_cast<off_t>(zel::integrity::kSliceSize);
    const struct {
        off_t offset;
        char byte;
    } marks[] = {{0, 'a'},
                 {slice - 1, 'b'},
                 {slice, 'c'},
                 {(off_t{1} << 32) - 1, 'd'},
                 {off_t{1} << 32, 'e'},
                 {size - 1, '\xff'}};
    uint32_t expected = 0;
    for (const auto& mark : marks) {
        ASSERT_EQ(::pwrite(fd, &mark.byte, 1, mark.offset), 1);
        expected += static_cast<unsigned char>(mark.byte);
    }
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(ZELCalcCheckSumJobs(path.c_str(), 4), expected);
}

} // namespace
