// The one reader of regular files: what it opens, what it refuses without blocking, the
// identity it gives, and the readers of the platform that go through it.
#include "platform/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file_read.h"
#include "support/hostile.h"
#include "support/scratch.h"
#include "zeltoc/platform/env.h"
#include "zeltoc/platform/file.h"
#include "zeltoc/platform/msg_catalog.h"

namespace {

using zeltest::ScopedEnv;
using zeltest::ScratchDir;

TEST(RegularFile, ReadsRegularFilesAndLinksToThemThroughEitherSeparator) {
    ScratchDir dir;
    // The length is given because a plain literal would end at the NUL; the six bytes are a, NUL,
    // b, CR, LF, c.
    const std::string path = dir.Write("sub/file.txt", std::string("a\0b\r\nc", 6));
    ASSERT_EQ(::symlink(path.c_str(), dir.File("link").c_str()), 0);
    for (const std::string& spelling : {path, dir.path() + "\\sub\\file.txt", dir.File("link")}) {
        // Starts with text so that a read which appended instead of replacing would show.
        std::string content = "old";
        zel::FileIdentity identity;
        EXPECT_EQ(zel::ReadRegularFile(spelling, content, &identity), zel::ReadStatus::Ok)
            << spelling;
        // Bytes as they are: NUL and CR included.
        EXPECT_EQ(content, std::string("a\0b\r\nc", 6)) << spelling;
        // The expected numbers come from the original path for all three spellings, so opening
        // through the link must report the target's identity and not the link's.
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(identity.inode, static_cast<std::uint64_t>(st.st_ino));
        EXPECT_EQ(identity.device, static_cast<std::uint64_t>(st.st_dev));
        EXPECT_EQ(identity.size, 6u);
    }
}

// Opening a FIFO for reading normally waits for a writer, so a regression here may show as a
// hanging test and not as a failed check. Reading and opening must agree on the status, and
// neither may leave anything behind: the content is emptied and the descriptor stays unset.
TEST(RegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
    ScratchDir dir;
    for (const zeltest::HostilePath& hostile : zeltest::MakeHostilePaths(dir, "file")) {
        std::string content = "old";
        // A link to itself cannot be resolved, so the open itself fails and there is no file whose
        // type could be judged. It is still told apart from NotFound, since the name exists.
        const zel::ReadStatus expected = std::string(hostile.what) == "a link to itself"
                                             ? zel::ReadStatus::OpenFailed
                                             : zel::ReadStatus::NotRegular;
        EXPECT_EQ(zel::ReadRegularFile(hostile.path, content), expected) << hostile.what;
        EXPECT_EQ(content, "") << hostile.what;
        EXPECT_EQ(zel::IsDirectory(hostile.path), hostile.directory) << hostile.what;
        zel::UniqueFd fd;
        EXPECT_EQ(zel::OpenRegularFile(hostile.path, fd), expected) << hostile.what;
        EXPECT_FALSE(fd) << hostile.what;
    }
    std::string content;
    // A missing leaf, a missing parent directory and an empty path all give the same status, so a
    // caller needs one check for absence.
    EXPECT_EQ(zel::ReadRegularFile(dir.File("absent"), content), zel::ReadStatus::NotFound);
    EXPECT_EQ(zel::ReadRegularFile(dir.File("absent/below"), content), zel::ReadStatus::NotFound);
    EXPECT_EQ(zel::ReadRegularFile("", content), zel::ReadStatus::NotFound);
}

TEST(RegularFile, IdentityTellsAReplacementAndAnEditFromTheSameFile) {
    ScratchDir dir;
    const std::string path = dir.Write("state", "one\n");
    zel::FileIdentity loaded;
    ASSERT_TRUE(zel::IdentityOfPath(path, loaded));
    zel::FileIdentity again;
    ASSERT_TRUE(zel::IdentityOfPath(path, again));
    EXPECT_EQ(loaded, again);

    // An edit in place keeps the inode but not the size.
    dir.Write("state", "one\ntwo\n");
    ASSERT_TRUE(zel::IdentityOfPath(path, again));
    // Write truncates and refills the existing file, so the inode stays while the size goes from 4
    // to 8 bytes. Comparing inodes alone would miss this edit.
    EXPECT_EQ(again.inode, loaded.inode);
    EXPECT_NE(again, loaded);

    // A replacement by rename brings another inode.
    dir.Write("new", "one\n");
    // The new file holds the same 4 bytes as the state first loaded, so its size tells nothing.
    // Both files exist at once before the rename, which guarantees that their inode numbers
    // differ.
    ASSERT_EQ(std::rename(dir.File("new").c_str(), path.c_str()), 0);
    ASSERT_TRUE(zel::IdentityOfPath(path, again));
    EXPECT_NE(again.inode, loaded.inode);
    EXPECT_FALSE(zel::IdentityOfPath(dir.File("absent"), again));
}

TEST(RegularFile, ResolvedPathsMeetWhateverTheSpelling) {
    ScratchDir dir;
    const std::string path = dir.Write("control/PRESENT", "x\n");
    ASSERT_EQ(::symlink(dir.File("control").c_str(), dir.File("linked").c_str()), 0);
    zel::UniqueFd fd;
    ASSERT_EQ(zel::OpenRegularFile(path, fd), zel::ReadStatus::Ok);
    const std::string resolved = zel::ResolvedPathOf(fd.get());
    // An empty string is the answer for failure, so without this check the comparisons below could
    // pass with every resolution failing.
    ASSERT_FALSE(resolved.empty());
    EXPECT_EQ(zel::ResolvedPath(path), resolved);
    EXPECT_EQ(zel::ResolvedPath(dir.File("linked/PRESENT")), resolved);
    // Backslashes count as separators and the single dot drops out, leaving the same path as the
    // plain spelling.
    EXPECT_EQ(zel::ResolvedPath(dir.path() + "\\control\\.\\PRESENT"), resolved);
    // A file that does not exist yet: its directory resolved, its leaf as given.
    EXPECT_EQ(zel::ResolvedPath(dir.File("linked/PRESENT.new")), resolved + ".new");
    // Only the leaf may be missing; with its directory absent there is nothing to resolve against.
    EXPECT_EQ(zel::ResolvedPath(dir.File("absent/PRESENT")), "");
}

TEST(RegularFile, UniqueFdClosesWhatItHolds) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        // Ownership passes from first to second, so the descriptor is closed once, by second. If
        // first kept it, the number would be closed twice, and the second close could hit a file
        // opened in between.
        zel::UniqueFd first(fd);
        zel::UniqueFd second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), fd);
    }
    // Asks the kernel whether the descriptor is gone. This must directly follow the block, as any
    // open in between could reuse the same number and make the call succeed.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

