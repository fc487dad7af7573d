/*
 * Exercises a checksum that adds up the bytes of a file as unsigned values, modulo 2^32, from the
 * whole-file calls down to the in-memory summing variants. The flat calls return a bare number in
 * which 1 also stands for failure, while the value-returning calls carry sum, status and system
 * error separately, and the tests hold the two kinds to each other. Expected sums are either
 * worked out by hand or taken from ReferenceSum over the same bytes that were written to disk.
 * Tests that go below the path-based calls open the descriptor themselves, and the position of
 * that descriptor decides which bytes are summed.
 */
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
    // Holds the values 0 to 255 once each, so its sum is 255 * 256 / 2 = 32640. A signed reading
    // of the upper half would give a different total.
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    const std::vector<Case> cases = {
        {"abc", "abc", 294},
        {"empty", "", 0},
        // A sum of 1 is the failure value too: these callers cannot tell them apart.
        {"single 0x01", std::string(1, '\x01'), 1},
        {"bytes above 127 count unsigned", "\xff\xff", 510},
        {"every byte value", all, 32640},
        {"line ends are bytes like any other", "a\r\nb\n", 'a' + '\r' + '\n' + 'b' + '\n'},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("f", c.bytes);
        EXPECT_EQ(ZELCalcCheckSum(path.c_str()), c.sum) << c.what;
    }
}

// A null pointer, an empty path, a missing file and a directory all come back as the same 1, so a
// caller of this form learns nothing about the cause.
TEST(CalcCheckSum, AnswersOneWhenTheFileCannotBeRead) {
    ScratchDir dir;
    EXPECT_EQ(ZELCalcCheckSum(dir.File("missing").c_str()), 1u);
    EXPECT_EQ(ZELCalcCheckSum(dir.path().c_str()), 1u) << "a directory";
    EXPECT_EQ(ZELCalcCheckSum(nullptr), 1u);
    EXPECT_EQ(ZELCalcCheckSum(""), 1u);
    const std::string locked = dir.Write("locked", "abc");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    if (::access(locked.c_str(), R_OK) != 0) { // root reads it anyway
        EXPECT_EQ(ZELCalcCheckSum(locked.c_str()), 1u);
    }
}

