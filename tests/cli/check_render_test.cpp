// The rendering of a check from its values, apart from the end-to-end cases: the problem
// lines, the summary rows and verdict at each level, the JSON document, the skip-list
// notice, the exit status and the progress line.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check_dir.h"
#include "check_render.h"
#include "cli.h"
#include "errors.h"

namespace {

using zeltoc_cli::CheckReport;
using zeltoc_cli::Json;

// Derives the name, the path and the one parameter from the key, so a test needs to give only what
// it is about. The type keeps its default, which the JSON shows as "code". A finding that is not
// reported gets an empty message key, shown there as null.
ZELCheckFindingValue Finding(ZELCheckFindingKind kind, const std::string& key,
                             const std::string& message, bool reported = true) {
    ZELCheckFindingValue value;
    value.kind = kind;
    value.key = key;
    value.messageKey = reported ? "CheckIntegrity." + key : "";
    value.unit = "U";
    value.name = "/i/" + key;
    value.path = "/i/" + key;
    value.params = {"/i/" + key};
    value.reported = reported;
    value.message = message;
    return value;
}

// Describes a walk that reached all of its three entries; tests of a stopped check lower
// entriesReached afterwards. Status 1 means no problem, 0 problems and 2 co-requisite problems, as
// the verdicts below show.
CheckReport Report(int level, int status, std::vector<ZELCheckFindingValue> findings) {
    CheckReport report;
    report.installDir = "/i";
    report.present = "/i/control/PRESENT";
    report.level = level;
    report.result.status = status;
    report.result.findings = std::move(findings);
    report.result.entriesReached = 3;
    report.result.entriesTotal = 3;
    return report;
}

// The labels of the summary, padded as the rows show them.
const std::vector<std::string> kLabels = {
    "  Missing PCFG.list                        ", "  Missing control files                    ",
    "  Unreadable control files                 ", "  Missing files                            ",
    "  Unreadable files                         ", "  Checksum mismatches                      ",
    "  Frameworks nothing requires              ", "  Framework service packs no SPK requires  ",
    "  Missing prerequisites                    ", "  Missing co-requisites                    ",
    "  Allowed missing: absent languages        ", "  Allowed missing: language-indexed fonts  ",
    "  Allowed missing: deleted (skip list)     ", "  Checksums skipped (skip list)            ",
    "  Not regular files                        ", "  Paths outside the installation           ",
    "  Roots above the installation path        ", "  Unit names that name no control file     ",
    "  Control-file lines too long              ", "  Checks not completed                     ",
};

// Cells are matched to labels by position, and the loop runs over the labels. A case must
// therefore give one cell for each of the 20 labels, as a shorter list would be read past its end.
std::string Summary(const std::string& head, const std::vector<std::string>& cells,
                    const std::string& verdict) {
    std::string text = head + "\n";
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        text += kLabels[i] + cells[i] + "\n";
    }
    return text + verdict + "\n";
}

std::string Rendered(const CheckReport& report) {
    std::ostringstream out;
    zeltoc_cli::RenderCheckText(out, report);
    return out.str();
}

class CheckRender : public ::testing::Test {
  protected:
    // Runs before each test of the fixture, so that a value in the environment of whoever runs the
    // tests cannot change the texts compared here.
    void SetUp() override { ::unsetenv("ZELMsgCatalogPath"); }
};

// Each reported finding gives its own lines, whatever the texts around it hold: an empty
// text gives none, a raw record ends with its line feed, a tolerated finding has no text.
TEST_F(CheckRender, ProblemLinesComeFromEachFindingsText) {
    // The lines keep the order of the findings and are not grouped by kind: the two missing files
    // stay first and last, with the mismatch between them.
    const std::vector<ZELCheckFindingValue> findings = {
        Finding(ZELCHECK_FILE_MISSING, "FilenotFound", "a: file not found"),
        Finding(ZELCHECK_CONTROL_UNREADABLE, "readFailed", ""),
        Finding(ZELCHECK_CHECKSUM_MISMATCH, "CheckSumMisMatch", "CheckSumMisMatch|b\n"),
        Finding(ZELCHECK_ALLOWED_DELETED, "AllowedDeleted", "", false),
        Finding(ZELCHECK_FILE_MISSING, "FilenotFound", "c: file not found"),
    };
    EXPECT_EQ(
        zeltoc_cli::CheckProblemLines(findings),
        (std::vector<std::string>{"a: file not found", "CheckSumMisMatch|b", "c: file not found"}));
}