// The platform's readers go through it: none hangs on a FIFO or reads a device.
TEST(RegularFile, PlatformReadersRefuseWhatIsNoRegularFile) {
    ScratchDir dir;
    for (const zeltest::HostilePath& hostile : zeltest::MakeHostilePaths(dir, "ZELWFToc.msg")) {
        // A value other than 0 shows that a refused open resets the handle.
        uint32_t handle = 7;
        const int opened = ZELFOpen(ZELUnicodeString(hostile.path), "r", handle);
        EXPECT_NE(opened, 0) << hostile.what;
        EXPECT_EQ(handle, 0u) << hostile.what;
        if (hostile.directory) {
            EXPECT_EQ(opened, EISDIR);
        }

        ScopedEnv lines("ZELProductLineFile", hostile.path);
        EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine("SUITE").str(), "") << hostile.what;

        // The catalog reader takes a directory and adds the file name itself, so the leaf is cut
        // off here.
        const std::string catalogDir = hostile.path.substr(0, hostile.path.rfind('/'));
        ScopedEnv catalogs("ZELMsgCatalogPath",
                           hostile.directory ? dir.File("directory") : catalogDir);
        EXPECT_EQ(ZELMsgCatalog::BuildMessage(ZELString("ZELWFToc"), ZELString("Some.Key"), nullptr,
                                              0, ZELUnicodeString("default"))
                      .str(),
                  "default")
            << hostile.what;
    }
    // Writing still creates files.
    uint32_t handle = 0;
    ASSERT_EQ(ZELFOpen(ZELUnicodeString(dir.File("written")), "w", handle), 0);
    EXPECT_EQ(ZELFClose(handle), 0);
}

