/*
 * Checks the integrity check of a whole installation: which problems it reports, in what order and
 * with what status. Each test builds an installation in a scratch directory from a list of units,
 * their control files and the files these name, loads it, and calls the check with a level from
 * which on listed files and sums are examined. Problems are joined into one message; the status is
 * 1 without problems, 0 with them and 2 when a corequisite is missing. An observer hears of each
 * entry as it is reached and of each finding. The observer, the stop request, the number of jobs
 * and the skip list variable are settings outside the toc and have to be reset.
 */
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "integrity/byte_sum.h"
#include "zeltoc/check_control.h"
#include "zeltoc/inst_toc.h"

namespace {

using integtest::Installation;
using integtest::Lines;
using integtest::Recorder;
using integtest::ScopedEnv;
using integtest::ScratchDir;
using integtest::StopGuard;
using integtest::Unit;

// The message text for a missing file. The same wording serves for a listed file and for a unit's
// control file; the path tells which it is.
std::string NotFound(const std::string& path) {
    return path + ": file not found, possible trouble in case of removal";
}

// The messages follow each other with no separator, so both their order and their exact text are
// compared.
std::string Joined(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages) {
        text += m;
    }
    return text;
}

// Every test runs without a skip list unless it sets one, and with no stop request.
class CheckDriver : public ::testing::Test {
  protected:
    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};
    StopGuard guard;
    Installation inst;
};

TEST_F(CheckDriver, TheConfigurationListOfACodeInstallation) {
    inst.Present({Unit("code", "PRD", "P")});
    inst.Control("P", {});
    inst.Load();
    // Catalog form always, with its blank before the colon.
    for (const int docRecords : {0, 1}) {
        const auto result = inst.Check(0, docRecords);
        EXPECT_EQ(result.message, inst.dir() +
                                      "/control/PCFG.list : file not found, possible trouble "
                                      "in case of removal");
        EXPECT_EQ(result.status, 0);
    }
    // The list is added after the load, and the next check sees it without a new load. The check
    // looks at the disk each time.
    inst.Pcfg();
    EXPECT_EQ(inst.Check(0).message, "");
    EXPECT_EQ(inst.Check(0).status, 1);
}

TEST_F(CheckDriver, ADocumentationInstallationHasNoConfigurationList) {
    // PCFG.list is not created here. The check still finds nothing, although the installation also
    // has a code unit.
    inst.Present({Unit("documentation", "PRD", "DP"), Unit("code", "PRD", "P")});
    inst.Control("DP", {".\\doc\\a.htm"});
    inst.Control("P", {".\\doc\\a.htm"});
    inst.File("doc/a.htm", "x");
    inst.Load();
    const auto result = inst.Check(2);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.status, 1);
}

TEST_F(CheckDriver, CheckLevels) {
    inst.Pcfg();
    // Q gets no control file, and neither does the PDO unit PD. B1X.ABC differs from B12.ABC in
    // one character, yet its listed files are examined and those of B12.ABC are not.
    inst.Present({Unit("code", "PRD", "P"), Unit("code", "PRD", "Q"), Unit("code", "PDO", "PD"),
                  Unit("code", "PRD", "B12.ABC"), Unit("code", "PRD", "B1X.ABC")});
    inst.Control("P",
                 {".\\bin\\gone.dll", ".\\bin\\a.dll 295", ".\\bin\\b.dll 294", ".\\bin\\c.dll 0"});
    inst.File("bin/a.dll", "abc");
    inst.File("bin/b.dll", "abc");
    inst.File("bin/c.dll", "abc");
    // B12.ABC: its control file must be there; what it lists is not examined.
    inst.Control("B12.ABC", {".\\bin\\never.dll"});
    inst.Control("B1X.ABC", {".\\bin\\seen.dll"});
    inst.Load();
    const std::string q = NotFound(inst.ControlPath("Q"));
    const std::string gone = NotFound(inst.Path("bin/gone.dll"));
    const std::string seen = NotFound(inst.Path("bin/seen.dll"));
    const std::string mismatch =
        inst.Path("bin/a.dll") + ": CheckSum mismatch. Bad or modified file";
    struct Case {
        int level;
        std::string message;
    };
    const std::vector<Case> cases = {
        // Below 1: only the control files; the PDO needs none.
        {0, q},
        {-3, q},
        {1, Joined({gone, q, seen})},
        {2, Joined({gone, mismatch, q, seen})},
        // Other values from 1 on behave as 1.
        {3, Joined({gone, q, seen})},
    };
    for (const Case& c : cases) {
        const auto result = inst.Check(c.level);
        EXPECT_EQ(result.message, c.message) << "level " << c.level;
        EXPECT_EQ(result.status, 0) << "level " << c.level;
    }
}