// The system's reason of a file it refused is shown after the library's text, which stays
// as it is in the JSON messages; a raw record is never changed.
TEST_F(CheckRender, TheSystemsReasonFollowsTheFindingsText) {
    ZELCheckFindingValue refused =
        Finding(ZELCHECK_FILE_UNREADABLE, "rOpenFailed",
                "/i/rOpenFailed: unable to open this file in reading mode");
    refused.reason = "Permission denied";
    ZELCheckFindingValue record =
        Finding(ZELCHECK_FILE_UNREADABLE, "rOpenFailed", "rOpenFailed|/i/rOpenFailed\n");
    // Turning records on does not by itself hold back the reason: the first finding, of the
    // default type, still gets its own in brackets. This one, of the documentation type, must stay
    // a raw record as long as records is on.
    record.type = ZELINS_documentation;
    record.reason = "path too long";
    const ZELCheckFindingValue plain = Finding(ZELCHECK_FILE_UNREADABLE, "rOpenFailed",
                                               "/i/b: unable to open this file in reading mode");
    CheckReport report = Report(2, 0, {refused, record, plain});
    report.records = true;
    EXPECT_EQ(zeltoc_cli::CheckShownLines(report),
              (std::vector<std::string>{
                  "/i/rOpenFailed: unable to open this file in reading mode (Permission denied)",
                  "rOpenFailed|/i/rOpenFailed", "/i/b: unable to open this file in reading mode"}));
    // In the JSON the reason has a field of its own and the message stays without it. For a
    // finding with no reason the field is absent, not null, so a reader has to test for its
    // presence.
    const Json json = zeltoc_cli::CheckJson(report);
    EXPECT_EQ(json["messages"][0], "/i/rOpenFailed: unable to open this file in reading mode");
    EXPECT_EQ(json["findings"][0]["reason"], "Permission denied");
    EXPECT_EQ(json["findings"][1]["reason"], "path too long");
    EXPECT_FALSE(json["findings"][2].contains("reason"));
    // With records off the same finding is treated as ordinary text: its closing line feed goes
    // first and the reason is added after it, so both stay on one line.
    report.records = false;
    EXPECT_EQ(zeltoc_cli::CheckShownLines(report)[1], "rOpenFailed|/i/rOpenFailed (path too long)");
}

// The text output shows each finding on one line with its control bytes escaped, a line
// feed that a name brings included, so that a path can neither drive the terminal nor fake a
// line; the JSON's problem lines keep the texts exactly.
TEST_F(CheckRender, ProblemTextEscapesWhatTheNamesHold) {
    // The four texts hold an escape sequence that clears the screen, a line feed inside a name,
    // nothing but a line feed, and a bell. The bell is written \a because \x07c would be read as
    // one hexadecimal escape that takes in the letter c.
    const std::vector<ZELCheckFindingValue> findings = {
        Finding(ZELCHECK_FILE_MISSING, "FilenotFound", "/i/\x1b[2Ja: file not found\n"),
        Finding(ZELCHECK_FILE_MISSING, "FilenotFound",
                "/i/b\nResult: no problem found: file not found"),
        Finding(ZELCHECK_CONTROL_UNREADABLE, "readFailed", "\n"),
        Finding(ZELCHECK_CHECKSUM_MISMATCH, "CheckSumMisMatch", "CheckSumMisMatch|/i/\ac\n"),
    };
    // A line feed at the end of a text is dropped, while one inside it is shown as \x0a. The text
    // that is only a line feed thus leaves no line, and four findings give three lines.
    EXPECT_EQ(zeltoc_cli::CheckProblemText(findings),
              (std::vector<std::string>{"/i/\\x1b[2Ja: file not found",
                                        "/i/b\\x0aResult: no problem found: file not found",
                                        "CheckSumMisMatch|/i/\\x07c"}));
    CheckReport report = Report(2, 0, findings);
    // The directory comes from the user as well, so the head line of the summary must escape it in
    // the same way as the problem lines.
    report.installDir = "/i\x1b]0;t\a";
    const std::string text = Rendered(report);
    // Cuts the text just before the first summary row, which leaves the problem lines and the head
    // line. The rows themselves are covered by the next test.
    EXPECT_EQ(text.substr(0, text.find("  Missing PCFG.list")),
              "/i/\\x1b[2Ja: file not found\n"
              "/i/b\\x0aResult: no problem found: file not found\n"
              "CheckSumMisMatch|/i/\\x07c\n"
              "Check of /i\\x1b]0;t\\x07 at level 2: 3 of 3 entries\n");
    // Here the control bytes stay as they are, and an inner line feed splits the text: the second
    // finding gives two messages. The lone line feed gives none, so there are four messages from
    // four findings.
    EXPECT_EQ(zeltoc_cli::CheckJson(report)["messages"],
              Json({"/i/\x1b[2Ja: file not found", "/i/b",
                    "Result: no problem found: file not found", "CheckSumMisMatch|/i/\ac"}));
}

