// The check's metrics for the textfile collector, from values: the exact exposition text of
// a check with problems, of an interrupted one and of one that could not run; the escaping of
// label values; the directory the label names; and the file replaced whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "check_metrics.h"
#include "support/scratch.h"

namespace {

using zeltoc_cli::CheckMetricsText;
using zeltoc_cli::CheckReport;
using zeltoc_cli::CheckTiming;

// Sets nothing but the kind, because findings enter the expected texts only as a count per kind;
// the other fields keep their defaults.
ZELCheckFindingValue Finding(ZELCheckFindingKind kind) {
    ZELCheckFindingValue value;
    value.kind = kind;
    return value;
}

// The series of every gauge but the result's and the findings', for the label L.
std::string Tail(const std::string& l, int level, int reached, int total, int files, int sums,
                 const std::string& seconds, const std::string& at) {
    // Makes the HELP line, the TYPE line and the one sample of a gauge. The label l goes between
    // the braces as it stands, so it must arrive complete, as install_dir="/opt/i". The two times
    // are taken as strings, so that each case spells out the number of decimals it expects.
    const auto gauge = [&](const std::string& name, const std::string& help,
                           const std::string& value) {
        return "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + "{" + l +
               "} " + value + "\n";
    };
    // The order of these gauges is part of what is tested, since the tests compare the text as one
    // string. A gauge added to the output needs its place here too.
    return gauge("zeltoc_check_level",
                 "The level of the last integrity check: 0 control files, 1 and the listed files' "
                 "presence, 2 and their checksums.",
                 std::to_string(level)) +
           gauge("zeltoc_check_entries_checked",
                 "Inventory entries the last integrity check reached.", std::to_string(reached)) +
           gauge("zeltoc_check_inventory_entries", "Entries of the inventory.",
                 std::to_string(total)) +
           gauge("zeltoc_check_files_checked", "Listed files the last integrity check examined.",
                 std::to_string(files)) +
           gauge("zeltoc_check_checksums_computed",
                 "Checksums of listed files the last integrity check computed.",
                 std::to_string(sums)) +
           gauge("zeltoc_check_duration_seconds", "How long the last integrity check took.",
                 seconds) +
           gauge("zeltoc_check_timestamp_seconds",
                 "When the last integrity check ended, in seconds since the epoch.", at);
}

// Gives the series named by had the value 1 and the others 0. A name outside the list is allowed
// and puts 0 everywhere. Both values are one character, so the block has the same length whatever
// had is; the co-requisite comparison below relies on that.
std::string Results(const std::string& l, const std::string& had) {
    std::string text = "# HELP zeltoc_check_result The result of the last integrity check: 1 on "
                       "the series of the result it had, 0 on the others.\n"
                       "# TYPE zeltoc_check_result gauge\n";
    for (const char* result :
         {"ok", "problems", "corequisite-problems", "interrupted", "not-run"}) {
        text += "zeltoc_check_result{" + l + ",result=\"" + result + "\"} " +
                (had == result ? "1" : "0") + "\n";
    }
    return text;
}

// The counts are a vector of pairs and not a map because the series must come in a fixed order. A
// kind left out of the list is expected to have no series at all, which differs from a count of 0.
std::string Findings(const std::string& l, const std::vector<std::pair<std::string, int>>& counts) {
    std::string text = "# HELP zeltoc_check_findings Findings of the last integrity check by "
                       "kind, tolerated ones included; a kind the check did not look for has no "
                       "series.\n# TYPE zeltoc_check_findings gauge\n";
    for (const auto& [kind, count] : counts) {
        text += "zeltoc_check_findings{" + l + ",kind=\"" + kind + "\"} " + std::to_string(count) +
                "\n";
    }
    return text;
}

// The expected text is joined in the order of the output: the result, the findings, the seal's
// differences if there are any, then the remaining gauges. Whole texts are compared, so a missing,
// extra or misplaced series fails the case.
TEST(CheckMetrics, TheTextOfEachResult) {
    const std::string l = "install_dir=\"/opt/i\"";
    CheckReport problems;
    problems.level = 2;
    // Status 0 is expected to give "problems"; the last comparison of this test changes the same
    // report to status 2 to get the co-requisite result.
    problems.result.status = 0;
    // Two findings of one kind must add up to a single series with the value 2. The allowed
    // language is a tolerated finding and still counts as 1.
    problems.result.findings = {Finding(ZELCHECK_FILE_MISSING), Finding(ZELCHECK_FILE_MISSING),
                                Finding(ZELCHECK_CHECKSUM_MISMATCH),
                                Finding(ZELCHECK_ALLOWED_LANGUAGE)};
    problems.result.entriesReached = 7;
    problems.result.entriesTotal = 7;
    problems.result.filesChecked = 120;
    problems.result.checksumsComputed = 80;
    // At level 2 a complete check looks for each of these 21 kinds, so those without a finding
    // must appear with 0.
    const std::vector<std::pair<std::string, int>> allAtTwo = {
        {"pcfg-missing", 0},         {"control-missing", 0},  {"control-unreadable", 0},
        {"file-missing", 2},         {"file-unreadable", 0},  {"checksum-mismatch", 1},
        {"alone-framework", 0},      {"alone-fsp", 0},        {"prerequisite", 0},
        {"corequisite", 0},          {"allowed-language", 1}, {"allowed-font", 0},
        {"allowed-deleted", 0},      {"checksum-skipped", 0}, {"not-regular", 0},
        {"outside-installation", 0}, {"root-too-high", 0},    {"bad-unit-name", 0},
        {"line-too-long", 0},        {"check-failed", 0},     {"interrupted", 0}};

    // Stopped at level 1: no checksum kinds, and the prerequisite pass did not run.
    CheckReport interrupted;
    interrupted.level = 1;
    // The status alone would mean that no problem was found, but the interrupted flag must win and
    // give the result "interrupted". The signal number has no place in the metrics text.
    interrupted.result.status = 1;
    interrupted.result.interrupted = true;
    interrupted.result.signal = 15;
    interrupted.result.findings = {Finding(ZELCHECK_INTERRUPTED)};
    interrupted.result.entriesReached = 2;
    interrupted.result.entriesTotal = 7;
    interrupted.result.filesChecked = 9;
    // These are 17 of the 21 kinds above. Missing are checksum-mismatch and checksum-skipped,
    // which need level 2, and prerequisite and corequisite, which need the pass that a stop leaves
    // out.
    const std::vector<std::pair<std::string, int>> interruptedAtOne = {
        {"pcfg-missing", 0},    {"control-missing", 0},  {"control-unreadable", 0},
        {"file-missing", 0},    {"file-unreadable", 0},  {"alone-framework", 0},
        {"alone-fsp", 0},       {"allowed-language", 0}, {"allowed-font", 0},
        {"allowed-deleted", 0}, {"not-regular", 0},      {"outside-installation", 0},
        {"root-too-high", 0},   {"bad-unit-name", 0},    {"line-too-long", 0},
        {"check-failed", 0},    {"interrupted", 1}};

    struct Case {
        const char* name;
        // Null stands for a check that could not run. The text then has no findings block and its
        // counts are 0, but it still holds the level and the timing, which are passed apart from
        // the report for that reason.
        const CheckReport* report;
        int level;
        // The duration is written with six decimals and the end time with three: 1.25 becomes
        // 1.250000 and 1700000000.5 becomes 1700000000.500. The duration 0.000001 is the smallest
        // step that six decimals can show.
        CheckTiming timing;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"problems",
         &problems,
         2,
         {1.25, 1700000000.5},
         Results(l, "problems") + Findings(l, allAtTwo) +
             Tail(l, 2, 7, 7, 120, 80, "1.250000", "1700000000.500")},
        {"interrupted",
         &interrupted,
         1,
         {0.000001, 12.0},
         Results(l, "interrupted") + Findings(l, interruptedAtOne) +
             Tail(l, 1, 2, 7, 9, 0, "0.000001", "12.000")},
        {"not run",
         nullptr,
         0,
         {0, 1700000001.25},
         Results(l, "not-run") + Tail(l, 0, 0, 0, 0, 0, "0.000000", "1700000001.250")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckMetricsText("/opt/i", c.report, c.timing, c.level), c.expected) << c.name;
    }
    // A seal verified: every kind of difference has its series, those not found at 0.
    CheckReport sealed = interrupted;
    // The report is a copy of the interrupted one, so the seal block between the findings and the
    // remaining gauges is the only difference expected. The two digest entries must be counted
    // together as 2.
    sealed.sealFindings = {{ZELSEALF_DIGEST, "a", "", "", ""},
                           {ZELSEALF_DIGEST, "b", "", "", ""},
                           {ZELSEALF_GONE, "c", "", "", ""}};
    std::string seals = "# HELP zeltoc_check_seal_findings Differences of the installation "
                        "against its seal by kind, when the last integrity check verified one "
                        "(check --seal); no series otherwise.\n"
                        "# TYPE zeltoc_check_seal_findings gauge\n";
    for (const auto& [key, count] : std::vector<std::pair<std::string, int>>{{"SealDigest", 2},
                                                                             {"SealSize", 0},
                                                                             {"SealType", 0},
                                                                             {"SealMode", 0},
                                                                             {"SealOwner", 0},
                                                                             {"SealGroup", 0},
                                                                             {"SealLink", 0},
                                                                             {"SealTime", 0},
                                                                             {"SealNotListed", 0},
                                                                             {"NotSealed", 0},
                                                                             {"SealGone", 1}}) {
        seals += "zeltoc_check_seal_findings{" + l + ",kind=\"" + key + "\"} " +
                 std::to_string(count) + "\n";
    }
    EXPECT_EQ(CheckMetricsText("/opt/i", &sealed, {0.000001, 12.0}, 1),
              Results(l, "interrupted") + Findings(l, interruptedAtOne) + seals +
                  Tail(l, 1, 2, 7, 9, 0, "0.000001", "12.000"));
    CheckReport coreq = problems;
    // Only the result block is compared here. Results with "x" marks no series but has the length
    // of the real block, so it tells where to cut the text.
    coreq.result.status = 2;
    EXPECT_EQ(CheckMetricsText("/opt/i", &coreq, {}, 2).substr(0, Results(l, "x").size()),
              Results(l, "corequisite-problems"));
}

TEST(CheckMetrics, LabelValuesAreEscapedAndUtf8) {
    // A backslash, a double quote and a line feed are escaped; a tab, braces, a comma and an
    // equals sign stay. Each byte that belongs to no well-formed UTF-8 sequence becomes its own
    // U+FFFD, the bytes EF BF BD: the cut sequence E2 82 gives two and the surrogate ED A0 80
    // gives three.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/plain", "/opt/plain"},
        {"a\\b", "a\\\\b"},
        {"say \"x\"", "say \\\"x\\\""},
        {"two\nlines", "two\\nlines"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA6", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA6"},
        {"latin1 caf\xE9!", "latin1 caf\xEF\xBF\xBD!"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"tab\tand }{,=", "tab\tand }{,="},
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(zeltoc_cli::MetricLabelValue(raw), escaped) << raw;
    }
}