TEST_F(CheckDriver, EachListedFileIsJudgedOnItsOwnBytesAndNamedByItsOwnLine) {
    // Large files before small ones and long paths before short ones, on one thread and on
    // several: nothing of one line or file may reach the next one's verdict or name.
    using zel::integrity::kChunkRead;
    using zel::integrity::kWholeRead;
    // The directory part is 245 characters long, while each of its names stays below the usual
    // limit of 255.
    const std::string deep = "bin/" + std::string(150, 'd') + "/" + std::string(90, 'e');
    struct Listed {
        std::string path;
        std::size_t size;
        int offBy; // added to the right sum in the control file
    };
    // The sizes are at the edges of the reading code: empty, exactly one chunk, more than two
    // chunks, exactly the whole-file limit and one byte past it. b/short alone is given a wrong
    // sum, one too high, so it must be the only mismatch.
    const std::vector<Listed> files = {
        {deep + "/big.dll", 2 * kChunkRead + 7, 0}, {"b/one", 1, 0},
        {deep + "/whole.dll", kWholeRead, 0},       {"b/empty", 0, 0},
        {deep + "/past.dll", kWholeRead + 1, 0},    {"b/short", 5, 1},
        {deep + "/chunk.dll", kChunkRead, 0},       {"b/x", 2, 0},
    };
    // The control file writes its paths with backslashes.
    const auto written = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return ".\\" + path;
    };
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P")});
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string bytes =
            integtest::RandomBytes(files[i].size, static_cast<unsigned>(i + 1));
        inst.File(files[i].path, bytes);
        lines.push_back(written(files[i].path) + " " +
                        std::to_string(integtest::ReferenceSum(bytes) + files[i].offBy));
    }
    // Two missing files at the end, a long path followed by a short one: remains of the long name
    // would show in the second message.
    lines.push_back(written(deep + "/gone.dll") + " 5");
    lines.push_back(written("b/g") + " 5");
    inst.Control("P", lines);
    inst.Load();
    const std::string expected =
        Joined({inst.Path("b/short") + ": CheckSum mismatch. Bad or modified file",
                NotFound(inst.Path(deep + "/gone.dll")), NotFound(inst.Path("b/g"))});
    // The expected text is the same for one and for four jobs, so findings must come in the order
    // of the lines and not in the order in which threads finish.
    for (const int jobs : {1, 4}) {
        ZELCheckSetJobs(jobs);
        const auto result = inst.Check(2);
        // Set back right after the check, because the number of jobs would otherwise carry over
        // into later tests.
        ZELCheckSetJobs(1);
        EXPECT_EQ(result.message, expected) << jobs << " jobs";
        EXPECT_EQ(result.status, 0) << jobs << " jobs";
    }
}

// Level 0 is content with the control file being there. From level 1 on it has to be read, and a
// file without a single line counts as one that cannot be read.
TEST_F(CheckDriver, AnEmptyControlFileIsUnreadable) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P")});
    inst.Control("P", {});
    inst.Load();
    EXPECT_EQ(inst.Check(0).message, "");
    const auto result = inst.Check(1);
    EXPECT_EQ(result.message, inst.ControlPath("P") + ": unable to read this file");
    EXPECT_EQ(result.status, 0);
}

TEST_F(CheckDriver, TheOwnLinePlacesTheRoot) {
    // The installation directory is <scratch>/root/os; the own line .\os\control\P puts the
    // root one level above it.
    Installation tree("root/os");
    tree.Pcfg();
    tree.Present({Unit("code", "PRD", "P")});
    // From root/os/control two levels up is root. s.dll lies in root/shared, outside the
    // installation directory, and is found just because the root was moved. Without that,
    // .\os\bin\a.dll would be looked for in root/os/os/bin.
    tree.Control("P", {".\\os\\control\\P", ".\\os\\bin\\a.dll 294", ".\\shared\\s.dll",
                       ".\\os\\bin\\gone.dll"});
    tree.File("bin/a.dll", "abc");
    tree.scratch().Write("root/shared/s.dll", "s");
    tree.Load();
    const auto result = tree.Check(2);
    EXPECT_EQ(result.message, NotFound(tree.scratch().File("root/os/bin/gone.dll")));
    EXPECT_EQ(result.status, 0);
}