TEST_F(CheckRender, RowsOfChecksThatDidNotRunSayNotChecked) {
    const std::string n = "not checked";
    // One finding that is looked for at each level and one from the prerequisite pass. They make
    // the second and the ninth cell 1 wherever those checks ran.
    const std::vector<ZELCheckFindingValue> found = {
        Finding(ZELCHECK_CONTROL_MISSING, "FilenotFound", "/i/control/X: file not found"),
        Finding(ZELCHECK_PREREQ, "Prereq", "G is a prerequisite of X, but is not installed"),
    };
    // Keeps the prerequisite finding on purpose. Its row must still say "not checked", because a
    // stop decides that cell and not the number of findings in the list.
    CheckReport interrupted = Report(2, 0, found);
    interrupted.result.interrupted = true;
    interrupted.result.signal = SIGTERM;
    interrupted.result.entriesReached = 1;
    // A stop without a signal: the signal stays 0, so the verdict names no number. The status says
    // that no problem was found, yet the verdict must be the interruption.
    CheckReport stoppedByCall = Report(1, 1, {});
    stoppedByCall.result.interrupted = true;
    struct Case {
        const char* what;
        CheckReport report;
        std::string head;
        std::vector<std::string> cells;
        std::string verdict;
    };
    // Level 0 leaves 11 rows unchecked, those that need the control files' contents or the listed
    // files. Level 1 leaves two, the checksum mismatches and the skipped checksums, and level 2
    // leaves none. A stop adds the two requisite rows to those of its level.
    const std::vector<Case> cases = {
        {"level 0",
         Report(0, 0, found),
         "Check of /i at level 0: 3 of 3 entries",
         {"0", "1", n, n, n, n, "0", "0", "1", "0", n, n, n, n, "0", n, n, "0", n, "0"},
         "Result: problems found"},
        {"level 1",
         Report(1, 0, found),
         "Check of /i at level 1: 3 of 3 entries",
         {"0", "1", "0", "0", "0", n,   "0", "0", "1", "0",
          "0", "0", "0", n,   "0", "0", "0", "0", "0", "0"},
         "Result: problems found"},
        {"level 2",
         Report(2, 1, {}),
         "Check of /i at level 2: 3 of 3 entries",
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
          "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
         "Result: no problem found"},
        {"co-requisites",
         Report(2, 2, {}),
         "Check of /i at level 2: 3 of 3 entries",
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
          "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
         "Result: co-requisite problems found"},
        // A stop skips the prerequisite pass.
        {"interrupted",
         interrupted,
         "Check of /i at level 2: 1 of 3 entries",
         {"0", "1", "0", "0", "0", "0", "0", "0", n,   n,
          "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
         "Result: interrupted (signal 15)"},
        {"interrupted by a call",
         stoppedByCall,
         "Check of /i at level 1: 3 of 3 entries",
         {"0", "0", "0", "0", "0", n,   "0", "0", n,   n,
          "0", "0", "0", n,   "0", "0", "0", "0", "0", "0"},
         "Result: interrupted"},
    };
    for (const Case& c : cases) {
        // The problem lines depend on the findings alone. They are expected before the summary
        // even at level 0 and for the interrupted check, whose prerequisite row shows no count.
        const std::string lines = c.report.result.findings.empty()
                                      ? ""
                                      : "/i/control/X: file not found\n"
                                        "G is a prerequisite of X, but is not installed\n";
        EXPECT_EQ(Rendered(c.report), lines + Summary(c.head, c.cells, c.verdict)) << c.what;
    }
}

TEST_F(CheckRender, TheJsonDocumentHoldsTheValues) {
    // Built by hand because the helper would fill in a unit and a path. Both stay empty here and
    // must come out as null, while the second name, which the helper leaves empty, is set.
    ZELCheckFindingValue prereq;
    prereq.kind = ZELCHECK_PREREQ;
    prereq.key = "Prereq";
    prereq.messageKey = "CheckIntegrity.Prereq";
    prereq.name = "G";
    prereq.secondName = "X";
    prereq.params = {"G", "X"};
    prereq.reported = true;
    prereq.message = "Prereq|G|X\n";
    // The font finding sits in a level 0 report, where that kind is not looked for. It must be
    // listed under findings although its entry in counts is null, so the level decides between
    // null and a number. The prerequisite is counted as 1.
    CheckReport report =
        Report(0, 0, {prereq, Finding(ZELCHECK_ALLOWED_FONT, "AllowedFont", "", false)});
    report.records = true;
    report.units = {"X", "G"};
    // The JSON shows the state of the skip list by name, here "not-regular", together with its
    // path.
    report.result.skipList = {ZELCHECK_SKIPLIST_NOT_REGULAR, "/r/CI3SkippedFiles"};
    report.strayControlFiles = {"Gone.prd"};
    // The whole document is compared, so a field that is added, renamed or dropped has to be
    // changed here as well. The signal is null because the report has none, and the record's
    // closing line feed is gone from both its message and the messages list.
    const Json expected = Json::parse(R"({
      "schema": 3, "command": "check", "installDir": "/i", "present": "/i/control/PRESENT",
      "level": 0, "records": true, "units": ["X", "G"], "status": 0, "result": "problems", "interrupted": false,
      "signal": null, "entries": {"checked": 3, "total": 3},
      "skipList": {"state": "not-regular", "path": "/r/CI3SkippedFiles"},
      "findings": [
        {"kind": "prerequisite", "key": "Prereq", "messageKey": "CheckIntegrity.Prereq",
         "type": "code", "unit": null, "name": "G", "secondName": "X", "path": null,
         "params": ["G", "X"], "reported": true, "message": "Prereq|G|X"},
        {"kind": "allowed-font", "key": "AllowedFont", "messageKey": null, "type": "code",
         "unit": "U", "name": "/i/AllowedFont", "secondName": null, "path": "/i/AllowedFont",
         "params": ["/i/AllowedFont"], "reported": false, "message": null}
      ],
      "counts": {"pcfg-missing": 0, "control-missing": 0, "control-unreadable": null,
                 "file-missing": null, "file-unreadable": null, "checksum-mismatch": null,
                 "alone-framework": 0, "alone-fsp": 0, "prerequisite": 1, "corequisite": 0,
                 "allowed-language": null, "allowed-font": null, "allowed-deleted": null,
                 "checksum-skipped": null, "not-regular": 0, "outside-installation": null,
                 "root-too-high": null, "bad-unit-name": 0, "line-too-long": null,
                 "check-failed": 0, "interrupted": 0},
      "strayControlFiles": ["Gone.prd"],
      "messages": ["Prereq|G|X"]
    })");
    EXPECT_EQ(zeltoc_cli::CheckJson(report), expected);
}

