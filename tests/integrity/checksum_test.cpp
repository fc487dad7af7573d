/*
 * Checks the file checksum, which adds up the bytes as unsigned values modulo 2^32 and answers 1
 * when a file cannot be read. Most tests write a file into a scratch directory, sum it by path and
 * compare with a known number or with ReferenceSum over the same bytes in memory. The summing with
 * several jobs and the summing of an open descriptor are held to the same expected value. The last
 * test leaves files out and runs each in-memory variant of the sum over shifting starts and
 * lengths.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "integ_support.h"
#include "integrity/byte_sum.h"
#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"

namespace {

using integtest::RandomBytes;
using integtest::ReferenceSum;
using integtest::ScratchDir;

TEST(CalcCheckSum, SumsTheBytesOfAFile) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t sum;
    };
    std::string all;
    // Each value from 0 to 255 occurs once, so the sum is 255 * 256 / 2 = 32640. With signed bytes
    // the upper half would count as negative.
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    const std::vector<Case> cases = {
        {"abc", "abc", 294},
        {"empty", "", 0},
        // A sum of 1 is the failure value too: callers cannot tell them apart.
        {"single 0x01", std::string(1, '\x01'), 1},
        {"bytes above 127 count unsigned", "\xff\xff", 510},
        {"every byte value", all, 32640},
        {"line ends are bytes like any other", "a\r\nb\n", 'a' + '\r' + '\n' + 'b' + '\n'},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // The same name is written again for each case, so a case must be summed before the next
        // one replaces it.
        const std::string path = dir.Write("f", c.bytes);
        EXPECT_EQ(ZELCalcCheckSum(path.c_str()), c.sum) << c.what;
    }
}

TEST(CalcCheckSum, AnswersOneWhenTheFileCannotBeRead) {
    ScratchDir dir;
    EXPECT_EQ(ZELCalcCheckSum(dir.File("missing").c_str()), 1u);
    EXPECT_EQ(ZELCalcCheckSum(dir.path().c_str()), 1u) << "a directory";
    // A null path and an empty one are accepted as input and give the failure value, like a
    // missing file.
    EXPECT_EQ(ZELCalcCheckSum(nullptr), 1u);
    EXPECT_EQ(ZELCalcCheckSum(""), 1u);
    const std::string locked = dir.Write("locked", "abc");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    if (::access(locked.c_str(), R_OK) != 0) { // root reads it anyway
        EXPECT_EQ(ZELCalcCheckSum(locked.c_str()), 1u);
    }
}

TEST(CalcCheckSum, TakesBackslashPaths) {
    ScratchDir dir;
    dir.Write("sub/f.dll", "abc");
    // On Linux a backslash is an ordinary character in a name, so without conversion this path
    // would not exist and the answer would be 1, not 294.
    EXPECT_EQ(ZELCalcCheckSum((dir.path() + "\\sub\\f.dll").c_str()), 294u);
}

TEST(CalcCheckSum, SumsEverySizeAcrossBlockAndChunkEnds) {
    // Sizes around the 16- and 64-byte steps of the sum and the 1 MiB reading chunk.
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 200; ++n) {
        sizes.push_back(n);
    }
    // The second size is three full chunks and a tail of 17 bytes. With its neighbours the tails
    // are 16, 17 and 18, at and just past one 16-byte step.
    for (const std::size_t n : {std::size_t{1} << 20, (std::size_t{3} << 20) + 17}) {
        sizes.push_back(n - 1);
        sizes.push_back(n);
        sizes.push_back(n + 1);
    }
    ScratchDir dir;
    for (const std::size_t n : sizes) {
        const std::string bytes = RandomBytes(n, static_cast<unsigned>(n));
        const std::string path = dir.Write("f", bytes);
        // The first wrong size ends the test, which keeps one fault from being repeated for a
        // whole run of sizes.
        ASSERT_EQ(ZELCalcCheckSum(path.c_str()), ReferenceSum(bytes)) << "size " << n;
    }
}

TEST(CalcCheckSum, FilesOneAfterAnotherGetOnlyTheirOwnBytes) {
    // Sizes around the whole-file read and the chunk, large before small, so that a buffer
    // still holding a previous file's bytes would show in the sum.
    using zel::integrity::kChunkRead;
    using zel::integrity::kWholeRead;
    const std::vector<std::size_t> sizes = {2 * kChunkRead + 5,
                                            1,
                                            kWholeRead + 1,
                                            0,
                                            kChunkRead + 1,
                                            kWholeRead,
                                            kChunkRead,
                                            kWholeRead - 1,
                                            3,
                                            kChunkRead - 1,
                                            kWholeRead + 1,
                                            kWholeRead - 1};
    ScratchDir dir;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::size_t n = sizes[i];
        const std::string bytes = RandomBytes(n, static_cast<unsigned>(i + 1));
        // Each size gets its own file, so nothing from a longer predecessor can remain on disk and
        // stale bytes could only come from memory.
        const std::string path = dir.Write("f" + std::to_string(i), bytes);
        const uint32_t expected = ReferenceSum(bytes);
        EXPECT_EQ(ZELCalcCheckSum(path.c_str()), expected) << "size " << n;
        // The number of jobs must not change the sum, even for the empty file, where four jobs
        // have nothing to share.
        for (const int jobs : {1, 4}) {
            EXPECT_EQ(ZELCalcCheckSumJobs(path.c_str(), jobs), expected)
                << "size " << n << ", " << jobs << " jobs";
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint32_t sum = 0;
        // The descriptor is freshly opened and so stands at offset 0, and n is the exact size of
        // the file.
        EXPECT_TRUE(zel::integrity::SumOpenFile(fd, n, sum)) << "size " << n;
        EXPECT_EQ(sum, expected) << "size " << n;
        // A file shorter than its status said has no sum, whatever the buffer held.
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
        // The rewind above matters: the call can read all n bytes again and fails only for the one
        // that is missing. With n = 0 this asks for one byte of an empty file. The value left in
        // sum is not checked.
        EXPECT_FALSE(zel::integrity::SumOpenFile(fd, n + 1, sum)) << "size " << n;
        ::close(fd);
    }
}

TEST(CalcCheckSum, WrapsModuloTwoToThe32) {
    // 17 MiB of 0xff sum to 4 545 576 960, past 2^32.
    const std::string bytes(17u << 20, '\xff');
    ScratchDir dir;
    const std::string path = dir.Write("big", bytes);
    // 17825792 bytes of 255 give 4545576960, and taking away 2^32 leaves 250609664. The cast makes
    // the same reduction.
    EXPECT_EQ(ZELCalcCheckSum(path.c_str()), static_cast<uint32_t>(4545576960ull));
}

TEST(CalcCheckSum, LargeFilesGetTheirWholeSum) {
    // A sparse file past 2^31 bytes: its size does not fit a signed 32-bit count, and the
    // bytes beyond 2 GiB count as much as the first ones.
    ScratchDir dir;
    const std::string path = dir.File("sparse");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The shift is done in off_t because 2^31 does not fit a 32-bit int. The size is 2147483653.
    const off_t size = (off_t{1} << 31) + 5;
    // Extending the file leaves holes that read as zero, so only the bytes written below add to
    // the sum and little disk space is used.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const struct {
        off_t offset;
        char byte;
    } marks[] = {{0, 'a'}, {(off_t{1} << 31) - 1, 'b'}, {off_t{1} << 31, 'c'}, {size - 1, 'd'}};
    // The marks sit on the first byte, on both sides of the 2^31 border and on the last byte, so
    // losing either end or the border changes the sum.
    for (const auto& mark : marks) {
        ASSERT_EQ(::pwrite(fd, &mark.byte, 1, mark.offset), 1);
    }
    ASSERT_EQ(::close(fd), 0);
    // 97 + 98 + 99 + 100 = 394. A reader that stopped at 2^31 bytes would get only the first two,
    // 195.
    EXPECT_EQ(ZELCalcCheckSum(path.c_str()), uint32_t{'a' + 'b' + 'c' + 'd'});
}

TEST(ByteSum, EveryVariantAgreesWithTheReferenceAtEveryAlignment) {
    // The 900 bytes bound the loops below: the largest start, 39, plus the largest length, 860,
    // ends at 899. The tail of 0xff loads the sums with the highest byte value.
    const std::string bytes = RandomBytes(600, 7) + std::string(300, '\xff');
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto variants = zel::integrity::SumVariants();
    // With no variants the loop would check nothing and the test would pass.
    ASSERT_FALSE(variants.empty());
    for (const auto& variant : variants) {
        // Forty consecutive starts cover each remainder modulo 16 and 32, wherever the string's
        // buffer happens to lie.
        for (std::size_t start = 0; start < 40; ++start) {
            for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u,
                                             127u, 128u, 129u, 200u, 511u, 860u}) {
                const std::string part = bytes.substr(start, length);
                // substr would shorten a range that runs past the end, but the raw pointer would
                // not, so start plus length has to stay within the buffer.
                ASSERT_EQ(variant.sum(data + start, length), ReferenceSum(part))
                    << variant.name << " start " << start << " length " << length;
            }
        }
    }
}

} // namespace