// A unit examined from its service pack's control file: the own line there names the
// service pack (Y.2), not the entry the walk is at (Y.1), and still places the root.
TEST_F(CheckDriver, TheServicePacksOwnLinePlacesTheRoot) {
    Installation tree("root/os");
    tree.Pcfg();
    // There is no entry Y, just Y.1 and Y.2. The service pack SP2 has level 2, so Y is examined
    // once, from the control file of Y.2.
    tree.Present({Unit("code", "FWK", "X"), Unit("code", "PRD", "Y.1", "X"),
                  Unit("code", "PRD", "Y.2", "X"), Unit("code", "SPK", "SP2", "", "", 2)});
    tree.Control("X", {".\\os\\control\\X"});
    tree.Control("Y.1", {".\\os\\control\\Y.1"});
    // y.dll exists at its place below the root, so it must not be reported. With a wrong root it
    // would be missing as well, and the message would name two files.
    tree.Control("Y.2", {".\\os\\control\\Y.2", ".\\os\\bin\\y.dll 1", ".\\os\\bin\\gone.dll"});
    tree.Control("SP2", {".\\os\\control\\SP2"});
    tree.File("bin/y.dll", "\x01");
    tree.Load();
    const auto result = tree.Check(1);
    EXPECT_EQ(result.message, NotFound(tree.scratch().File("root/os/bin/gone.dll")));
    EXPECT_EQ(result.status, 0);
}

TEST_F(CheckDriver, TheInstallationDirectoryIsCleaned) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P"), Unit("code", "PRD", "Q")});
    inst.Control("P", {".\\bin\\gone.dll"});
    inst.Load();
    // Adds what the check has to clean away: blanks at both ends, backslashes and a slash at the
    // end and, on the next line, repeated slashes inside the path.
    std::string messy = "  " + inst.dir() + "\\\\/ ";
    messy.insert(messy.find("/inst"), "//");
    ZELUnicodeString message;
    EXPECT_EQ(inst.toc().CheckIntegrity(message, messy.c_str(), 1, 0), 0);
    // The paths in the messages are the cleaned ones, so how a caller spells the directory does
    // not show in the report.
    EXPECT_EQ(message.str(), NotFound(inst.Path("bin/gone.dll")) + NotFound(inst.ControlPath("Q")));
}

TEST_F(CheckDriver, WithoutADirectoryOnlyTheDependenciesAreChecked) {
    inst.Present({Unit("code", "FWK", "F"), Unit("code", "PRD", "P", "GONE")});
    inst.Load();
    ZELUnicodeString message;
    // Level 2 has no effect with a null directory: neither PCFG.list nor the missing control files
    // of F and P are reported. What remains are the checks that need nothing but the loaded
    // entries. F is alone because no entry requires it.
    EXPECT_EQ(inst.toc().CheckIntegrity(message, nullptr, 2, 0), 0);
    EXPECT_EQ(message.str(), "F: alone framework (no PRD or SLT prereqs it)"
                             "GONE is a prerequisite of P, but is not installed");
}