TEST_F(CheckRender, AnUnusableSkipListIsNoticed) {
    struct Case {
        ZELCheckSkipListState state;
        std::optional<std::string> notice;
    };
    // A list that is unset, loaded or empty needs no notice, even though a path is passed with it.
    // The other three states each have their own reason and all end by saying that no file is
    // skipped.
    const std::vector<Case> cases = {
        {ZELCHECK_SKIPLIST_UNSET, std::nullopt},
        {ZELCHECK_SKIPLIST_LOADED, std::nullopt},
        {ZELCHECK_SKIPLIST_EMPTY, std::nullopt},
        {ZELCHECK_SKIPLIST_MISSING, "zeltoc: notice: skip list /r/S not found; no file is skipped"},
        {ZELCHECK_SKIPLIST_UNREADABLE,
         "zeltoc: notice: skip list /r/S cannot be read; no file is skipped"},
        {ZELCHECK_SKIPLIST_NOT_REGULAR,
         "zeltoc: notice: skip list /r/S is not a regular file; no file is skipped"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltoc_cli::SkipListNotice({c.state, "/r/S"}), c.notice) << c.state;
    }
}

TEST_F(CheckRender, ExitStatuses) {
    struct Case {
        int status;
        bool interrupted;
        int signal;
        // The signal the process caught is passed apart from the one in the result, as it can
        // arrive after the walk has ended and the result no longer records it.
        int caught;
        int exit;
    };
    // A finished check exits with 0 for status 1 and with 1 for status 0 or 2. A signal gives 128
    // plus its number, 130 for SIGINT and 143 for SIGTERM, and outranks the status. A stop without
    // a signal exits as SIGINT would.
    const std::vector<Case> cases = {
        {1, false, 0, 0, 0},
        {0, false, 0, 0, 1},
        {2, false, 0, 0, 1},
        {1, true, SIGINT, SIGINT, 130},
        {0, true, SIGTERM, SIGTERM, 143},
        // A stop asked by a call, and a signal that came once the walk was over.
        {1, true, 0, 0, 130},
        {1, false, 0, SIGTERM, 143},
    };
    for (const Case& c : cases) {
        ZELCheckResult result;
        result.status = c.status;
        result.interrupted = c.interrupted;
        result.signal = c.signal;
        EXPECT_EQ(zeltoc_cli::CheckExitStatus(result, c.caught), c.exit)
            << c.status << " " << c.interrupted << " " << c.caught;
    }
}

