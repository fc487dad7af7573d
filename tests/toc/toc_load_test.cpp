// What a load reads and refuses: files that are no regular files, NUL bytes, unreadable
// files, a visibility list of the wrong kind, and the values that tell why a load failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "support/hostile.h"
#include "support/scratch.h"
#include "toc/loaded_toc.h"
#include "zeltoc/read_file.h"

namespace {

using zeltest::ScratchDir;
using namespace std::string_literals;

// Writes small TOC files into a scratch directory, loads them through LoadedToc and checks the
// return value, message, load error with its line, warnings and info text. Init reads and splits
// the file, and Load adds the parsing of every entry, so a test that expects the reading itself to
// refuse a file calls Init directly. The same paths also go through ZELInsFicGetInfo and
// VORReadFile, whose view of a file has to agree with the loader's. Info text is read through
// static calls on ZELINSToc rather than from one object, so the visibility tests reset it before
// they load. This line is the well-formed entry, for unit KLM, that the cases build on.
const std::string kLine = "code:FWK:KLM::::5120:20120101120000:OSA:GA3:0:Framework KLM:";

// LoadedToc::Load hands its lines straight to the entries' ParseLine and never passes through
// ParseEntry, so the test of warnings and line numbers needs ParseEntry itself made public.
class LoadProbe : public LoadedToc {
  public:
    using ZELINSToc::ParseEntry;
};

TEST(TocLoad, FilesThatAreNoRegularFilesAreRefusedWithoutBlocking) {
    ScratchDir dir;
    for (const zeltest::HostilePath& hostile : zeltest::MakeHostilePaths(dir, "PRESENT")) {
        SCOPED_TRACE(hostile.what);
        const std::string& path = hostile.path;
        struct Expected {
            ZELINSLoadError error;
            std::string message;
        };
        // The link to itself fails in the open, before a file type can be known, so it counts as
        // unreadable and not as irregular. It is picked out by its description, so the text here
        // must stay equal to the one in MakeHostilePaths.
        const Expected expected =
            hostile.directory
                ? Expected{ZELINS_LoadDirectory, "ZELINSToc::file " + path + " is a directory\n"}
            : std::string(hostile.what) == "a link to itself"
                ? Expected{ZELINS_LoadUnreadable, "ZELINSToc::file " + path + " cannot be read\n"}
                : Expected{ZELINS_LoadNotRegular,
                           "ZELINSToc::file " + path + " is not a regular file\n"};
        LoadedToc toc;
        ZELUnicodeString message;
        EXPECT_EQ(toc.Init(path.c_str(), message), -1);
        EXPECT_EQ(message.str(), expected.message);
        EXPECT_EQ(toc.GetLoadError(), expected.error);
        EXPECT_EQ(toc.GetNbToc(), -1);

        // The measures and the line reader see nothing there either.
        ZELUnicodeString measured(path);
        // Starting at -1 shows that the 0 expected below was written by the call and not left
        // over.
        int lines = -1;
        int longest = -1;
        // The result is the longest line plus 32, as the measure test below works out, so a path
        // with nothing to read gives 0 + 32.
        EXPECT_EQ(ZELInsFicGetInfo(measured, lines, longest), 32);
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(ZELInsFicMaxSizeLine(measured), 32);
        int status = 0;
        VORReadFile reader(measured, status);
        EXPECT_NE(status, 0);
        ZELUnicodeString line("kept");
        EXPECT_EQ(reader.GetNextLine(line), static_cast<int>(0x80004005u));
    }
}

TEST(TocLoad, ALineHoldingANulByteFailsWithItsNumber) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string content;
        int line; // 0: loads
    };
    // The s suffix and the explicit lengths carry the bytes past the NUL; a plain literal would
    // end at "A" in the first case. In the last case the length 5 counts "tail" and its NUL, and
    // with no line feed after it that text is no entry, so the load succeeds with one entry.
    const Case cases[] = {
        {"in the second line",
         kLine + "\n" + "code:PRD:A\0B::KLM::1:2:OSA:GA3:0:x:\n"s + kLine + "\n", 2},
        {"alone on the first line", std::string("\0\n", 2) + kLine + "\n", 1},
        {"in a last line that is no entry", kLine + "\n" + std::string("tail\0", 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("nul.toc", c.content);
        LoadedToc toc;
        ZELUnicodeString message("before");
        if (c.line == 0) {
            EXPECT_EQ(toc.Load(path, message), 1);
            EXPECT_EQ(toc.GetNbToc(), 1);
            continue;
        }
        // Init alone already refuses the file, so no line has reached the parser. The line number
        // it reports counts from 1.
        EXPECT_EQ(toc.Init(path.c_str(), message), -1);
        EXPECT_EQ(message.str(), "ZELINSToc::Init: NUL byte on line number " +
                                     std::to_string(c.line) + " from file " + path + "\n");
        EXPECT_EQ(toc.GetLoadError(), ZELINS_LoadNulByte);
        EXPECT_EQ(toc.GetLoadErrorLine(), c.line);
        EXPECT_EQ(toc.GetNbToc(), -1);
    }
}

TEST(TocLoad, MeasuresAndLinesComeFromOneRead) {
    ScratchDir dir;
    // CR LF pairs read as line feeds; a lone CR is a character; the unended last line is no
    // entry but counts for the longest line, as the measure counts it.
    const std::string path = dir.Write("crlf.toc", kLine + "\r\n" + kLine + "\r" + "\r\n" + "x");
    LoadedToc toc;
    ASSERT_EQ(toc.Load(path), 1);
    EXPECT_EQ(toc.GetNbToc(), 2);
    // Only the CR directly before a line feed is dropped: the second line ends in CR CR LF and
    // keeps its first CR.
    EXPECT_EQ(toc.Line(0), kLine);
    EXPECT_EQ(toc.Line(1), kLine + "\r");
    ZELUnicodeString measured(path);
    int lines = 0;
    int longest = 0;
    // This call also fills lines, which the next check compares, so it must come first.
    EXPECT_EQ(toc.MaxLineSize(), ZELInsFicGetInfo(measured, lines, longest));
    EXPECT_EQ(lines, toc.GetNbToc());
    // The second line is the longest: 60 characters of kLine, the kept CR and the line feed make
    // 62, and the added 32 gives 94.
    EXPECT_EQ(toc.MaxLineSize(), static_cast<int>(kLine.size()) + 2 + 32);
    EXPECT_EQ(toc.GetLoadError(), ZELINS_LoadOk);

    const std::string empty = dir.Write("empty.toc", "no line feed");
    LoadedToc none;
    ZELUnicodeString message("before");
    // Without a line feed there is no entry, and Init fails without touching the message, so a
    // caller learns the reason from GetLoadError alone.
    EXPECT_EQ(none.Init(empty.c_str(), message), -1);
    EXPECT_EQ(message.str(), "before");
    EXPECT_EQ(none.GetLoadError(), ZELINS_LoadEmpty);
}

TEST(TocLoad, AVisibilityListThatIsNoRegularFileMakesNothingVisible) {
    ScratchDir dir;
    dir.Write("toc/units.toc", kLine + "\n");
    ASSERT_EQ(::mkfifo(dir.File("toc/PCFG.list").c_str(), 0644), 0);
    ZELINSToc::sResetInfoMsg();
    LoadedToc toc;
    // A list that cannot be read does not fail the load; it hides the units and leaves a notice in
    // the info text.
    ASSERT_EQ(toc.Load(dir.File("toc/units.toc")), 1);
    EXPECT_EQ(toc.AllVisible(), 0);
    EXPECT_EQ(toc.NbVisible(), 0);
    EXPECT_EQ(toc.IsVisible("KLM"), 0);
    EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(),
              "ZELINSToc::Init: " + dir.File("toc/PCFG.list") +
                  " cannot be read as a regular file; no unit is visible\n");
    ZELINSToc::sClearInfoMsg();
}