TEST(CheckSumOf, TellsTheSumAndTheStatusApart) {
    ScratchDir dir;
    const std::string one = dir.Write("one", std::string(1, '\x01'));
    const std::string abc = dir.Write("abc", "abc");
    const std::string empty = dir.Write("empty", "");
    // 2^32 - 1 from 0xff bytes, then two 0x01: a sum of 1 past one slice, read in slices.
    const std::string wrapsToOne = dir.Write("wraps", std::string(16843009, '\xff') + "\x01\x01");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = dir.Write("locked", "abc");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // Mode 0 does not stop root from reading, so the expected row for this file depends on who
    // runs the test: the real sum 294, or an open failure with EACCES.
    const bool root = ::access(locked.c_str(), R_OK) == 0;
    const std::string missing = dir.File("missing");
    // Uses a regular file as if it were a directory. The system reports ENOTDIR here rather than
    // ENOENT, and both must map to the not-found status while the error field keeps them apart.
    const std::string throughFile = abc + "/x";
    struct Case {
        const char* what;
        // Points into the strings declared above, so those strings have to stay alive and
        // unchanged while the table is in use.
        const char* path;
        ZELCheckSumValue want;
    };
    const std::vector<Case> cases = {
        {"a sum of 1 is a sum", one.c_str(), {1, ZELCHECKSUM_OK, 0}},
        {"abc", abc.c_str(), {294, ZELCHECKSUM_OK, 0}},
        {"empty", empty.c_str(), {0, ZELCHECKSUM_OK, 0}},
        {"a large file wrapping to 1", wrapsToOne.c_str(), {1, ZELCHECKSUM_OK, 0}},
        {"missing", missing.c_str(), {0, ZELCHECKSUM_NOT_FOUND, ENOENT}},
        {"through a file", throughFile.c_str(), {0, ZELCHECKSUM_NOT_FOUND, ENOTDIR}},
        {"null", nullptr, {0, ZELCHECKSUM_NOT_FOUND, ENOENT}},
        {"empty path", "", {0, ZELCHECKSUM_NOT_FOUND, ENOENT}},
        {"a directory", dir.path().c_str(), {0, ZELCHECKSUM_NOT_REGULAR, 0}},
        {"a FIFO", fifo.c_str(), {0, ZELCHECKSUM_NOT_REGULAR, 0}},
        {"no permission", locked.c_str(),
         root ? ZELCheckSumValue{294, ZELCHECKSUM_OK, 0}
              : ZELCheckSumValue{0, ZELCHECKSUM_OPEN_FAILED, EACCES}},
    };
    for (const Case& c : cases) {
        // One job and four jobs must agree on sum, status and error alike, for failures as well as
        // for files large enough to be divided.
        for (const int jobs : {1, 4}) {
            const ZELCheckSumValue got = ZELCheckSumOf(c.path, jobs);
            EXPECT_EQ(got.status, c.want.status) << c.what << ", " << jobs << " jobs";
            EXPECT_EQ(got.sum, c.want.sum) << c.what << ", " << jobs << " jobs";
            EXPECT_EQ(got.error, c.want.error) << c.what << ", " << jobs << " jobs";
            // The flat forms keep 1 for both.
            const uint32_t flat = c.want.status == ZELCHECKSUM_OK ? c.want.sum : 1;
            EXPECT_EQ(ZELCalcCheckSumJobs(c.path, jobs), flat) << c.what;
            // ZELCalcCheckSum takes no job count, so comparing it once per case is enough.
            if (jobs == 1) {
                EXPECT_EQ(ZELCalcCheckSum(c.path), flat) << c.what;
            }
        }
    }
}