// On a 40-column terminal the line never reaches the last column, so it never scrolls.
TEST_F(CheckRender, TheProgressLineFitsTheTerminal) {
    // One object serves the whole test and remembers how wide the last line was. The calls depend
    // on their order, since what each has to blank follows from the one before.
    zeltoc_cli::ProgressLine line;
    EXPECT_EQ(line.Update(1, 12, "SYSTEM", 40), "\rchecking 1/12 SYSTEM");
    // The text before the name takes 14 columns, so 25 characters of the name fit into the 39 that
    // may be used.
    EXPECT_EQ(line.Update(2, 12, "AVeryLongProductNameThatGoesOnAndOn.prd", 40),
              "\rchecking 2/12 AVeryLongProductNameThatG");
    // A shorter line blanks what the longer left.
    EXPECT_EQ(line.Update(3, 12, "GEOM", 40), "\rchecking 3/12 GEOM" + std::string(39 - 18, ' '));
    // Multi-byte characters count one column and are not split.
    EXPECT_EQ(line.Update(4, 12, "\xc3\xa9t\xc3\xa9\xc3\xa9t\xc3\xa9", 18),
              "\rchecking 4/12 \xc3\xa9t\xc3\xa9");
    // Clearing writes as many spaces as the last line had columns, not bytes: that line took 17
    // columns, its two accented letters counting one each. The final carriage return puts the
    // cursor back at the start.
    EXPECT_EQ(line.Clear(), "\r" + std::string(17, ' ') + "\r");
    // Nothing is on the screen any more, so a second call must write nothing and can be made
    // without harm to other output.
    EXPECT_EQ(line.Clear(), "");
    // After a Ctrl-C, the "^C" echoed after the line is blanked too, short of the last column.
    line.Update(5, 12, "GEOM", 40);
    // The line took 18 columns and the echo two more, so 20 are blanked.
    EXPECT_EQ(line.Clear(true), "\r" + std::string(18 + 2, ' ') + "\r");
    line.Update(6, 12, std::string(50, 'x'), 40);
    // The line already fills 39 columns. Adding two for the echo would give 41, so the blanking
    // stops at 39.
    EXPECT_EQ(line.Clear(true), "\r" + std::string(39, ' ') + "\r");
    // An unknown width is taken as 80 columns.
    EXPECT_EQ(line.Update(1, 1, std::string(100, 'x'), 0),
              "\rchecking 1/1 " + std::string(79 - 13, 'x'));
}

