/*
 * Checks two ways of reading a text file: measuring it in one call and taking it line by line from
 * a reader object. The tests write their input into the fixture's scratch directory, or name a
 * file that is not there, and hand over the path. Most line tests go through ReadAll, which checks
 * the reader's status first and then calls it until the result is no longer 0. Copies of a reader
 * share one position and one open descriptor, which the last test proves by counting the process's
 * descriptors.
 */
#include "zeltoc/read_file.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

using zeltest::ScratchDir;

// The value is larger than the largest int, so the cast makes it negative. GetNextLine returns it
// when the reader has no open file.
constexpr int kNoFile = static_cast<int>(0x80004005u);

class ReadFileTest : public testing::Test {
  protected:
    // Every line the reader hands out, and the result that ended the reading.
    static std::vector<std::string> ReadAll(const std::string& path, int& last) {
        int status = -1;
        VORReadFile file(ZELUnicodeString(path), status);
        EXPECT_EQ(status, 0);
        std::vector<std::string> lines;
        ZELUnicodeString line;
        while ((last = file.GetNextLine(line)) == 0) {
            lines.push_back(line.str());
        }
        // The call that ends the reading also empties the line, whereas a reader that could not
        // open its file leaves the line as it was.
        EXPECT_EQ(line.str(), "") << "after the last line";
        return lines;
    }

    ScratchDir dir_;
};

int OpenDescriptors() {
    // The count takes in ".", ".." and the descriptor that opendir itself holds. That surplus is
    // the same on each call, so only the difference between two counts means anything. If the
    // directory cannot be opened the result is 0.
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds)) {
            ++count;
        }
        closedir(fds);
    }
    return count;
}

TEST_F(ReadFileTest, MeasuresLinesAndLongestLine) {
    struct Row {
        const char* what;
        std::string content;
        int lines;
        int longest;
    };
    // The third column counts line feeds, so an unended last line adds nothing to it. The fourth
    // is the longest line plus 1 for a line feed plus 32, and an unended line gets that 1 too:
    // "cdef" gives 4 + 1 + 32 = 37. An empty file gives the bare 32.
    const Row rows[] = {
        {"two lines", "ab\ncde\n", 2, 36},
        {"last line without line feed", "ab\ncde", 1, 36},
        {"empty file", "", 0, 32},
        {"one line feed", "\n", 1, 33},
        {"one character, no line feed", "x", 0, 34},
        {"longest line last, without line feed", "ab\ncdef", 1, 37},
        {"longest line first", "abcdef\n\nab\n", 3, 39},
        {"CR LF counts as a line feed", "abc\r\nd\r\n", 2, 36},
        {"a lone CR is a character", "a\rb\n", 1, 36},
        {"long line", std::string(40000, 'y') + "\nz\n", 2, 40033},
    };
    for (const Row& row : rows) {
        ZELUnicodeString path(dir_.Write("measure", row.content));
        int lines = -5;
        int longest = -5;
        EXPECT_EQ(ZELInsFicGetInfo(path, lines, longest), row.longest) << row.what;
        EXPECT_EQ(lines, row.lines) << row.what;
        EXPECT_EQ(longest, row.longest) << row.what;
        EXPECT_EQ(ZELInsFicMaxSizeLine(path), row.longest) << row.what;
    }
}

TEST_F(ReadFileTest, MissingFile) {
    ZELUnicodeString path(dir_.File("absent"));
    int lines = -5;
    int longest = -5;
    // A missing file measures just like an empty one, so these results cannot tell the two apart.
    EXPECT_EQ(ZELInsFicGetInfo(path, lines, longest), 32);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(longest, 32);
    EXPECT_EQ(ZELInsFicMaxSizeLine(path), 32);

    int status = 0;
    VORReadFile file(path, status);
    EXPECT_NE(status, 0);
    ZELUnicodeString line("kept");
    EXPECT_EQ(file.GetNextLine(line), kNoFile);
    // Asking again gives the same error, and neither call touches the line.
    EXPECT_EQ(file.GetNextLine(line), kNoFile);
    EXPECT_EQ(line.str(), "kept");
}

TEST_F(ReadFileTest, LinesKeepTheirLineFeed) {
    int last = 0;
    EXPECT_EQ(ReadAll(dir_.Write("two", "ab\ncde\n"), last),
              (std::vector<std::string>{"ab\n", "cde\n"}));
    EXPECT_NE(last, 0);
    EXPECT_EQ(ReadAll(dir_.Write("open", "ab\ncde"), last),
              (std::vector<std::string>{"ab\n", "cde"}));
    EXPECT_EQ(ReadAll(dir_.Write("crlf", "ab\r\n\r\ncd\r\n"), last),
              (std::vector<std::string>{"ab\n", "\n", "cd\n"}));
    EXPECT_TRUE(ReadAll(dir_.Write("empty", ""), last).empty());
    EXPECT_NE(last, 0);
}

// Lengths around the 1024-byte chunks of the reader, with and without a final line feed,
// each followed by the end of the file or by a short line.
TEST_F(ReadFileTest, LongLinesComeWhole) {
    // 1023 characters and a line feed make 1024 bytes, and 2047 with a line feed make 2048, so the
    // line feed falls just before, on and just after the chunk borders.
    const std::size_t lengths[] = {1021, 1022, 1023, 1024, 2045, 2046, 2047, 3000, 40000};
    for (std::size_t length : lengths) {
        const std::string text(length, 'q');
        int last = 0;
        EXPECT_EQ(ReadAll(dir_.Write("long", text + "\n"), last),
                  std::vector<std::string>{text + "\n"})
            << length;
        EXPECT_EQ(ReadAll(dir_.Write("long", text), last), std::vector<std::string>{text})
            << length;
        EXPECT_EQ(ReadAll(dir_.Write("long", text + "\nz\n"), last),
                  (std::vector<std::string>{text + "\n", "z\n"}))
            << length;
        EXPECT_NE(last, 0);
    }
}

TEST_F(ReadFileTest, CopiesShareTheFileAndTheLastOneClosesIt) {
    const std::string path = dir_.Write("shared", "one\ntwo\nthree\n");
    const int before = OpenDescriptors();
    {
        int status = -1;
        auto original = std::make_unique<VORReadFile>(ZELUnicodeString(path), status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(OpenDescriptors(), before + 1);
        ZELUnicodeString line;
        ASSERT_EQ(original->GetNextLine(line), 0);
        EXPECT_EQ(line.str(), "one\n");
        {
            // The copy reads on from the shared position: it gets the second line, and the
            // original then goes on with the third.
            VORReadFile copy(*original);
            ASSERT_EQ(copy.GetNextLine(line), 0);
            EXPECT_EQ(line.str(), "two\n");
        }
        // The copy is gone; the file is still open for the original.
        ASSERT_EQ(original->GetNextLine(line), 0);
        EXPECT_EQ(line.str(), "three\n");

        int otherStatus = -1;
        VORReadFile assigned(ZELUnicodeString(path), otherStatus);
        ASSERT_EQ(otherStatus, 0);
        EXPECT_EQ(OpenDescriptors(), before + 2);
        // The file assigned over is closed, as nothing else reads it.
        assigned = *original;
        EXPECT_EQ(OpenDescriptors(), before + 1);
        original.reset();
        EXPECT_EQ(OpenDescriptors(), before + 1);
        // The three lines were already read through the shared position, so the assigned reader
        // stands at the end of the file although it has read nothing itself.
        EXPECT_NE(assigned.GetNextLine(line), 0);
        EXPECT_EQ(line.str(), "");
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