// A descriptor is read to its end, whatever it is: a pipe fed by another thread (more than
// one buffer's worth, written in pieces), a file, a directory that cannot be read.
TEST(CheckSumOfDescriptor, ReadsToTheEnd) {
    ScratchDir dir;
    const std::string bytes = std::string(600 * 1024, '\xff') + "abc";
    // 614400 bytes of 0xff give 156672000, and "abc" adds 294, for 156672294. This stays below
    // 2^32, so no wrap is involved.
    const uint32_t want = static_cast<uint32_t>(600u * 1024u * 255u + 294u);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // The feed needs its own thread because a pipe holds a limited amount and a write blocks once
    // it is full. Closing the write end after the loop is what lets the reader see the end of the
    // data; without it the sum would wait forever. The lambda captures by reference, so the thread
    // has to be joined before bytes and pipe go out of scope.
    std::thread writer([&] {
        for (std::size_t from = 0; from < bytes.size(); from += 4096) {
            // The first 150 pieces are full 4096-byte ones, and the last carries the remaining 3
            // bytes, "abc".
            const std::size_t count = std::min<std::size_t>(4096, bytes.size() - from);
            // A short write ends the feed; the sum then tells it.
            if (::write(pipe[1], bytes.data() + from, count) != static_cast<ssize_t>(count)) {
                break;
            }
        }
        ::close(pipe[1]);
    });
    // Has to run before the join: with nobody draining the pipe, the writer would stay blocked and
    // the join would never return.
    const ZELCheckSumValue piped = ZELCheckSumOfDescriptor(pipe[0]);
    writer.join();
    ::close(pipe[0]);
    EXPECT_EQ(piped.status, ZELCHECKSUM_OK);
    EXPECT_EQ(piped.sum, want);

    const int file = ::open(dir.Write("f", "abc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    // Reads from the descriptor's current position and leaves it at the end of the file, which the
    // next call relies on.
    const ZELCheckSumValue fromFile = ZELCheckSumOfDescriptor(file);
    EXPECT_EQ(fromFile.sum, 294u);
    // At its end, the descriptor has nothing more: the sum of nothing.
    EXPECT_EQ(ZELCheckSumOfDescriptor(file).sum, 0u);
    ::close(file);

    // Opening a directory read-only succeeds and only the read fails. The descriptor form
    // therefore reports a read failure with EISDIR, where the path form answers that it is not a
    // regular file.
    const int directory = ::open(dir.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const ZELCheckSumValue fromDirectory = ZELCheckSumOfDescriptor(directory);
    EXPECT_EQ(fromDirectory.status, ZELCHECKSUM_READ_FAILED);
    EXPECT_EQ(fromDirectory.error, EISDIR);
    ::close(directory);
    EXPECT_EQ(ZELCheckSumOfDescriptor(-1).error, EBADF);
}

TEST(CheckSumOf, AFileShorterThanItsStatusIsAReadFailure) {
    // A file cut between its status and its read: the bytes announced never come.
    ScratchDir dir;
    const std::string path = dir.Write("f", std::string(1000, 'x'));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint32_t sum = 0;
    // The file holds 1000 bytes but 1001 are announced, so the read meets the end one byte early
    // and the call must return false instead of a partial sum.
    EXPECT_FALSE(zel::integrity::SumOpenFile(fd, 1001, sum));
    ::close(fd);
}

TEST(CalcCheckSum, TakesBackslashPaths) {
    ScratchDir dir;
    dir.Write("sub/f.dll", "abc");
    // A backslash is an ordinary file name character to the system, so without conversion to "/"
    // no such file would be found and the answer would be 1 instead of 294.
    EXPECT_EQ(ZELCalcCheckSum((dir.path() + "\\sub\\f.dll").c_str()), 294u);
}

TEST(CalcCheckSum, SumsEverySizeAcrossBlockAndChunkEnds) {
    // Sizes around the 16- and 64-byte steps of the sum and the 1 MiB reading chunk.
    std::vector<std::size_t> sizes;
    // Reaches past three full 64-byte steps (192 bytes), so every possible remainder after a 16-
    // or 64-byte step occurs.
    for (std::size_t n = 0; n <= 200; ++n) {
        sizes.push_back(n);
    }
    // Each size is tried with its two neighbours: exactly one chunk, one byte less and one more,
    // then three chunks with a tail of 16, 17 or 18 bytes.
    for (const std::size_t n : {std::size_t{1} << 20, (std::size_t{3} << 20) + 17}) {
        sizes.push_back(n - 1);
        sizes.push_back(n);
        sizes.push_back(n + 1);
    }
    ScratchDir dir;
    for (const std::size_t n : sizes) {
        const std::string bytes = RandomBytes(n, static_cast<unsigned>(n));
        const std::string path = dir.Write("f", bytes);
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
        const std::string path = dir.Write("f" + std::to_string(i), bytes);
        const uint32_t expected = ReferenceSum(bytes);
        EXPECT_EQ(ZELCalcCheckSum(path.c_str()), expected) << "size " << n;
        for (const int jobs : {1, 4}) {
            EXPECT_EQ(ZELCalcCheckSumJobs(path.c_str(), jobs), expected)
                << "size " << n << ", " << jobs << " jobs";
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint32_t sum = 0;
        EXPECT_TRUE(zel::integrity::SumOpenFile(fd, n, sum)) << "size " << n;
        EXPECT_EQ(sum, expected) << "size " << n;
        // A file shorter than its status said has no sum, whatever the buffer held.
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
        // The rewind just before matters: the first sum left the descriptor at its end, where this
        // call would fail whatever the size. For the empty file it announces one byte that never
        // comes.
        EXPECT_FALSE(zel::integrity::SumOpenFile(fd, n + 1, sum)) << "size " << n;
        ::close(fd);
    }
}

TEST(CalcCheckSum, WrapsModuloTwoToThe32) {
    // 17 MiB of 0xff sum to 4 545 576 960, past 2^32.
    const std::string bytes(17u << 20, '\xff');
    ScratchDir dir;
    const std::string path = dir.Write("big", bytes);
    // What remains after one wrap is 4545576960 - 4294967296 = 250609664.
    EXPECT_EQ(ZELCalcCheckSum(path.c_str()), static_cast<uint32_t>(4545576960ull));
}

TEST(CalcCheckSum, LargeFilesGetTheirWholeSum) {
    // A sparse file past 2^31 bytes: its size does not fit a signed 32-bit count, and the
    // bytes beyond 2 GiB count as much as the first ones.
    ScratchDir dir;
    const std::string path = dir.File("sparse");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const off_t size = (off_t{1} << 31) + 5;
    // Extends the file without writing data. The holes read back as zeros and add nothing, so only
    // the four marked bytes count: 97 + 98 + 99 + 100 = 394.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const struct {
        off_t offset;
        char byte;
    } marks[] = {{0, 'a'}, {(off_t{1} << 31) - 1, 'b'}, {off_t{1} << 31, 'c'}, {size - 1, 'd'}};
    // The marks sit on the first byte, on both sides of the 2^31 border and on the last byte, so a
    // size or offset cut to 32 bits would lose at least one of them.
    for (const auto& mark : marks) {
        ASSERT_EQ(::pwrite(fd, &mark.byte, 1, mark.offset), 1);
    }
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(ZELCalcCheckSum(path.c_str()), uint32_t{'a' + 'b' + 'c' + 'd'});
}

TEST(SumOpenFile, ALargeFileSumsTheSameThroughABufferAtEveryOffsetOfACacheLine) {
    // Several chunks and a tail, so that every read lands at the offset and ends anywhere.
    using zel::integrity::kChunkRead;
    const std::string bytes = RandomBytes(3 * kChunkRead + 777, 11) + std::string(4096, '\xff');
    ScratchDir dir;
    const std::string path = dir.Write("big", bytes);
    const uint32_t expected = ReferenceSum(bytes);
    // The extra kLineAlignment bytes leave room for a full chunk at the largest offset,
    // kLineAlignment - 1.
    const zel::integrity::ReadBuffer block =
        zel::integrity::MakeReadBuffer(kChunkRead + zel::integrity::kLineAlignment);
    for (std::size_t offset = 0; offset < zel::integrity::kLineAlignment; ++offset) {
        // Opened anew for each offset so that every pass starts at the first byte.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint32_t sum = 0;
        EXPECT_TRUE(zel::integrity::SumOpenFileThrough(fd, bytes.size(), block.get() + offset,
                                                       kChunkRead, sum))
            << "offset " << offset;
        EXPECT_EQ(sum, expected) << "offset " << offset;
        ::close(fd);
    }
}

TEST(SumOpenFile, ReadBuffersStartAtAPage) {
    // The heap promises 16 bytes; a read into 8 or 16 past a cache line is several times
    // slower.
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, zel::integrity::kChunkRead}) {
        const zel::integrity::ReadBuffer buffer = zel::integrity::MakeReadBuffer(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % zel::integrity::kPageAlignment,
                  0u)
            << size;
    }
}

TEST(ByteSum, EveryVariantAgreesWithTheReferenceAtEveryAlignment) {
    // 900 bytes in all, enough for the furthest slice: start 39 plus length 860 ends at 899. The
    // 0xff tail makes partial sums grow as fast as they can.
    const std::string bytes = RandomBytes(600, 7) + std::string(300, '\xff');
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto variants = zel::integrity::SumVariants();
    // An empty list would let the loops below pass without checking anything.
    ASSERT_FALSE(variants.empty());
    for (const auto& variant : variants) {
        // Forty consecutive starts cover every position modulo 32, wherever the string's own
        // storage begins.
        for (std::size_t start = 0; start < 40; ++start) {
            for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u,
                                             127u, 128u, 129u, 200u, 511u, 860u}) {
                const std::string part = bytes.substr(start, length);
                // The variant reads the original buffer in place, so its alignment shifts with
                // start, while the reference works on a copy of the same bytes.
                ASSERT_EQ(variant.sum(data + start, length), ReferenceSum(part))
                    << variant.name << " start " << start << " length " << length;
            }
        }
    }
}

} // namespace