// Run from inside an installation's control directory, as a user would.
TEST_F(CheckRender, WhatIsWrongWithTheDirectoryGiven) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X in place, so it is given the string's own buffer, and root holds
    // the real name from then on. It must succeed before anything else is created or the current
    // directory changes.
    std::string root = (fs::temp_directory_path() / "zeltoc-dir-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    fs::create_directories(root + "/inst/control");
    fs::create_directories(root + "/bare");
    fs::create_directories(root + "/medium");
    // The content is no real inventory, yet ".." must be accepted, so the presence of the file is
    // what counts. Each of these temporary streams closes at the end of its statement, so the
    // files are complete before the cases run.
    std::ofstream(root + "/inst/control/PRESENT") << "x";
    std::ofstream(root + "/medium/TOC")
        << "1:3:734003:code:FWK:SYSTEM::::2097152:20240115093000:linux64:GA5:0:System:\n";
    std::ofstream(root + "/bare/notes") << "not a TOC\n";
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(root + "/inst/control");
    // Each command's hint names the command and its own way of naming the directory.
    const zeltoc_cli::InputForms check{
        "check", "", "", [](const std::string& dir) { return "zeltoc check " + dir; }};
    const zeltoc_cli::InputForms files{
        "files", "", "", [](const std::string& dir) { return "zeltoc files GEOM " + dir; }};
    // Starts with a line feed because the hint is a second line of the message. It ends without an
    // example command, for the cases in which no directory can be proposed.
    const std::string takes =
        "\nzeltoc check takes the installation directory that holds control/PRESENT";
    // Ends in the command without its argument; each case adds the directory it expects to be
    // proposed.
    const std::string inventory =
        ": an inventory file, not the installation directory" + takes + ": zeltoc check ";
    struct Case {
        std::string dir;
        std::optional<std::string> wrong;
        // Null selects the forms of the check command; the cases for the files command point to
        // their own.
        const zeltoc_cli::InputForms* forms = nullptr;
    };
    const std::string check_ = "zeltoc: check: ";
    // The proposed directory is worked out from the path as typed: a relative path to PRESENT
    // gives "..", an absolute one gives the absolute root. Backslashes and a trailing slash are
    // understood, but the message repeats the argument unchanged. The case "." fails because the
    // control directory itself holds no control/PRESENT.
    const std::vector<Case> cases = {
        {"..", std::nullopt},
        {"../", std::nullopt},
        {"..\\", std::nullopt},
        {"PRESENT", check_ + "PRESENT" + inventory + ".."},
        {"./PRESENT", check_ + "./PRESENT" + inventory + ".."},
        {"../control/PRESENT", check_ + "../control/PRESENT" + inventory + ".."},
        {"..\\control\\PRESENT/", check_ + "..\\control\\PRESENT/" + inventory + ".."},
        {root + "/inst/control/PRESENT",
         check_ + root + "/inst/control/PRESENT" + inventory + root + "/inst"},
        {"../../bare", check_ + "../../bare: not an installation directory: "
                                "../../bare/control/PRESENT is missing"},
        {"nowhere", check_ + "nowhere: No such file or directory"},
        {".", check_ + ".: not an installation directory: ./control/PRESENT is missing"},
        {"PRESENT",
         "zeltoc: files: PRESENT: an inventory file, not the installation directory\nzeltoc "
         "files takes the installation directory that holds control/PRESENT: zeltoc files GEOM ..",
         &files},
        {"../../medium/TOC",
         check_ + "../../medium/TOC: a medium's TOC, not an installation" + takes},
        {"../../medium/TOC",
         "zeltoc: files: ../../medium/TOC: a medium's TOC, not an installation\nzeltoc files "
         "takes the installation directory that holds control/PRESENT",
         &files},
        {"../../medium/", check_ +
                              "../../medium/: it holds a medium (../../medium/TOC), not an "
                              "installation" +
                              takes},
        {"../../bare/notes", check_ + "../../bare/notes: Not a directory" + takes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltoc_cli::NotAnInstallation(c.dir, c.forms ? *c.forms : check), c.wrong)
            << c.dir;
    }
    // Goes back first, because the current directory lies inside the tree that is removed next.
    // The expectations in the loop do not end the test when they fail, so this point is still
    // reached.
    fs::current_path(before);
    fs::remove_all(root);
}

} // namespace