TEST_F(CheckDriver, ServicePacksAreExaminedOncePerBase) {
    inst.Pcfg();
    // The FSP entries of X and the PRD entries of Y both have several levels, and SP2 at level 2
    // decides which counts. X.2 and Y.2 are used, and the control files of X.1 and Y.1 list files
    // that would be reported if they were read.
    inst.Present({
        Unit("code", "FWK", "X"),
        Unit("code", "FSP", "X.1", "X", "", 1),
        Unit("code", "FSP", "X.2", "X", "", 2),
        Unit("code", "PRD", "Y.1", "X"),
        Unit("code", "PRD", "Y.2", "X"),
        Unit("code", "PRD", "P", "X"),
        Unit("code", "SPK", "SP2", "", "X/X.1 X/X.2", 2),
    });
    // X is examined from X.2 merged with X; X.1's own file is never read.
    inst.Control("X", {".\\x\\base-only.dll", ".\\x\\CHANGED.dll 1"});
    inst.Control("X.1", {".\\x\\never.dll"});
    inst.Control("X.2", {".\\x\\changed.dll", ".\\x\\sp2-only.dll"});
    // Y has no entry: Y.1 and Y.2 count up to 2, and Y.2's file alone is read.
    inst.Control("Y.1", {".\\y\\never.dll"});
    inst.Control("Y.2", {".\\y\\y2.dll"});
    inst.Control("P", {".\\p\\p.dll"});
    inst.Control("SP2", {".\\sp\\sp2.dll"});
    inst.File("x/changed.dll", "c");
    inst.Load();
    // Must exist before the check it is to record.
    Recorder recorder;
    const auto result = inst.Check(1);
    EXPECT_EQ(result.message,
              Joined({NotFound(inst.Path("x/sp2-only.dll")), NotFound(inst.Path("x/base-only.dll")),
                      NotFound(inst.Path("y/y2.dll")), NotFound(inst.Path("p/p.dll")),
                      NotFound(inst.Path("sp/sp2.dll"))}));
    EXPECT_EQ(result.status, 0);
    // The findings name the entry under which each was found.
    EXPECT_EQ(recorder.findings,
              (std::vector<std::string>{"FilenotFound 0 X " + inst.Path("x/sp2-only.dll") + " R",
                                        "FilenotFound 0 X " + inst.Path("x/base-only.dll") + " R",
                                        "FilenotFound 0 Y.1 " + inst.Path("y/y2.dll") + " R",
                                        "FilenotFound 0 P " + inst.Path("p/p.dll") + " R",
                                        "FilenotFound 0 SP2 " + inst.Path("sp/sp2.dll") + " R"}));
    // The walk announces all seven entries, counted from 1, including X.1, X.2 and Y.2, under
    // which nothing is examined again.
    EXPECT_EQ(recorder.entries, (std::vector<std::string>{"1/7 X", "2/7 X.1", "3/7 X.2", "4/7 Y.1",
                                                          "5/7 Y.2", "6/7 P", "7/7 SP2"}));
}

TEST_F(CheckDriver, LanguagesOfNLSTxt) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P")});
    // None of these files exists. Each is reported just when NLS.txt says that its language or the
    // fonts are installed, so the message shows which flags were set.
    inst.Control("P", {".\\resources\\msgcatalog\\German\\a.CATNls",
                       ".\\resources\\msgcatalog\\French\\a.CATNls",
                       ".\\resources\\fonts\\Stroke\\KANJ.font"});
    inst.Load();
    const std::string german = NotFound(inst.Path("resources/msgcatalog/German/a.CATNls"));
    const std::string french = NotFound(inst.Path("resources/msgcatalog/French/a.CATNls"));
    const std::string kanji = NotFound(inst.Path("resources/fonts/Stroke/KANJ.font"));
    struct Case {
        const char* what;
        std::optional<std::string> nls;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no NLS.txt: everything counts as present", std::nullopt, Joined({german, french, kanji})},
        {"German only: its catalog must be there", "German\n", german},
        {"German with a carriage return", "German\r\n", german},
        {"German without a line end", "German", german},
        // Lines are compared exactly: no flag is set, so no language counts as present.
        {"case matters", "german\n", ""},
        {"fonts and French", "Language-indexed fonts\nFrench\n", french + kanji},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        if (c.nls) {
            inst.File("NLS.txt", *c.nls);
        } else {
            // NLS.txt is replaced or removed between checks with no new load, so it must be read
            // again by each check.
            inst.Remove("NLS.txt");
        }
        EXPECT_EQ(inst.Check(1).message, c.message) << c.what;
    }
}

