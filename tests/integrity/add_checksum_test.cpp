/*
 * Checks the writer that copies a control file and appends a byte-sum checksum to listed files
 * that have none. Tests build a small tree in a scratch directory, run ZELAddCheckSum or its
 * counted or reported variant, and compare the result, the text on standard error and the new
 * file. The result is 1 for a written file, 0 when a file could not be read or written or was held
 * by another writer, and -1 for a malformed checksum field. Paths in the list are resolved from a
 * base directory that the control file's own line decides, and several expectations depend on
 * that.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "integ_support.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "platform/state_lock.h"
#include "support/locking_child.h"
#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"
#include "zeltoc/checksum_report.h"
#include "zeltoc/unit_files.h"

namespace {

using integtest::Lines;
using integtest::ScratchDir;
using integtest::Slurp;

// The message of the writer as it reaches standard error: the text, its own line feed, and
// the one printing adds.
std::string CksumMessage(const std::string& path) {
    // The same text is expected for a file that cannot be read and for one that lies outside the
    // base directory; only the report's notice kind tells the two apart.
    return path + " : unable to open this file in reading mode, check permissions mode ; CheckSum "
                  "not calculated\n\n";
}

// Return value and printed text of one run, kept together because the writer can print messages
// and still answer 1.
struct Outcome {
    int result;
    std::string stderrText;
};

// Runs the printing writer with standard error captured. GoogleTest allows one such capture at a
// time, so this must not be called while another is open.
Outcome AddCheckSum(const std::string& oldPath, const std::string& newPath) {
    testing::internal::CaptureStderr();
    // The result is stored before the capture is read, since reading ends the capture and
    // everything the writer prints has to be inside it.
    const int result = ZELAddCheckSum(oldPath.c_str(), newPath.c_str());
    return {result, testing::internal::GetCapturedStderr()};
}

class AddCheckSumTest : public ::testing::Test {
  protected:
    void TearDown() override { zel::testing::ClearFileFailures(); }
    // A symbolic link at relative leading to target, its directories made.
    void Link(const std::string& target, const std::string& relative) const {
        // The target is stored in the link as given, so a relative one is resolved from the link's
        // own directory, not from the scratch directory.
        const std::filesystem::path link(dir.File(relative));
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(target, link);
    }
    ScratchDir dir;
};

TEST_F(AddCheckSumTest, TheExampleTable) {
    // The control file <root>/inst/os/control/UNIT; its own line has three backslashes, so
    // the other lines are resolved two levels above the control directory.
    const std::string old =
        dir.Write("inst/os/control/UNIT", Lines({".\\os\\control\\UNIT", ".\\os\\bin\\a.dll",
                                                 ".\\os\\bin\\b.dll 123", ".\\os\\data\\c.QMidx"}));
    dir.Write("inst/os/bin/a.dll", std::string(64, 'P')); // 64 x 80 = 5120
    dir.Write("inst/os/data/c.QMidx", "indexed");
    const std::string fresh = dir.File("UNIT.new");

    const Outcome run = AddCheckSum(old, fresh);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.stderrText, "");
    EXPECT_EQ(Slurp(fresh), Lines({".\\os\\control\\UNIT", ".\\os\\bin\\a.dll 5120",
                                   ".\\os\\bin\\b.dll 123", ".\\os\\data\\c.QMidx"}));
    // With a separate new path, the old control file must stay as it was.
    EXPECT_EQ(Slurp(old), Lines({".\\os\\control\\UNIT", ".\\os\\bin\\a.dll",
                                 ".\\os\\bin\\b.dll 123", ".\\os\\data\\c.QMidx"}));
}

TEST_F(AddCheckSumTest, TheOldPathMayUseBackslashesAndBeTheNewOneToo) {
    const std::string old =
        dir.Write("inst/os/control/UNIT", Lines({".\\os\\control\\UNIT", ".\\os\\bin\\a.dll"}));
    dir.Write("inst/os/bin/a.dll", "abc");
    const std::string windowsPath = dir.path() + "\\inst\\os\\control\\UNIT";
    // Old and new are the same file, so the whole list has to be read before it is replaced. The
    // bytes of abc are 97, 98 and 99, which gives the 294 expected here and in later tests.
    const Outcome run = AddCheckSum(windowsPath, windowsPath);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.stderrText, "");
    EXPECT_EQ(Slurp(old), Lines({".\\os\\control\\UNIT", ".\\os\\bin\\a.dll 294"}));
}

// The table fits one rule: the number at the start of the field must not be zero, unless the field
// is exactly 0. So 12ab passes on its 12 and -5 passes, while 00, -0, abc and 0x1 are refused. A
// value beyond 32 bits passes and keeps its digits.
TEST_F(AddCheckSumTest, ChecksumFields) {
    struct Case {
        const char* line;
        int result;
    };
    // Lines of a control file whose listed file exists; accepted lines go through unchanged.
    const std::vector<Case> cases = {
        {".\\f.dll 0", 1},    {".\\f.dll 12ab", 1}, {".\\f.dll  7", 1},
        {".\\f.dll +5", 1},   {".\\f.dll -5", 1},   {".\\f.dll 4294967296999", 1},
        {".\\f.dll 00", -1},  {".\\f.dll abc", -1}, {".\\f.dll -0", -1},
        {".\\f.dll 0x1", -1},
    };
    dir.Write("f.dll", "abc");
    for (const Case& c : cases) {
        // The line for first.dll has no checksum and names a missing file, so it would cause a
        // message as soon as computing began. Silence in the refused cases therefore shows that
        // every line is checked first.
        const std::string old = dir.Write("LIST", Lines({".\\first.dll", c.line}));
        // NEW is removed before each run; a file left by an accepted case would otherwise hide
        // that a refused one wrote nothing.
        dir.Remove("NEW");
        const Outcome run = AddCheckSum(old, dir.File("NEW"));
        EXPECT_EQ(run.result, c.result) << c.line;
        if (c.result == 1) {
            // first.dll is missing: one message, and its line stays without checksum.
            EXPECT_EQ(run.stderrText, CksumMessage(dir.path() + "/./first.dll")) << c.line;
            EXPECT_EQ(Slurp(dir.File("NEW")), Lines({".\\first.dll", c.line})) << c.line;
        } else {
            // Refused before anything is computed or written.
            EXPECT_EQ(run.stderrText, "") << c.line;
            EXPECT_EQ(Slurp(dir.File("NEW")), "<missing>") << c.line;
        }
    }
}

TEST_F(AddCheckSumTest, AMalformedChecksumLeavesASamePathFileAlone) {
    // The first line could get its checksum, as a.dll exists. The bad second line must still stop
    // the whole run, or the control file would be replaced by a half-checked one.
    const std::string content = Lines({".\\a.dll", ".\\b.dll 00"});
    const std::string old = dir.Write("LIST", content);
    dir.Write("a.dll", "abc");
    const Outcome run = AddCheckSum(old, old);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(Slurp(old), content);
}

// The endings QMidx and SOLidx are matched with their case, so lower.qmidx is summed like any
// other file. An empty file gets the checksum 0, which is not the same as having none.
TEST_F(AddCheckSumTest, WhatGetsNoChecksum) {
    const std::string old = dir.Write(
        "os/control/UNIT", Lines({".\\os\\control\\UNIT", ".\\os\\d\\x.QMidx", ".\\os\\d\\y.SOLidx",
                                  ".\\os\\d\\lower.qmidx", ".\\os\\d\\empty", ".\\os\\d\\trailing ",
                                  "", ".\\os\\d\\has 9"}));
    for (const char* leaf : {"x.QMidx", "y.SOLidx", "lower.qmidx"}) {
        dir.Write(std::string("os/d/") + leaf, "abc");
    }
    dir.Write("os/d/empty", "");
    const Outcome run = AddCheckSum(old, dir.File("NEW"));
    EXPECT_EQ(run.result, 1);
    // The trailing space belongs to the name: that file does not exist. The empty line names
    // no file and goes through as it is.
    EXPECT_EQ(run.stderrText, CksumMessage(dir.path() + "/os/control/../.././os/d/trailing "));
    EXPECT_EQ(Slurp(dir.File("NEW")),
              Lines({".\\os\\control\\UNIT", ".\\os\\d\\x.QMidx", ".\\os\\d\\y.SOLidx",
                     ".\\os\\d\\lower.qmidx 294", ".\\os\\d\\empty 0", ".\\os\\d\\trailing ", "",
                     ".\\os\\d\\has 9"}));
}

TEST_F(AddCheckSumTest, OnlyTheFirstQualifyingLineIsTheOwnLine) {
    // "xcontrol" is not "control"; the second own line (four backslashes) does not count.
    const std::string old = dir.Write(
        "a/b/control/U",
        Lines({".\\b\\xcontrol\\U", ".\\b\\control\\U", ".\\a\\b\\control\\U", ".\\b\\f.txt"}));
    dir.Write("a/b/f.txt", "abc");
    const Outcome run = AddCheckSum(old, dir.File("NEW"));
    EXPECT_EQ(run.result, 1);
    // .\b\xcontrol\U is no own line: its file is looked for, and missing.
    EXPECT_EQ(run.stderrText, CksumMessage(dir.path() + "/a/b/control/../.././b/xcontrol/U"));
    EXPECT_EQ(Slurp(dir.File("NEW")), Lines({".\\b\\xcontrol\\U", ".\\b\\control\\U",
                                             ".\\a\\b\\control\\U", ".\\b\\f.txt 294"}));
}

TEST_F(AddCheckSumTest, WithoutOwnLinePathsStartAtTheControlFilesDirectory) {
    const std::string old = dir.Write("ctl/LIST", Lines({".\\x.txt", ".\\sub\\y.txt"}));
    dir.Write("ctl/x.txt", "a");
    dir.Write("ctl/sub/y.txt", "b");
    const Outcome run = AddCheckSum(old, dir.File("NEW"));
    EXPECT_EQ(run.result, 1);
    // The single bytes a and b sum to 97 and 98, which also shows that each line got the sum of
    // its own file.
    EXPECT_EQ(Slurp(dir.File("NEW")), Lines({".\\x.txt 97", ".\\sub\\y.txt 98"}));
}

TEST_F(AddCheckSumTest, LinesWithChecksumsComeOutTheSameWithLineFeeds) {
    // Carriage returns are dropped and the last line gains the line feed it lacked. None of the
    // three files exists, and nothing is printed because all three lines already have checksums.
    const std::string old = dir.Write("LIST", ".\\a 1\r\n.\\b 0\r\n.\\c 17");
    const Outcome run = AddCheckSum(old, dir.File("NEW"));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.stderrText, "");
    EXPECT_EQ(Slurp(dir.File("NEW")), ".\\a 1\n.\\b 0\n.\\c 17\n");
}

TEST_F(AddCheckSumTest, AnUnreadableFileIsToldOnceAndTheRestGoesOn) {
    // Two of the three lines fail for different reasons, and the good one lies between them, so
    // its 294 shows that the first failure does not end the run. The messages come in the order of
    // the lines, and the result stays 1.
    const std::string old = dir.Write("LIST", Lines({".\\gone.dll", ".\\there.dll", ".\\one.dat"}));
    dir.Write("there.dll", "abc");
    // Sums to 1, the mark of an unreadable file: it gets no checksum, for its own reason.
    dir.Write("one.dat", std::string(1, '\x01'));
    const Outcome run = AddCheckSum(old, dir.File("NEW"));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.stderrText, CksumMessage(dir.path() + "/./gone.dll") + dir.path() +
                                  "/./one.dat : its byte sum is 1, which a control file cannot "
                                  "record ; CheckSum not calculated\n\n");
    EXPECT_EQ(Slurp(dir.File("NEW")), Lines({".\\gone.dll", ".\\there.dll 294", ".\\one.dat"}));
}

TEST_F(AddCheckSumTest, AnEmptyControlFileGivesAnEmptyOne) {
    // A control file without lines is valid input: the result is 1 and an empty new file is
    // created.
    const std::string old = dir.Write("LIST", "");
    const Outcome run = AddCheckSum(old, dir.File("NEW"));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.stderrText, "");
    EXPECT_EQ(Slurp(dir.File("NEW")), "");
}

TEST_F(AddCheckSumTest, LongLinesStayWhole) {
    // A path of more than 255 characters, beyond the format's line limit.
    std::string relative;
    std::string line = ".";
    // Six components of 50 characters, each with its separator, plus the leading dot and the file
    // name give a line of 1 + 306 + 9 = 316 characters. The path is long as a whole while each
    // single name stays short.
    for (int i = 0; i < 6; ++i) {
        const std::string component(50, static_cast<char>('a' + i));
        relative += component + "/";
        line += "\\" + component;
    }
    relative += "file.dll";
    line += "\\file.dll";
    ASSERT_GT(line.size(), 300u);
    dir.Write(relative, "abc");
    const std::string old = dir.Write("LIST", Lines({line, line + " 5"}));
    const Outcome run = AddCheckSum(old, dir.File("NEW"));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.stderrText, "");
    EXPECT_EQ(Slurp(dir.File("NEW")), Lines({line + " 294", line + " 5"}));
}

// A line longer than any path and its checksum cannot be carried over whole without holding
// it: the writer names its number, never echoes it, and writes nothing. At the limit, and
// with a CR before its line feed, a line is taken.
TEST_F(AddCheckSumTest, ALineTooLongForAnyPathIsRefusedByNumber) {
    // The limit comes to 4120 characters. The prefix of atLimit takes 8 of them, so 4112 digits
    // fill the line exactly; its carriage return is not counted.
    constexpr std::size_t kMax = 4096 + 1 + 23;
    dir.Write("a.dll", "abc");
    const std::string atLimit = ".\\a.dll " + std::string(kMax - 8, '7');
    const std::string over = ".\\" + std::string(kMax - 1, 'o');
    struct Case {
        const char* what;
        std::string content;
        int result;
        std::string stderrText;
    };
    const std::string old = dir.File("LIST");
    // A line that is too long gives 0, not the -1 of a malformed checksum. The text names the
    // control file and the line number only, so thousands of characters do not end up on standard
    // error.
    const std::vector<Case> cases = {
        {"at the limit", ".\\a.dll\r\n" + atLimit + "\r\n", 1, ""},
        {"one over it", ".\\a.dll\n" + atLimit + "\n" + over + "x\n", 0,
         old + " : line 3 is too long for a control file ; new control file not created\n\n"},
        {"a last line without a line feed", over + "xy", 0,
         old + " : line 1 is too long for a control file ; new control file not created\n\n"},
    };
    for (const Case& c : cases) {
        dir.Write("LIST", c.content);
        // The first case creates NEW, so it has to go before the refused cases can show that they
        // create nothing.
        dir.Remove("NEW");
        const Outcome run = AddCheckSum(old, dir.File("NEW"));
        EXPECT_EQ(run.result, c.result) << c.what;
        EXPECT_EQ(run.stderrText, c.stderrText) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(Slurp(dir.File("NEW")), ".\\a.dll 294\n" + atLimit + "\n") << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir.File("NEW"))) << c.what;
        }
    }
}

// In both failures the message starts with the path at fault, the old file for reading and the new
// one for writing. The directories missing above the new path are not created for it.
TEST_F(AddCheckSumTest, FilesThatCannotBeOpenedOrWritten) {
    const std::string missing = dir.File("nothing");
    Outcome run = AddCheckSum(missing, dir.File("NEW"));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.stderrText, missing + " : unable to open this file in reading mode, check "
                                        "permissions mode ; new control file not created\n\n");
    EXPECT_EQ(Slurp(dir.File("NEW")), "<missing>");

    const std::string old = dir.Write("LIST", Lines({".\\a 1"}));
    const std::string nowhere = dir.File("no/such/dir/NEW");
    run = AddCheckSum(old, nowhere);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.stderrText, nowhere + " : unable to open this file in writing mode, check "
                                        "permissions mode ; new control file not created\n\n");
}

TEST_F(AddCheckSumTest, AFailedWriteKeepsTheOldFile) {
    const std::string content = Lines({".\\a.dll"});
    const std::string old = dir.Write("LIST", content);
    dir.Write("a.dll", "abc");
    // A failure at any of the three steps gives the same result and the same text. Old and new are
    // one file here, so replacing it must be the last thing that happens, or a failure would
    // damage the only copy.
    for (const auto step : {zel::testing::FileStep::Write, zel::testing::FileStep::Fsync,
                            zel::testing::FileStep::Rename}) {
        zel::testing::ClearFileFailures();
        zel::testing::FailFileStep(step);
        const Outcome run = AddCheckSum(old, old);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.stderrText,
                  "Error : fputs failed ; new control file for " + old + " not created\n\n");
        EXPECT_EQ(Slurp(old), content);
    }
    // Nothing but the two files is left behind.
    std::vector<std::string> names;
    // Looked at once after all three failures, so a temporary or lock file left by any of them
    // would show up.
    for (const auto& entry : integtest::fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LIST", "a.dll"}));
}

TEST_F(AddCheckSumTest, TheCountedWriterTellsHowManyChecksumsItAdded) {
    dir.Write("os/bin/a.dll", "abc");
    dir.Write("os/bin/b.dll", "");
    dir.Write("os/d/x.QMidx", "abc");
    // The added field counts checksums newly written in this run, not lines that have one. The
    // empty b.dll counts with its checksum 0, while an index file, an empty line and a file that
    // cannot be read do not.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int result;
        uint64_t added;
    };
    const std::vector<Case> cases = {
        {"two files without checksum, the empty one included",
         {".\\os\\control\\UNIT", ".\\os\\bin\\a.dll", ".\\os\\bin\\b.dll"},
         1,
         2},
        {"every line has a checksum or gets none",
         {".\\os\\control\\UNIT", ".\\os\\bin\\a.dll 294", ".\\os\\bin\\b.dll 0",
          ".\\os\\d\\x.QMidx", ""},
         1,
         0},
        {"a file that cannot be read gets none",
         {".\\os\\control\\UNIT", ".\\os\\bin\\gone.dll", ".\\os\\bin\\a.dll"},
         1,
         1},
        {"a malformed checksum: nothing written",
         {".\\os\\bin\\a.dll", ".\\os\\bin\\b.dll 00"},
         -1,
         0},
    };
    for (const Case& c : cases) {
        const std::string old = dir.Write("os/control/UNIT", Lines(c.lines));
        // Starting from 99 shows that the writer sets the count itself, also when it refuses the
        // list and the answer is 0.
        uint64_t added = 99;
        testing::internal::CaptureStderr();
        const int result = ZELAddCheckSumCounted(old.c_str(), dir.File("NEW").c_str(), added);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(added, c.added) << c.what;
        // The plain writer answers the same.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ZELAddCheckSum(old.c_str(), dir.File("NEW2").c_str()), c.result) << c.what;
        testing::internal::GetCapturedStderr();
    }

    // A write that fails after the checksums were computed adds none.
    const std::string old = dir.Write("os/control/UNIT", Lines({".\\os\\bin\\a.dll"}));
    zel::testing::FailFileStep(zel::testing::FileStep::Rename);
    uint64_t added = 99;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELAddCheckSumCounted(old.c_str(), old.c_str(), added), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(added, 0u);
}

TEST_F(AddCheckSumTest, AControlFileAnotherWriterHoldsIsNotRewritten) {
    const std::string control = dir.Write("inst/control/UNIT", Lines({".\\bin\\a.dll"}));
    dir.Write("inst/control/bin/a.dll", "abc");
    // With no wait the writer gives up on a held lock at once. The earlier setting is kept and put
    // back after the block, so that later tests wait as usual.
    const int wait = zel::SetLockWaitMilliseconds(0);
    {
        // The lock is held by a real second process, whose number the message must name. It ends
        // with this block, and the same call then succeeds and leaves no lock file.
        zeltest::LockingChild child(control);
        const Outcome run = AddCheckSum(control, control);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.stderrText, control + " : being changed by process " +
                                      std::to_string(child.pid()) +
                                      " ; new control file not created\n\n");
        EXPECT_EQ(Slurp(control), Lines({".\\bin\\a.dll"}));
    }
    zel::SetLockWaitMilliseconds(wait);
    const Outcome run = AddCheckSum(control, control);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(Slurp(control), Lines({".\\bin\\a.dll 294"}));
    EXPECT_FALSE(std::filesystem::exists(control + ".lock"));
}

TEST_F(AddCheckSumTest, APathOutsideTheBaseDirectoryGetsNoChecksum) {
    // The installation <scratch>/top/inst, its control file's own line placing the base
    // directory at <scratch>/top, as the check places it; <scratch>/secret lies outside it.
    const std::string secret = dir.Write("secret", "abc");
    dir.Write("top/inst/bin/inside.dll", "abc");
    Link(secret, "top/inst/bin/absolute.dll");
    // The link lies in top/inst/bin, so three steps up reach the scratch directory, one above the
    // base directory top.
    Link("../../../secret", "top/inst/bin/relative.dll");
    Link("/", "top/inst/root");
    Link(dir.path() + "/top/inst/bin/inside.dll", "top/inst/bin/absolute-inside.dll");
    // Each line tries another way of reaching a file. What counts is where the path really ends: a
    // link with an absolute target is accepted when it leads back inside, and a path without any
    // link is refused when it climbs out.
    struct Case {
        const char* what;
        std::string line;
        // The checksum the line gets; empty: none, the file being outside.
        std::string sum;
        // Where the path leads, as the report names it.
        std::string target;
    };
    const std::vector<Case> cases = {
        {"an absolute link out of the installation", ".\\inst\\bin\\absolute.dll", "", secret},
        {"a relative link that climbs out", ".\\inst\\bin\\relative.dll", "", secret},
        {"a link to the root on the way", ".\\inst\\root\\" + secret.substr(1), "", secret},
        {"climbing by name", ".\\..\\secret", "", secret},
        {"glued to the base directory's name", "..\\secret", "", dir.path() + "/secret"},
        {"an absolute link that stays inside", ".\\inst\\bin\\absolute-inside.dll", " 294", ""},
        {"a plain file inside", ".\\inst\\bin\\inside.dll", " 294", ""},
    };
    // PRESENT has to list the unit, since the check at the end of the loop finds the control file
    // through the loaded inventory.
    dir.Write("top/inst/control/PRESENT", Lines({integtest::Unit("code", "PRD", "UNIT")}));
    for (const Case& c : cases) {
        const std::string old =
            dir.Write("top/inst/control/UNIT", Lines({".\\inst\\control\\UNIT", c.line}));
        // This is the path as the writer builds it, before links and dots are resolved. Messages
        // and notices show this form, while the notice's target shows where it leads.
        const std::string built = dir.path() + "/top/inst/control/../../" + zel::NativePath(c.line);
        dir.Remove("NEW");
        const Outcome run = AddCheckSum(old, dir.File("NEW"));
        EXPECT_EQ(run.result, 1) << c.what;
        // The secret file is readable, so the message in these cases comes from its place and not
        // from a failed open. The result is still 1, and the line goes through without a checksum.
        EXPECT_EQ(run.stderrText, c.sum.empty() ? CksumMessage(built) : "") << c.what;
        EXPECT_EQ(Slurp(dir.File("NEW")), Lines({".\\inst\\control\\UNIT", c.line + c.sum}))
            << c.what;

        const ZELAddCheckSumReport report =
            ZELAddCheckSumReported(old.c_str(), dir.File("NEW2").c_str());
        EXPECT_EQ(report.result, 1) << c.what;
        EXPECT_EQ(report.added, c.sum.empty() ? 0u : 1u) << c.what;
        if (c.sum.empty()) {
            ZELAddCheckSumNotice expected;
            expected.kind = ZELADDSUM_FILE_OUTSIDE;
            expected.path = built;
            expected.target = c.target;
            expected.line = 2;
            expected.text = c.line;
            expected.messageKey = "ZELCheckSum.rOpenFailedCksum";
            // A notice holds the text with its own line feed but without the one that printing
            // adds, so the last character is cut off.
            expected.message = CksumMessage(built).substr(0, CksumMessage(built).size() - 1);
            EXPECT_EQ(report.notices, std::vector<ZELAddCheckSumNotice>{expected}) << c.what;
        } else {
            EXPECT_EQ(report.notices, std::vector<ZELAddCheckSumNotice>{}) << c.what;
        }

        // The check calls outside exactly what the writer gave no checksum.
        integtest::Loaded loaded = integtest::LoadPresent(dir.File("top/inst/control/PRESENT"));
        ASSERT_EQ(loaded.result, 1) << loaded.message;
        const ZELUnitFiles files =
            ZELListUnitFiles(*loaded.toc, dir.File("top/inst").c_str(), "UNIT").value();
        ASSERT_EQ(files.files.size(), 2u) << c.what;
        // Entry 0 is the control file's own line and entry 1 the line under test. If the writer
        // and the check disagreed about what is outside, one would record checksums for files that
        // the other refuses to look at.
        EXPECT_EQ(files.files[1].state == ZELLISTED_OUTSIDE, c.sum.empty()) << c.what;
    }
}

TEST_F(AddCheckSumTest, AnOwnLineThatClimbsToTheRootLeavesEveryPathOutside) {
    // Four backslashes climb three levels above <scratch>/a/control: past the root for a
    // scratch directory of fewer than two components, else not. The check never takes the
    // file system root for a base, and neither does the writer.
    std::string climb = ".";
    int depth = 0;
    // Counting slashes gives the number of components of the scratch path, for example 2 for
    // /tmp/abc.
    for (const char c : dir.path()) {
        depth += c == '/' ? 1 : 0;
    }
    // For /tmp/abc this adds three components, and with control and UNIT the own line has five
    // backslashes. That climbs four levels from /tmp/abc/a/control, which is exactly the root.
    for (int i = 0; i < depth + 1; ++i) {
        climb += "\\x";
    }
    const std::string old =
        dir.Write("a/control/UNIT",
                  Lines({climb + "\\control\\UNIT", ".\\" + dir.path().substr(1) + "\\a\\f.dll"}));
    dir.Write("a/f.dll", "abc");
    const ZELAddCheckSumReport report =
        ZELAddCheckSumReported(old.c_str(), dir.File("NEW").c_str());
    EXPECT_EQ(report.result, 1);
    EXPECT_EQ(report.added, 0u);
    ASSERT_EQ(report.notices.size(), 1u);
    EXPECT_EQ(report.notices[0].kind, ZELADDSUM_FILE_OUTSIDE);
}

// Runs the reporting writer and the printing one on the same list, and rebuilds the printed text
// from the notices to show that the two tell the same story.
TEST_F(AddCheckSumTest, TheReportTellsWhatThePrintingWriterPrints) {
    dir.Write("os/bin/a.dll", "abc");
    const std::string unit = dir.File("os/control/UNIT");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int result;
        std::vector<ZELAddCheckSumNoticeKind> kinds;
        // The line of the first notice, and the checksum field it names.
        uint64_t line;
        std::string checkSum;
    };
    // In the name with a blank, the part after the blank is read as the checksum, so the notice
    // names file as the bad field. The last list has two bad lines but expects a single notice, as
    // the first one ends the run.
    const std::vector<Case> cases = {
        {"a missing file",
         {".\\os\\control\\UNIT", ".\\os\\bin\\a.dll", ".\\os\\bin\\gone"},
         1,
         {ZELADDSUM_FILE_UNREADABLE},
         3,
         ""},
        {"a blank in a name",
         {".\\os\\control\\UNIT", ".\\os\\bin\\a.dll", ".\\os\\bin\\my file"},
         -1,
         {ZELADDSUM_MALFORMED_LINE},
         3,
         "file"},
        {"two zeros",
         {".\\os\\bin\\b.dll 00", ".\\os\\bin\\c.dll abc"},
         -1,
         {ZELADDSUM_MALFORMED_LINE},
         1,
         "00"},
    };
    for (const Case& c : cases) {
        const std::string old = dir.Write("os/control/UNIT", Lines(c.lines));
        const ZELAddCheckSumReport report =
            ZELAddCheckSumReported(old.c_str(), dir.File("NEW").c_str());
        EXPECT_EQ(report.result, c.result) << c.what;
        std::vector<ZELAddCheckSumNoticeKind> kinds;
        std::string printed;
        for (const ZELAddCheckSumNotice& notice : report.notices) {
            kinds.push_back(notice.kind);
            // A notice may have no message: a malformed line is reported to the caller but prints
            // nothing. Skipping it avoids adding a stray line feed to the rebuilt text.
            printed += notice.message.empty() ? "" : notice.message + "\n";
        }
        EXPECT_EQ(kinds, c.kinds) << c.what;
        ASSERT_FALSE(report.notices.empty()) << c.what;
        EXPECT_EQ(report.notices[0].line, c.line) << c.what;
        // The line number starts at 1, hence the subtraction to reach the same line in the table.
        // The ASSERT above guards the access to the first notice.
        EXPECT_EQ(report.notices[0].text, c.lines[c.line - 1]) << c.what;
        EXPECT_EQ(report.notices[0].checkSum, c.checkSum) << c.what;
        // What the plain writer prints, exactly.
        EXPECT_EQ(AddCheckSum(old, dir.File("NEW3")).stderrText, printed) << c.what;
    }

    // An old file that cannot be opened has its own notice kind, so a caller can tell it from a
    // listed file that cannot be read without comparing texts.
    const std::string missing = dir.File("nothing");
    const ZELAddCheckSumReport report =
        ZELAddCheckSumReported(missing.c_str(), dir.File("NEW").c_str());
    EXPECT_EQ(report.result, 0);
    ASSERT_EQ(report.notices.size(), 1u);
    EXPECT_EQ(report.notices[0].kind, ZELADDSUM_OLD_UNREADABLE);
    EXPECT_EQ(report.notices[0].message,
              missing + " : unable to open this file in reading mode, check permissions mode ; "
                        "new control file not created\n");
}

} // namespace