namespace {

// A failed load is told from its values: the kind, the line, the system's errno; the
// library's message stands only for a line that does not read.
TEST(LoadErrorText, TellsTheFailureFromItsValues) {
    // The second text says how the command takes an inventory and the third how it reads a medium.
    // An empty third text means that it reads none, and the hint then says so and falls back on
    // the second.
    const zeltoc_cli::InputForms rdepends{"rdepends", "takes DIR", "", {}};
    const zeltoc_cli::InputForms list{
        "list", "reads an inventory without --media", "reads a medium's TOC with --media", {}};
    struct Case {
        // The three values are the kind of failure, the line number and the errno, with 0 where
        // there is no line or no errno.
        zeltoc_cli::LoadFailure failure;
        const zeltoc_cli::InputForms* forms;
        const char* message;
        std::string want;
    };
    const std::string cannot = "zeltoc: rdepends: cannot load P: ";
    // An errno gives the system's own words; an unreadable file without one gets a plain phrase
    // instead. A directory and a lack of memory use the system's wording even with errno 0. For a
    // line of the wrong format the library's message is dropped in favour of the hint. For a bad
    // line and for bad content it follows on its own lines, without its last line feed.
    const std::vector<Case> cases = {
        {{ZELINS_LoadNotFound, 0, ENOENT},
         &rdepends,
         "ZELINSToc::file P  not found\n",
         cannot + "No such file or directory"},
        {{ZELINS_LoadUnreadable, 0, EACCES}, &rdepends, "x", cannot + "Permission denied"},
        {{ZELINS_LoadUnreadable, 0, 0}, &rdepends, "x", cannot + "it cannot be read"},
        {{ZELINS_LoadDirectory, 0, 0}, &rdepends, "x", cannot + "Is a directory"},
        {{ZELINS_LoadNotRegular, 0, 0}, &rdepends, "x", cannot + "not a regular file"},
        {{ZELINS_LoadEmpty, 0, 0}, &rdepends, "", cannot + "no entry (empty file)"},
        {{ZELINS_LoadNoMemory, 0, 0}, &rdepends, "x", cannot + "Cannot allocate memory"},
        {{ZELINS_LoadMediumLine, 1, 0},
         &rdepends,
         "library text",
         cannot + "line 1 reads as a medium's: it looks like a medium's TOC, not an "
                  "inventory\nzeltoc rdepends reads no medium; it takes DIR"},
        {{ZELINS_LoadMediumLine, 4, 0},
         &list,
         "library text",
         "zeltoc: list: cannot load P: line 4 reads as a medium's: it looks like a medium's "
         "TOC, not an inventory\nzeltoc list reads a medium's TOC with --media"},
        {{ZELINS_LoadInventoryLine, 1, 0},
         &list,
         "library text",
         "zeltoc: list: cannot load P: line 1 reads as an inventory's: it looks like an "
         "inventory (PRESENT), not a medium's TOC\nzeltoc list reads an inventory without "
         "--media"},
        {{ZELINS_LoadBadLine, 3, 0},
         &rdepends,
         "Init of line 3 failed\nunknown type: x\n",
         cannot + "line 3\nInit of line 3 failed\nunknown type: x"},
        {{ZELINS_LoadContent, 0, 0},
         &rdepends,
         "duplicate\n",
         "zeltoc: rdepends: cannot load "
         "P\nduplicate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltoc_cli::LoadErrorText(c.failure, ZELUnicodeString(c.message), "P", *c.forms),
                  c.want)
            << c.failure.error;
    }
    // The reason is optional: when given it follows a colon, and without it the message ends after
    // the text, with no colon left over.
    EXPECT_EQ(zeltoc_cli::ErrorText("remove", "cannot write X", "No space left on device"),
              "zeltoc: remove: cannot write X: No space left on device");
    EXPECT_EQ(zeltoc_cli::ErrorText("remove", "nothing removed"),
              "zeltoc: remove: nothing removed");
}

} // namespace