// The visibility list is a file of the TOC's directory: a link to a list elsewhere is not
// read (nothing is visible), one to a list beside it is.
TEST(TocLoad, AVisibilityListLinkedOutOfItsDirectoryIsNotRead) {
    ScratchDir dir;
    dir.Write("toc/units.toc", kLine + "\n");
    dir.Write("elsewhere/PCFG.list", "KLM\n");
    dir.Write("toc/lists/PCFG.list", "KLM\n");
    struct Case {
        const char* target;
        int visible;
        std::string info;
    };
    // Link targets resolve from toc/, where the link lies, so the second one leads to
    // toc/lists/PCFG.list. Both lists name KLM, so the place of the list alone decides whether the
    // unit is visible.
    const std::vector<Case> cases = {
        {"../elsewhere/PCFG.list", 0,
         "ZELINSToc::Init: " + dir.File("toc/PCFG.list") +
             " cannot be read as a regular file; no unit is visible\n"},
        {"lists/PCFG.list", 1, ""},
    };
    for (const Case& c : cases) {
        // Removes the link and not its target; left in place, it would make the next symlink fail.
        // On the first pass there is nothing to remove, which is no error.
        dir.Remove("toc/PCFG.list");
        ASSERT_EQ(::symlink(c.target, dir.File("toc/PCFG.list").c_str()), 0);
        ZELINSToc::sResetInfoMsg();
        LoadedToc toc;
        ASSERT_EQ(toc.Load(dir.File("toc/units.toc")), 1);
        EXPECT_EQ(toc.AllVisible(), 0) << c.target;
        EXPECT_EQ(toc.IsVisible("KLM"), c.visible) << c.target;
        EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(), c.info) << c.target;
        ZELINSToc::sClearInfoMsg();
    }
}

