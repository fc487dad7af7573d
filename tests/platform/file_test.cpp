/*
 * Exercises the handle-based file calls, block reading and the path helpers against scratch files.
 * A file is opened into a numeric handle, which the read and write calls take until it is closed;
 * 0 means no handle. These calls return 0 for success, but ZELFEof returns 1 while data remains
 * and 0 at the end. Mode "r" turns CR LF into LF, whereas "rb" leaves the bytes alone, and paths
 * may use either slash.
 */
#include "zeltoc/platform/file.h"

#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/file_read.h"
#include "platform/path.h"
#include "support/scratch.h"

namespace {

using zeltest::ScratchDir;
using zeltest::Slurp;

// Opens path for reading, or fails the test.
uint32_t OpenForReading(const std::string& path) {
    uint32_t handle = 0;
    // ASSERT cannot be used in a function that returns a value, so after a failed open the caller
    // gets handle 0.
    EXPECT_EQ(ZELFOpen(path.c_str(), "r", handle), 0) << path;
    EXPECT_NE(handle, 0u);
    return handle;
}

TEST(File, TextModeDropsCarriageReturnBeforeLineFeed) {
    ScratchDir dir;
    // Just a CR directly before an LF is dropped: "ab\r\n" becomes "ab\n", while the CR inside
    // "c\rd" and the one ending the file stay.
    const std::string path = dir.Write("crlf.txt", "ab\r\nc\rd\r\n\r\nlast\r");

    uint32_t handle = OpenForReading(path);
    char buffer[16];
    std::string lines;
    while (ZELFGets(buffer, sizeof buffer, handle) == 0) {
        lines += std::string("[") + buffer + "]";
    }
    EXPECT_EQ(lines, "[ab\n][c\rd\n][\n][last\r]");
    // The call that found the end also emptied the buffer, so no old line is left in it.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(ZELFEof(handle), 0);
    EXPECT_EQ(ZELFClose(handle), 0);

    handle = OpenForReading(path);
    std::string chars;
    char c = 0;
    // The end has to be reported right after the last character, before a read fails, or the
    // ASSERT inside the loop would trip.
    while (ZELFEof(handle) == 1) {
        ASSERT_EQ(ZELFGetc(handle, c), 0);
        chars.push_back(c);
    }
    EXPECT_NE(ZELFGetc(handle, c), 0);
    EXPECT_EQ(chars, "ab\nc\rd\n\nlast\r");
    ZELFClose(handle);

    // Byte mode reads the bytes as they are.
    ASSERT_EQ(ZELFOpen(path.c_str(), "rb", handle), 0);
    chars.clear();
    while (ZELFGetc(handle, c) == 0) {
        chars.push_back(c);
    }
    EXPECT_EQ(chars, "ab\r\nc\rd\r\n\r\nlast\r");
    ZELFClose(handle);
}

TEST(File, GetsCutsLongLinesAndKeepsTheCrLfPairAcrossChunks) {
    ScratchDir dir;
    const std::string path = dir.Write("long.txt", "abcdef\r\ng");
    const uint32_t handle = OpenForReading(path);
    // Room for three characters and the terminator. "abcdef\r\ng" therefore comes as "abc", "def",
    // "\n" and "g": the pair after the cut still folds into one LF.
    char buffer[4];
    ASSERT_EQ(ZELFGets(buffer, sizeof buffer, handle), 0);
    EXPECT_STREQ(buffer, "abc");
    ASSERT_EQ(ZELFGets(buffer, sizeof buffer, handle), 0);
    EXPECT_STREQ(buffer, "def");
    ASSERT_EQ(ZELFGets(buffer, sizeof buffer, handle), 0);
    EXPECT_STREQ(buffer, "\n");
    ASSERT_EQ(ZELFGets(buffer, sizeof buffer, handle), 0);
    EXPECT_STREQ(buffer, "g");
    EXPECT_NE(ZELFGets(buffer, sizeof buffer, handle), 0);
    ZELFClose(handle);
}

// Blocks of every size give the text that ZELFGetc gives, a CR LF split between two blocks
// included; byte mode keeps every CR.
TEST(File, BlocksReadAsTextModeReadsCharacters) {
    ScratchDir dir;
    const std::string path = dir.Write("crlf.txt", "a\r\nbb\r\n\r\r\nx\ry\r");
    for (const char* mode : {"r", "rb"}) {
        // With size 1 each CR LF is split between blocks. A block that would hold just the dropped
        // CR must read on, because a return of 0 means the end.
        for (std::size_t size = 1; size <= 6; ++size) {
            SCOPED_TRACE(std::string(mode) + " blocks of " + std::to_string(size));
            uint32_t handle = 0;
            ASSERT_EQ(ZELFOpen(path.c_str(), mode, handle), 0);
            std::string text;
            std::string block(size, '\0');
            for (std::size_t got; (got = zel::ReadBlock(handle, block.data(), size)) > 0;) {
                text.append(block, 0, got);
            }
            ZELFClose(handle);
            // In "\r\r\n" the first CR is kept and the second belongs to the pair, leaving "\r\n".
            EXPECT_EQ(text,
                      std::string(mode) == "r" ? "a\nbb\n\r\nx\ry\r" : "a\r\nbb\r\n\r\r\nx\ry\r");
        }
    }
    // An unknown handle gives 0 without touching the null buffer.
    EXPECT_EQ(zel::ReadBlock(12345, nullptr, 1), 0u);
}

TEST(File, WriteAppendAndBackslashPaths) {
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.File("control").c_str(), 0755), 0);
    // Written with backslashes, as paths built from control-file lines are.
    const std::string windowsPath = dir.path() + "\\control\\PRESENT";

    uint32_t handle = 0;
    ASSERT_EQ(ZELFOpen(windowsPath.c_str(), "w", handle), 0);
    int written = 0;
    EXPECT_EQ(ZELFPuts("line one\n", handle, written), 0);
    EXPECT_EQ(written, 9);
    // Writes by count, so the third character of "xyz" stays out.
    EXPECT_EQ(ZELFWrite(handle, "xyz", 2, written), 0);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(ZELFClose(handle), 0);
    EXPECT_EQ(Slurp(dir.File("control/PRESENT")), "line one\nxy");

    ASSERT_EQ(ZELFOpen(windowsPath.c_str(), "a", handle), 0);
    EXPECT_EQ(ZELFPuts("\nmore\n", handle, written), 0);
    ZELFClose(handle);
    EXPECT_EQ(Slurp(dir.File("control/PRESENT")), "line one\nxy\nmore\n");

    // Reading a handle opened for writing, and writing one opened for reading, fail.
    ASSERT_EQ(ZELFOpen(windowsPath.c_str(), "w", handle), 0);
    char c = 0;
    EXPECT_NE(ZELFGetc(handle, c), 0);
    ZELFClose(handle);
    // Opening with "w" emptied the file although nothing was written.
    EXPECT_EQ(Slurp(dir.File("control/PRESENT")), "");
    handle = OpenForReading(windowsPath);
    EXPECT_NE(ZELFPuts("x", handle, written), 0);
    // A failed write resets the count, which still held the result of an earlier call.
    EXPECT_EQ(written, 0);
    ZELFClose(handle);

    ASSERT_EQ(ZELFOpen(dir.File("created.txt").c_str(), "a", handle), 0);
    ZELFClose(handle);
    EXPECT_EQ(ZELFileAccess(dir.File("created.txt").c_str(), 0), 0);
}