TEST(CheckMetrics, TheLabelNamesTheDirectoryAbsolutely) {
    // Read at run time because the relative cases are expected below whatever directory the tests
    // are started from.
    const std::string cwd = std::filesystem::current_path().string();
    // Trailing separators, doubled ones and dot segments go, and backslashes count as separators,
    // so that one directory gets one label however it was typed. The root keeps its slash.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/inst/linux64", "/opt/inst/linux64"},
        {"/opt/inst/linux64/", "/opt/inst/linux64"},
        {"/opt//inst/./linux64/../linux64", "/opt/inst/linux64"},
        {"\\opt\\inst\\linux64\\", "/opt/inst/linux64"},
        {"/", "/"},
        {".", cwd},
        {"inst/linux64/", cwd + "/inst/linux64"},
    };
    for (const auto& [given, shown] : cases) {
        EXPECT_EQ(zeltoc_cli::MetricsInstallDir(given), shown) << given;
    }
}

// The file is replaced whole, keeps the permissions of the one it replaces, and leaves no
// temporary file; where it cannot be written, the reason is told and nothing is left.
TEST(CheckMetrics, TheFileIsReplacedWhole) {
    const zeltest::ScratchDir scratch;
    const std::string path = scratch.Write("zeltoc.prom", "old\n");
    // Set explicitly so that the umask of the test run does not matter. A temporary file often
    // starts with a narrower mode, such as the 0600 of mkstemp, and the later comparison with 0644
    // shows whether the old mode was carried over.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    // An empty optional means success; on failure it holds the complete message for the user, as
    // the last case shows.
    EXPECT_EQ(zeltoc_cli::WriteMetricsFile(path, "new 1\n"), std::nullopt);
    EXPECT_EQ(zeltest::Slurp(path), "new 1\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0644));
    std::vector<std::string> names;
    // Lists the whole directory, so a temporary file left beside the target would show up as a
    // second name.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"zeltoc.prom"});
    // The parent directories do not exist, so nothing can be created there and the system's reason
    // is that of ENOENT.
    const std::string missing = scratch.File("no/such/dir/zeltoc.prom");
    EXPECT_EQ(zeltoc_cli::WriteMetricsFile(missing, "x"),
              "zeltoc: check: the metrics cannot be written to " + missing +
                  ": No such file or directory");
}

} // namespace