TEST_F(CheckDriver, TheSkipListComesFromTheFirstDirectoryThatHasOne) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P")});
    inst.Control("P",
                 {".\\bin\\a.dll 1", ".\\bin\\b.dll 1", ".\\bin\\gone.dll", ".\\bin\\lost.dll"});
    inst.File("bin/a.dll", "abc");
    inst.File("bin/b.dll", "abc");
    inst.Load();
    ScratchDir refs;
    refs.Write("first/other", "");
    // A plain entry excuses a wrong sum, and one beginning with "d*" excuses a missing file. The
    // first line ends with a carriage return, which must not become part of the name.
    refs.Write("second/CI3SkippedFiles", "a.dll\r\nd*gone.dll\n");
    refs.Write("third/CI3SkippedFiles", "b.dll\nd*lost.dll\n");
    const std::string mismatchA =
        inst.Path("bin/a.dll") + ": CheckSum mismatch. Bad or modified file";
    const std::string mismatchB =
        inst.Path("bin/b.dll") + ": CheckSum mismatch. Bad or modified file";
    const std::string gone = NotFound(inst.Path("bin/gone.dll"));
    const std::string lost = NotFound(inst.Path("bin/lost.dll"));
    struct Case {
        const char* what;
        std::optional<std::string> value;
        std::string message;
    };
    // The two lists excuse different files, so the message tells which was used. With the second
    // list a.dll and gone.dll drop out and b.dll and lost.dll are left; with the third it is the
    // other way round. Lists are never added together.
    const std::vector<Case> cases = {
        {"unset", std::nullopt, Joined({mismatchA, mismatchB, gone, lost})},
        {"the second directory",
         refs.File("first") + ";" + refs.File("second") + ";" + refs.File("third") + "::",
         Joined({mismatchB, lost})},
        {"the last one without looking", refs.File("first") + ";" + refs.File("nowhere"),
         Joined({mismatchA, mismatchB, gone, lost})},
        {"a directory alone", refs.File("third"), Joined({mismatchA, gone})},
        {"empty items", ";;" + refs.File("third") + ";", Joined({mismatchA, gone})},
    };
    for (const Case& c : cases) {
        // The check is repeated on the same loaded installation, so the variable is looked up at
        // each check and not at the load.
        const ScopedEnv env("ZELReffilesPath", c.value);
        EXPECT_EQ(inst.Check(2).message, c.message) << c.what;
    }
    // An empty skip list is not loaded: even "d*" entries could not be in it.
    refs.Write("empty/CI3SkippedFiles", "");
    const ScopedEnv env("ZELReffilesPath", refs.File("empty"));
    EXPECT_EQ(inst.Check(2).message, Joined({mismatchA, mismatchB, gone, lost}));
}

TEST_F(CheckDriver, RawRecordsForDocumentationUnits) {
    // DP has file problems and a missing prerequisite, DQ has no control file and DR has an empty
    // one, so four kinds of record appear in one run.
    inst.Present({Unit("documentation", "PRD", "DP", "DOCGONE"), Unit("documentation", "PRD", "DQ"),
                  Unit("documentation", "PRD", "DR")});
    inst.Control("DP", {".\\doc\\gone.htm", ".\\doc\\a.htm 1"});
    inst.Control("DR", {});
    inst.File("doc/a.htm", "abc");
    inst.Load();
    const auto records = inst.Check(2, 1);
    // A raw record is the kind, a bar, the path and a line feed; a prerequisite has the missing
    // unit and the one that needs it. The prerequisites follow after all units were walked.
    EXPECT_EQ(records.message, "FilenotFound|" + inst.Path("doc/gone.htm") + "\n" +
                                   "CheckSumMisMatch|" + inst.Path("doc/a.htm") + "\n" +
                                   "FilenotFound|" + inst.ControlPath("DQ") + "\n" + "readFailed|" +
                                   inst.ControlPath("DR") + "\n" + "Prereq|DOCGONE|DP\n");
    EXPECT_EQ(records.status, 0);
    // The same problems in the same order, now as joined texts without line feeds.
    const auto messages = inst.Check(2, 0);
    EXPECT_EQ(messages.message,
              Joined({NotFound(inst.Path("doc/gone.htm")),
                      inst.Path("doc/a.htm") + ": CheckSum mismatch. Bad or modified file",
                      NotFound(inst.ControlPath("DQ")),
                      inst.ControlPath("DR") + ": unable to read this file",
                      "DOCGONE is a prerequisite of DP, but is not installed"}));
}

TEST_F(CheckDriver, ACorequisiteProblemGivesTwoAfterEarlierProblems) {
    inst.Pcfg();
    // R is not among the entries, so P's corequisite is missing. Q has no control file, which
    // together with gone.dll gives two problems of the ordinary kind first.
    inst.Present({Unit("code", "PRD", "P", "", "P/R"), Unit("code", "PRD", "Q")});
    inst.Control("P", {".\\bin\\gone.dll"});
    inst.Load();
    const auto result = inst.Check(1);
    EXPECT_EQ(result.message,
              Joined({NotFound(inst.Path("bin/gone.dll")), NotFound(inst.ControlPath("Q")),
                      "R is a corequisite of P, but is not installed"}));
    // The file problems alone would have made this 0. The 2 replaces it, and the earlier messages
    // stay.
    EXPECT_EQ(result.status, 2);
}