TEST(TocLoad, ParseEntryKeepsNumberWarningsWithTheirLines) {
    ScratchDir dir;
    const std::string path = dir.Write("units.toc", kLine + "\n" + kLine + "\n");
    LoadProbe toc;
    ZELUnicodeString message;
    // Init without parsing makes two entries for ParseEntry to fill; the texts given to ParseEntry
    // below replace the lines of the file.
    ASSERT_EQ(toc.Init(path.c_str(), message), 1);
    ZELUnicodeString error;
    EXPECT_EQ(toc.ParseEntry(0, "code:FWK:A::::12k:1:OSA:GA3:x:L:1 -2 :", error), 1);
    // A line that fails keeps none of its warnings.
    EXPECT_EQ(toc.ParseEntry(1, "code:BAD:B::::12k:", error), -1);
    EXPECT_EQ(error.str(), "ZELINSUnitToc: unknown package: BAD\n");
    EXPECT_EQ(toc.GetLoadError(), ZELINS_LoadBadLine);
    EXPECT_EQ(toc.GetLoadErrorLine(), 2);
    ASSERT_EQ(toc.GetNbLoadWarnings(), 3);
    const char* fields[] = {"size", "spkLevel", "sizeSlots"};
    const char* texts[] = {"12k", "x", "-2"};
    for (int i = 0; i < 3; ++i) {
        const ZELINSLoadWarning* warning = toc.GetLoadWarning(i);
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->kind, ZELINS_BadNumber);
        EXPECT_EQ(warning->line, 1);
        EXPECT_STREQ(warning->field, fields[i]);
        EXPECT_EQ(warning->text, texts[i]);
    }
    EXPECT_EQ(toc.GetLoadWarning(3), nullptr);
    EXPECT_EQ(toc.GetLoadWarning(-1), nullptr);
    // A new load forgets the warnings of the last one.
    ASSERT_EQ(toc.Init(path.c_str(), message), 1);
    EXPECT_EQ(toc.GetNbLoadWarnings(), 0);
    EXPECT_EQ(toc.GetLoadError(), ZELINS_LoadOk);
}

TEST(ReadFile, ALineWithNulBytesComesWholeAndAloneFromTheLineReader) {
    ScratchDir dir;
    // The length 9 is 4 bytes for the line with the NUL and 5 for "next" with its line feed. The
    // reader hands over a NUL byte that Init would refuse, and keeps the line feed on each line.
    const std::string path = dir.Write("nul", std::string("a\0b\nnext\n", 9));
    int status = -1;
    VORReadFile reader(ZELUnicodeString(path), status);
    ASSERT_EQ(status, 0);
    ZELUnicodeString line;
    ASSERT_EQ(reader.GetNextLine(line), 0);
    EXPECT_EQ(line.str(), std::string("a\0b\n", 4));
    ASSERT_EQ(reader.GetNextLine(line), 0);
    EXPECT_EQ(line.str(), "next\n");
    EXPECT_NE(reader.GetNextLine(line), 0);
}

} // namespace