TEST(File, FailuresAndUnknownHandles) {
    ScratchDir dir;
    // Starts at a nonzero value to show that a failed open resets it to 0.
    uint32_t handle = 99;
    EXPECT_NE(ZELFOpen(dir.File("absent.txt").c_str(), "r", handle), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_NE(ZELFOpen(dir.File("no/dir/x.txt").c_str(), "w", handle), 0);
    EXPECT_NE(ZELFOpen(dir.File("x.txt").c_str(), "q", handle), 0);
    EXPECT_NE(ZELFOpen("", "r", handle), 0);
    // A directory is no file to read.
    EXPECT_NE(ZELFOpen(dir.path().c_str(), "r", handle), 0);
    EXPECT_EQ(handle, 0u);

    // Prefilled so that the failing ZELFGets below must clear it.
    char buffer[8] = "junk";
    char c = 0;
    int written = 5;
    EXPECT_NE(ZELFClose(0), 0);
    EXPECT_NE(ZELFClose(12345), 0);
    // An unknown handle counts as being at the end, so a loop that waits for ZELFEof to leave 1
    // stops.
    EXPECT_EQ(ZELFEof(12345), 0);
    EXPECT_NE(ZELFGetc(12345, c), 0);
    EXPECT_NE(ZELFGets(buffer, sizeof buffer, 12345), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_NE(ZELFPuts("x", 12345, written), 0);

    // A closed handle stays dead even after other files are opened.
    const std::string path = dir.Write("a.txt", "a\n");
    const uint32_t first = OpenForReading(path);
    ASSERT_EQ(ZELFClose(first), 0);
    const uint32_t second = OpenForReading(path);
    // Handle numbers are not reused straight away. Otherwise the late ZELFClose(first) would close
    // the second file.
    EXPECT_NE(second, first);
    EXPECT_NE(ZELFClose(first), 0);
    EXPECT_EQ(ZELFEof(second), 1);
    ZELFClose(second);

    // An empty file has nothing to read from the start.
    const uint32_t empty = OpenForReading(dir.Write("empty.txt", ""));
    // The end is known before the first read, so loops guarded by ZELFEof never enter.
    EXPECT_EQ(ZELFEof(empty), 0);
    EXPECT_NE(ZELFGets(buffer, sizeof buffer, empty), 0);
    ZELFClose(empty);
}

TEST(File, AccessTellsWhetherThePathExists) {
    ScratchDir dir;
    dir.Write("PCFG.list", "x\n");
    EXPECT_EQ(ZELFileAccess(dir.File("PCFG.list").c_str(), 0), 0);
    EXPECT_EQ(ZELFileAccess((dir.path() + "\\PCFG.list").c_str(), 0), 0);
    // A directory exists for this call, although ZELFOpen refuses to read one.
    EXPECT_EQ(ZELFileAccess(dir.path().c_str(), 0), 0);
    EXPECT_EQ(ZELFileAccess(dir.File("absent").c_str(), 0), -1);
    EXPECT_EQ(ZELFileAccess("", 0), -1);
}

TEST(Path, SpellingsOfSeparators) {
    EXPECT_EQ(zel::NativePath(".\\os\\bin\\a.dll"), "./os/bin/a.dll");
    EXPECT_TRUE(zel::IsPathSeparator('\\'));
    EXPECT_TRUE(zel::IsPathSeparator('/'));
    EXPECT_FALSE(zel::IsPathSeparator(':'));

    // The separators in the remaining part keep their spelling; NativePath is the one that
    // converts them.
    EXPECT_EQ(zel::DirName("C:\\inst\\control\\PRESENT"), "C:\\inst\\control");
    EXPECT_EQ(zel::DirName("/inst\\control/PRESENT"), "/inst\\control");
    EXPECT_EQ(zel::DirName("PRESENT"), "");
    // The root keeps its slash, since an empty result would mean no directory, as for plain
    // "PRESENT".
    EXPECT_EQ(zel::DirName("/PRESENT"), "/");

    EXPECT_EQ(zel::JoinPath("/inst/control", "PRESENT"), "/inst/control/PRESENT");
    // A slash is added unless the directory already ends in a separator of either kind.
    EXPECT_EQ(zel::JoinPath("/inst/control/", "PRESENT"), "/inst/control/PRESENT");
    EXPECT_EQ(zel::JoinPath("C:\\inst\\", "PRESENT"), "C:\\inst\\PRESENT");
    // An empty directory adds no slash, which would turn a relative name into one under the root.
    EXPECT_EQ(zel::JoinPath("", "PRESENT"), "PRESENT");
}

TEST(Path, ListsOfDirectories) {
    using Items = std::vector<std::string_view>;
    // Each character of separators splits on its own, empty items vanish and blanks are kept. A
    // colon in the set would also cut "C:\\inst" into "C" and "\\inst", so lists with drive
    // letters are split at ";" alone. The expected views point to string literals, which outlive
    // the table.
    const struct {
        const char* list;
        const char* separators;
        Items items;
    } cases[] = {
        {"", ";", {}},
        {";;", ";", {}},
        {"/a", ";", {"/a"}},
        {"/a;/b", ";", {"/a", "/b"}},
        {";/a;;/b;", ";", {"/a", "/b"}},
        {"/a:/b;/c", ";", {"/a:/b", "/c"}},
        {"/a:/b;/c", ";:", {"/a", "/b", "/c"}},
        {"C:\\inst; /b", ";", {"C:\\inst", " /b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zel::SplitPathList(c.list, c.separators), c.items) << '"' << c.list << '"';
    }
}

} // namespace