TEST_F(CheckDriver, AStopRequestedBeforeTheCheck) {
    inst.Pcfg();
    inst.Present({Unit("code", "FWK", "F"), Unit("code", "PRD", "P", "GONE")});
    inst.Load();
    // The number 0 stands for a stop without a signal, so the message below ends without "(signal
    // ...)".
    ZELCheckRequestStop(0);
    // Starts at -1, so that the 0 read afterwards is known to have been stored by the query.
    int number = -1;
    EXPECT_EQ(ZELCheckStopRequested(&number), 1);
    EXPECT_EQ(number, 0);
    // The alone-unit checks ran before the walk and stand; no control file is looked for,
    // and the prerequisites are not checked. The status is left as the problems made it.
    const auto result = inst.Check(2);
    EXPECT_EQ(result.message, "F: alone framework (no PRD or SLT prereqs it)"
                              "CheckIntegrity has been interrupted");
    // The 0 comes from the framework that no unit requires, not from the stop: an interrupted
    // check without problems answers 1.
    EXPECT_EQ(result.status, 0);

    // A check does not clear the request itself, so without this line the next one would be
    // stopped too. The query accepts a null pointer when the number is not wanted.
    ZELCheckClearStop();
    EXPECT_EQ(ZELCheckStopRequested(nullptr), 0);
    EXPECT_EQ(inst.Check(0).message, "F: alone framework (no PRD or SLT prereqs it)" +
                                         NotFound(inst.ControlPath("F")) +
                                         NotFound(inst.ControlPath("P")) +
                                         "GONE is a prerequisite of P, but is not installed");
}

TEST_F(CheckDriver, AStopRequestedDuringTheWalk) {
    inst.Pcfg();
    inst.Present(
        {Unit("code", "PRD", "A", "GONE"), Unit("code", "PRD", "B"), Unit("code", "PRD", "C")});
    inst.Load();
    Recorder recorder;
    // Requested as entry B is reached: B is examined, C is not.
    recorder.atEntry = [](int index) {
        // Entries are counted from 1, so 2 is B. The request is noticed before the next entry, not
        // in the middle of the current one.
        if (index == 2) {
            ZELCheckRequestStop(15);
        }
    };
    const auto result = inst.Check(1);
    // A's missing prerequisite GONE is not in the message, as the stop also skips the pass that
    // would have found it.
    EXPECT_EQ(result.message, NotFound(inst.ControlPath("A")) + NotFound(inst.ControlPath("B")) +
                                  "CheckIntegrity has been interrupted (signal 15)");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(recorder.entries, (std::vector<std::string>{"1/3 A", "2/3 B"}));
    EXPECT_EQ(recorder.findings.back(), "Interrupted 0 - - R");
}

// A stop that comes while the last entry is examined, or with no walk to stop, still
// skips the prerequisite pass, and the caller is told so once.
TEST_F(CheckDriver, AStopAfterTheWalksLastLookIsStillTold) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "A", "GONE"), Unit("code", "PRD", "B")});
    inst.Control("A", {});
    inst.Control("B", {});
    inst.Load();
    {
        Recorder recorder;
        recorder.atEntry = [](int index) {
            // B is the last entry, so no later step of the walk would notice the request. The
            // check has to look once more before the prerequisites.
            if (index == 2) {
                ZELCheckRequestStop(2);
            }
        };
        const auto result = inst.Check(0);
        EXPECT_EQ(result.message, "CheckIntegrity has been interrupted (signal 2)");
        // The control files exist and level 0 asks no more of them. With no problem found the
        // status stays 1 in spite of the interruption.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(recorder.findings, (std::vector<std::string>{"Interrupted 0 - - R"}));
    }
    ZELUnicodeString message;
    // The request is still set from the first check. With a null directory there is no walk at
    // all, and A's missing prerequisite is again left out.
    EXPECT_EQ(inst.toc().CheckIntegrity(message, nullptr, 2, 0), 1);
    EXPECT_EQ(message.str(), "CheckIntegrity has been interrupted (signal 2)");
    ZELCheckClearStop();
}