// The lines of a whole buffer as text mode reads them: CR before LF dropped, the lines ended
// by a line feed, the measures of LineMeter, and the first of those lines with a NUL.
zel::LinesRead ReferenceLines(std::string text, std::vector<std::string>& lines) {
    zel::DropCarriageReturns(text);
    zel::LineMeter meter;
    meter.Feed(text);
    zel::LinesRead read;
    read.lines = meter.Lines();
    read.longest = meter.Longest();
    // Text after the last line feed is not pushed: "abc" gives no line and "a:b\n" gives one. A
    // NUL that occurs only in such a tail therefore leaves firstNulLine at 0.
    for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos;
         from = end + 1) {
        lines.push_back(text.substr(from, end - from));
        // Numbers count from 1 and 0 means none. For the lines a, b, c with a NUL and d with a
        // NUL, the third push sets 3 and the fourth leaves it.
        if (read.firstNulLine == 0 && lines.back().find('\0') != std::string::npos) {
            read.firstNulLine = static_cast<long long>(lines.size());
        }
    }
    return read;
}

TEST(RegularFile, ReadLinesGivesTheLinesAndMeasuresOfTheWholeFileAcrossBlocks) {
    // The cases are built around this size. If ReadLines came to read blocks of another size, they
    // could still pass without touching a boundary.
    constexpr std::size_t kBlock = 64 * 1024;
    // Lines that end, or break a CR from its LF, or hold a NUL, on either side of a block's
    // end; a line longer than two blocks; tails with and without a CR.
    const auto filler = [](std::size_t size) { return std::string(size, 'x'); };
    // At 131077 bytes it leaves at least one whole block without a line feed, so the reader has to
    // carry a line over more than one refill.
    const std::string longLine = filler(2 * kBlock + 5);
    // In the split case, 65535 fillers put the CR at offset 65535, the last byte of the first
    // block, and the LF opens the next. The reader cannot decide about that CR until it has seen
    // the following block.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"no line feed", "abc"},
        {"one line", "a:b\n"},
        {"CR LF and a lone CR", "a\r\nb\rc\n\r\n\r\r\nd\r"},
        {"LF at the block's last byte", filler(kBlock - 1) + "\nnext\n"},
        {"LF at the next block's first byte", filler(kBlock) + "\nnext\n"},
        {"CR and LF split by the block's end", filler(kBlock - 1) + "\r\nnext\n"},
        {"line longer than two blocks", "first\n" + longLine + "\nlast\n" + longLine},
        {"NUL in a line across blocks", filler(kBlock - 2) + std::string("a\0b\n", 4) + "c\n"},
        {"NUL only in the tail", "a\nb" + std::string(1, '\0')},
        {"NUL in a later line", std::string("a\nb\nc\0\nd\0\n", 10)},
    };
    ScratchDir dir;
    for (const auto& [what, content] : cases) {
        const std::string path = dir.Write("lines.txt", content);
        std::vector<std::string> expected;
        const zel::LinesRead reference = ReferenceLines(content, expected);
        zel::UniqueFd fd;
        ASSERT_EQ(zel::OpenRegularFile(path, fd), zel::ReadStatus::Ok) << what;
        std::vector<std::string> got;
        zel::LinesRead read;
        // A wrong starting count shows whether ReadLines sets the field or merely adds to it.
        read.lines = 99;
        // Each view is copied into a string at once, so the test does not rely on it staying valid
        // after the callback returns.
        EXPECT_EQ(
            zel::ReadLines(fd.get(), read, [&](std::string_view line) { got.emplace_back(line); }),
            zel::ReadStatus::Ok)
            << what;
        EXPECT_EQ(got, expected) << what;
        EXPECT_EQ(read.lines, reference.lines) << what;
        EXPECT_EQ(read.longest, reference.longest) << what;
        EXPECT_EQ(read.firstNulLine, reference.firstNulLine) << what;
    }
}

} // namespace