// Has C linkage as a handler for sigaction. It does nothing but pass the signal's number on, as
// few other actions are allowed inside a signal handler.
extern "C" void RequestStopOnSignal(int signalNumber) {
    ZELCheckRequestStop(signalNumber);
}

TEST_F(CheckDriver, ASignalHandlerCanRequestTheStop) {
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "A"), Unit("code", "PRD", "B")});
    inst.Control("A", {".\\a"});
    inst.Control("B", {".\\b"});
    inst.Load();
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = &RequestStopOnSignal;
    sigemptyset(&action.sa_mask);
    // The former action is saved and put back right after the check, so that the handler does not
    // stay installed for later tests. Without a handler SIGUSR1 would end the process.
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    Recorder recorder;
    recorder.atEntry = [](int index) {
        if (index == 1) {
            // raise returns after the handler has run, so the stop is certainly set before entry A
            // is examined. A is still finished and B is not begun.
            std::raise(SIGUSR1);
        }
    };
    const auto result = inst.Check(1);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(result.message, NotFound(inst.Path("a")) +
                                  "CheckIntegrity has been interrupted (signal " +
                                  std::to_string(SIGUSR1) + ")");
}

TEST_F(CheckDriver, TheObserverHearsOfTheToleratedToo) {
    inst.File("NLS.txt", "French\n");
    inst.Pcfg();
    inst.Present({Unit("code", "FWK", "F"), Unit("code", "PRD", "P", "F GONE", "F/R"),
                  Unit("documentation", "PRD", "D")});
    // One line for each outcome: a language and a font that NLS.txt does not list, a missing file
    // and a wrong sum that the skip list excuses, a wrong sum that it does not, and a file whose
    // sum of 1 is taken as a failed read.
    inst.Control("F", {".\\msgcatalog\\German\\a", ".\\fonts\\Stroke\\SICH.font", ".\\old.dll",
                       ".\\skip.dll 1", ".\\bad.dll 1", ".\\one.dat 5"});
    inst.Control("P", {".\\gone"});
    inst.File("skip.dll", "abc");
    inst.File("bad.dll", "abc");
    inst.File("one.dat", std::string(1, '\x01'));
    ScratchDir refs;
    refs.Write("CI3SkippedFiles", "skip.dll\nd*old.dll\n");
    const ScopedEnv env("ZELReffilesPath", refs.path());
    inst.Load();
    Recorder recorder;
    const auto result = inst.Check(2, 1);
    EXPECT_EQ(result.status, 2);
    const std::string d = inst.dir();
    // The R marks findings that also go into the message. The first four are tolerated and lack
    // it; the observer alone hears of them. The finding for the documentation unit D has the
    // number 2 where those of the code units have 0.
    EXPECT_EQ(recorder.findings, (std::vector<std::string>{
                                     "AllowedLanguage 0 F " + d + "/msgcatalog/German/a",
                                     "AllowedFont 0 F " + d + "/fonts/Stroke/SICH.font",
                                     "AllowedDeleted 0 F " + d + "/old.dll",
                                     "CheckSumSkipped 0 F " + d + "/skip.dll",
                                     "CheckSumMisMatch 0 F " + d + "/bad.dll R",
                                     "rOpenFailed 0 F " + d + "/one.dat R",
                                     "FilenotFound 0 P " + d + "/gone R",
                                     "FilenotFound 2 D " + d + "/control/D R",
                                     "Prereq 0 - GONE P R",
                                     "Coreq 0 - R P R",
                                 }));
    // The kinds tell apart what the texts do not: a missing listed file and a missing control file
    // are both "FilenotFound" but have different values here.
    EXPECT_EQ(
        recorder.kinds,
        (std::vector<ZELCheckFindingKind>{
            ZELCHECK_ALLOWED_LANGUAGE, ZELCHECK_ALLOWED_FONT, ZELCHECK_ALLOWED_DELETED,
            ZELCHECK_CHECKSUM_SKIPPED, ZELCHECK_CHECKSUM_MISMATCH, ZELCHECK_FILE_UNREADABLE,
            ZELCHECK_FILE_MISSING, ZELCHECK_CONTROL_MISSING, ZELCHECK_PREREQ, ZELCHECK_COREQ}));
    // The message string is what it is without an observer.
    ZELCheckSetObserver(nullptr);
    EXPECT_EQ(inst.Check(2, 1).message, result.message);
}

} // namespace
