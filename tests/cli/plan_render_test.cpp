// zeltoc plan's renderer on plan values: text, JSON, the DOT graph and exit status, without
// the planner.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dot.h"
#include "plan_render.h"
#include "process.h"

namespace {

using zeltoc_cli::Json;
using zeltoc_cli::PlanReport;

// Builds a planned unit with a label derived from its name and the mark '1'. from is the unit that
// brought this one in, and condition is the first half of an if-requisite pair whose second half
// is name.
ZELINSPlanUnit Unit(const std::string& name, int seq, uint64_t size, uint64_t mediaSize,
                    ZELINSPlanReasonKind reason = ZELINS_REASON_REQUESTED,
                    const std::string& from = "", const std::string& condition = "") {
    ZELINSPlanUnit unit;
    unit.name = name;
    unit.label = "Label " + name;
    unit.mark = '1';
    unit.seq = seq;
    unit.size = size;
    unit.mediaSize = mediaSize;
    unit.reason = reason;
    unit.from = from;
    unit.condition = condition;
    return unit;
}

// The key and arguments are the same whatever the text, so the cases that use this show that the
// renderer prints text and does not rebuild the message from its key.
ZELINSPlanMessage Said(const std::string& text) {
    return ZELINSPlanMessage{"GetSize.Msg_ProductNotfound", {"X", "code"}, text};
}

// The planner's messages as it makes them when the units asked for are installed: a bare
// "NAME TYPE" and the catalog message for each, then the raw "nothing to install".
ZELINSPlanMessage Bare(const std::string& name) {
    // It has no key and no newline. The cases below expect it to vanish when the matching catalog
    // message for the same name is there.
    return ZELINSPlanMessage{"", {name, "code"}, name + " code"};
}
ZELINSPlanMessage AlreadyInstalled(const std::string& name) {
    // The renderer gathers these by name into one line, "Already installed as code, not planned:
    // A", in place of the catalog text.
    return ZELINSPlanMessage{"GetSize.Msg_AlreadyInstalled",
                             {name, "code"},
                             name + " code : already installed software\n"};
}
const ZELINSPlanMessage kNothing{"", {}, " ZELInsMediaToc =  Nothing to install\n"};

// A planned GetSize plan: B needs A; C comes by the pair P/C of B.
PlanReport Planned() {
    // The base value that most cases copy and change. Fields not set here keep their defaults,
    // among them the planner, which the JSON test expects to be written as "size".
    PlanReport report;
    report.media = "TOC";
    report.type = "code";
    report.request = {"B"};
    report.plan.status = ZELINS_PLAN_PLANNED;
    report.plan.units = {Unit("A", 3, 100, 40, ZELINS_REASON_PREREQUISITE, "B"),
                         Unit("B", 12, 2000, 1000),
                         Unit("C", 14, 5, 2, ZELINS_REASON_IFREQ_INSTALLED, "B", "P")};
    // sum is 100 + 2000 + 5. total is deliberately another number, so a renderer that printed sum
    // on the Total line would fail.
    report.plan.sum = 2105;
    report.plan.total = 2505;
    // P is on the medium but is not a planned unit, so this list cannot be derived from units.
    report.plan.onMedia = {"A", "B", "C", "P"};
    return report;
}

// Keeps the request, medium and type of Planned but replaces the whole plan with a default one. No
// status is set: the default must render as refused, with exit status 1.
PlanReport Refused(std::vector<ZELINSPlanMessage> messages) {
    PlanReport report = Planned();
    report.plan = ZELINSPlan{};
    report.plan.messages = std::move(messages);
    return report;
}

struct TextCase {
    const char* what;
    PlanReport report;
    std::string out;
    std::string err;
    int status;
};

// GoogleTest finds this function through the argument's type and prints the short name of a
// failing case instead of the bytes of the structure.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.what;
}

// Takes the report by value, so a change stays within one case. change is a plain function
// pointer, which means that only lambdas without captures can be passed.
PlanReport With(PlanReport report, void (*change)(PlanReport&)) {
    change(report);
    return report;
}

// The table for Planned, shared by the cases that change neither units nor sizes. Numbers are
// right-aligned under their headings, and each column is as wide as its widest cell.
const std::string kPlannedRows = "Plan of 3 units of type code:\n"
                                 "  SEQ  MARK  SIZE  MEDIA  NAME  LABEL\n"
                                 "    3  1      100     40  A     Label A\n"
                                 "   12  1     2000   1000  B     Label B\n"
                                 "   14  1        5      2  C     Label C\n";

// Each case checks the text on both streams and the exit status together, since a plan can be
// printed in full and still end with status 1.
class PlanText : public testing::TestWithParam<TextCase> {};

TEST_P(PlanText, RendersTheValue) {
    const TextCase& c = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    zeltoc_cli::RenderPlanText(c.report, out, err);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(zeltoc_cli::PlanExitStatus(c.report), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanText,
    testing::Values(
        TextCase{"planned", Planned(), kPlannedRows + "Total: 2505 bytes\nOn the medium: A B C P\n",
                 "", 0},
        TextCase{"why", With(Planned(), [](PlanReport& r) { r.why = true; }),
                 "Plan of 3 units of type code:\n"
                 "  SEQ  MARK  SIZE  MEDIA  NAME  LABEL\n"
                 "    3  1      100     40  A     Label A\n"
                 "       why: prerequisite of B\n"
                 "   12  1     2000   1000  B     Label B\n"
                 "       why: requested\n"
                 "   14  1        5      2  C     Label C\n"
                 "       why: required by the if-requisite pair P/C of B because P is "
                 "installed\n"
                 "Total: 2505 bytes\nOn the medium: A B C P\n",
                 "", 0},
        TextCase{"kilobytes and a unit without a mark",
                 With(Planned(),
                      [](PlanReport& r) {
                          // Only the total is in kilobytes. The SIZE and MEDIA columns keep the
                          // same numbers as before.
                          r.plan.kilobytes = true;
                          r.plan.total = 3;
                          // Leaves unit A alone, which also brings the heading to the singular "1
                          // unit".
                          r.plan.units.resize(1);
                          // A zero mark must show as blank space that keeps the column width, and
                          // not as a zero byte in the output.
                          r.plan.units[0].mark = '\0';
                          r.plan.onMedia = {"A"};
                      }),
                 "Plan of 1 unit of type code:\n"
                 "  SEQ  MARK  SIZE  MEDIA  NAME  LABEL\n"
                 "    3         100     40  A     Label A\n"
                 "Total: 3 kilobytes on the medium\nOn the medium: A\n",
                 "", 0},
        TextCase{"hot fix: no on-media line",
                 With(Planned(),
                      [](PlanReport& r) {
                          // onMedia still holds A, B, C and P here: it is the planner kind that
                          // suppresses the line, not an empty list.
                          r.plan.planner = ZELINS_PLANNER_HFX;
                          r.plan.units.resize(1);
                          r.plan.total = 100;
                      }),
                 "Plan of 1 unit of type code:\n"
                 "  SEQ  MARK  SIZE  MEDIA  NAME  LABEL\n"
                 "    3  1      100     40  A     Label A\n"
                 "Total: 100 bytes\n",
                 "", 0},
        TextCase{"refused, the messages on standard error",
                 Refused({Said("X code is not found on the media\n"), Said("second\n")}),
                 "Plan refused.\n", "X code is not found on the media\nsecond\n", 1},
        TextCase{"refused in silence", Refused({}), "Plan refused.\n",
                 "The planner refused the request.\n", 1},
        TextCase{"a hot fix not on the medium: the tool's own message",
                 With(Refused({Said("Prerequisite H code is not found\n")}),
                      [](PlanReport& r) {
                          r.plan.planner = ZELINS_PLANNER_HFX;
                          // With this status the message is made from the request and the type, "H
                          // code is not found on the media", and the planner's own message about a
                          // prerequisite is not shown.
                          r.plan.status = ZELINS_PLAN_NOT_ON_MEDIA;
                          r.request = {"H"};
                      }),
                 "Plan refused.\n", "H code is not found on the media\n", 1},
        // GetSizeGA answers its empty plan as a failure; the status says nothing was refused.
        TextCase{"nothing to install, a failure's total",
                 With(Refused({Said(" ZELInsMediaToc =  Nothing to install\n")}),
                      [](PlanReport& r) {
                          r.plan.planner = ZELINS_PLANNER_GA;
                          // The status alone decides: the same kind of report without this line is
                          // a refusal with exit status 1, and with it the exit status is 0.
                          r.plan.status = ZELINS_PLAN_NOTHING;
                      }),
                 "Nothing to install.\n", " ZELInsMediaToc =  Nothing to install\n", 0},
        TextCase{"nothing to install",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.plan.units.clear();
                          r.plan.onMedia.clear();
                          r.plan.total = 0;
                          r.plan.status = ZELINS_PLAN_NOTHING;
                          // Three messages give one line. The bare one and the catalog one for A
                          // are merged, and the raw "Nothing to install" is dropped because
                          // standard output already says it.
                          r.plan.messages = {Bare("A"), AlreadyInstalled("A"), kNothing};
                      }),
                 "Nothing to install.\n", "Already installed as code, not planned: A\n", 0},
        TextCase{"two installed, each said twice, among other messages",
                 With(Refused({AlreadyInstalled("A"), Bare("B"), AlreadyInstalled("B"),
                               AlreadyInstalled("A"), Said("X code is not found on the media\n")}),
                      [](PlanReport&) {}),
                 "Plan refused.\n",
                 "Already installed as code, not planned: A, B\nX code is not found on the media\n",
                 1},
        TextCase{"does not fit",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.installDir = "inst";
                          // After the two flags come the free bytes, the bytes needed, whether the
                          // plan fits, and an error text. The plan itself is still planned, but
                          // 2000 is less than 2505 and the exit status becomes 1.
                          r.space = {true, true, 2000, 2505, false, ""};
                      }),
                 kPlannedRows + "Total: 2505 bytes\nOn the medium: A B C P\n" +
                     "Free space: 2000 bytes on the file system of inst; 2505 bytes needed: the "
                     "plan does not fit\n",
                 "", 1},
        TextCase{"human sizes, the total and the free space",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.human = true;
                          r.installDir = "inst";
                          // 1048575 bytes are 1023.999 KiB, which would round to 1024.0 KiB, so
                          // the next unit is used and the cell reads 1.0 MiB.
                          r.plan.units[1].size = 1048575;
                          r.plan.units[1].mediaSize = 1024;
                          // The shift is done in 64 bits: 5 << 30 is 5368709120, more than a
                          // 32-bit int can hold.
                          r.plan.total = uint64_t{5} << 30;
                          // The largest possible free size stands at the edge of the range and
                          // must come out as 16.0 EiB without overflowing.
                          r.space = {true, true, UINT64_MAX, uint64_t{5} << 30, true, ""};
                      }),
                 "Plan of 3 units of type code:\n"
                 "  SEQ  MARK     SIZE    MEDIA  NAME  LABEL\n"
                 "    3  1       100 B     40 B  A     Label A\n"
                 "   12  1     1.0 MiB  1.0 KiB  B     Label B\n"
                 "   14  1         5 B      2 B  C     Label C\n"
                 "Total: 5.0 GiB\nOn the medium: A B C P\n"
                 "Free space: 16.0 EiB on the file system of inst; 5.0 GiB needed: the plan "
                 "fits\n",
                 "", 0},
        TextCase{"human sizes: kilobytes on the medium, a plan that does not fit",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.human = true;
                          r.installDir = "inst";
                          r.plan.kilobytes = true;
                          // This counts kilobytes, so 1536 is shown as 1.5 MiB, while the unit
                          // sizes beside it are still read as bytes.
                          r.plan.total = 1536;
                          r.plan.units.resize(1);
                          r.plan.onMedia = {"A"};
                          // The space is in bytes even when the total is in kilobytes: 1536 << 10
                          // is 1572864, the same 1.5 MiB. The free 1023 stays below the first step
                          // and has no decimal.
                          r.space = {true, true, 1023, uint64_t{1536} << 10, false, ""};
                      }),
                 "Plan of 1 unit of type code:\n"
                 "  SEQ  MARK   SIZE  MEDIA  NAME  LABEL\n"
                 "    3  1     100 B   40 B  A     Label A\n"
                 "Total: 1.5 MiB on the medium\nOn the medium: A\n"
                 "Free space: 1023 B on the file system of inst; 1.5 MiB needed: the plan does "
                 "not fit\n",
                 "", 1},
        TextCase{"free space unknown",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.installDir = "inst";
                          // The second flag is false: the free space could not be read. The plan
                          // is printed without a free space line, the reason goes to standard
                          // error, and the exit status is 1 although nothing says that the plan is
                          // too big.
                          r.space = {true, false, 0, 0, false, "No such file or directory"};
                      }),
                 kPlannedRows + "Total: 2505 bytes\nOn the medium: A B C P\n",
                 "inst: the free space cannot be read: No such file or directory\n", 1},
        TextCase{"control bytes of names, labels and messages escaped",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.why = true;
                          r.plan.units.resize(1);
                          // Column widths count the escaped text: A\x1b[2J takes eight characters
                          // on the screen, so NAME is padded to eight.
                          r.plan.units[0].name = "A\x1b[2J";
                          // A newline inside a label is escaped as \x0a, since a real one would
                          // break the table row in two.
                          r.plan.units[0].label = "Label\x07\nA";
                          // 0x9b lies above the ASCII range, but some terminals take it as the
                          // start of a control sequence, so it is escaped as well.
                          r.plan.units[0].from = "B\x9b";
                          r.plan.onMedia = {"A\x1b[2J"};
                          r.plan.total = 100;
                          // The newline that ends a message is kept as the end of the line, while
                          // the control bytes inside it are escaped.
                          r.plan.messages = {Said("X\x1b]0;t\x07 is odd\n")};
                      }),
                 "Plan of 1 unit of type code:\n"
                 "  SEQ  MARK  SIZE  MEDIA  NAME      LABEL\n"
                 "    3  1      100     40  A\\x1b[2J  Label\\x07\\x0aA\n"
                 "       why: prerequisite of B\\x9b\n"
                 "Total: 100 bytes\nOn the medium: A\\x1b[2J\n",
                 "X\\x1b]0;t\\x07 is odd\n", 0}),
    [](const testing::TestParamInfo<TextCase>& info) {
        // The names in what hold spaces and punctuation, which GoogleTest does not accept in test
        // names, so the index is used.
        return "Case" + std::to_string(info.index);
    });

// The count is in bytes or, with the flag, in KiB. The cases stand on both sides of the points
// where rounding changes the last digit or the unit.
TEST(PlanHumanSize, RoundsToOneDecimalOfTheLargestUnitBelow1024) {
    struct Case {
        uint64_t count;
        bool kibibytes;
        std::string text;
    };
    // For example, 1048524 / 1024 is 1023.949 and stays 1023.9 KiB, while one byte more gives
    // 1023.9502 and moves to 1.0 MiB. In the last case UINT64_MAX KiB is about 2 to the power 74
    // bytes, so the count cannot be turned into bytes in 64 bits first.
    const Case cases[] = {
        {0, false, "0 B"},
        {1023, false, "1023 B"},
        {1024, false, "1.0 KiB"},
        {1075, false, "1.0 KiB"}, // 1.0498 KiB
        {1076, false, "1.1 KiB"}, // 1.0508 KiB
        {1048524, false, "1023.9 KiB"},
        {1048525, false, "1.0 MiB"}, // 1023.95 KiB rounds to 1024.0: the next unit
        {1048575, false, "1.0 MiB"},
        {1048576, false, "1.0 MiB"},
        {1073741823, false, "1.0 GiB"},
        {uint64_t{1} << 40, false, "1.0 TiB"},
        {uint64_t{3} << 50, false, "3.0 PiB"},
        {UINT64_MAX, false, "16.0 EiB"},
        {0, true, "0 B"},
        {1, true, "1.0 KiB"},
        {1048575, true, "1.0 GiB"},
        {UINT64_MAX, true, "16.0 ZiB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltoc_cli::HumanSize(c.count, c.kibibytes), c.text)
            << c.count << (c.kibibytes ? " KiB" : " B");
    }
}

TEST(PlanReasons, EachKindHasItsSentence) {
    struct Case {
        ZELINSPlanUnit unit;
        std::string text;
    };
    // In the pair P/Q of B, P is the unit's condition, Q its own name and B its from field. The
    // three if-requisite kinds differ only in the words that follow.
    const Case cases[] = {
        {Unit("A", 3, 0, 0), "requested"},
        {Unit("A", 3, 0, 0, ZELINS_REASON_PREREQUISITE, "B"), "prerequisite of B"},
        {Unit("Q", 3, 0, 0, ZELINS_REASON_IFREQ_INSTALLED, "B", "P"),
         "required by the if-requisite pair P/Q of B because P is installed"},
        {Unit("Q", 3, 0, 0, ZELINS_REASON_IFREQ_PLANNED, "B", "P"),
         "required by the if-requisite pair P/Q of B because P is planned"},
        {Unit("Q", 3, 0, 0, ZELINS_REASON_IFREQ_MEDIASIZE, "B", "P"),
         "required by the if-requisite pair P/Q of B (media-size mode examines every pair)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltoc_cli::ReasonText(c.unit), c.text);
    }
}

TEST(PlanJson, RendersTheValue) {
    PlanReport report = Planned();
    report.why = true;
    report.plan.units.resize(1);
    // Unlike the single unit's size of 100, so the test shows that total is copied from the plan
    // and not added up from the units.
    report.plan.total = 500;
    report.plan.onMedia = {"A"};
    report.present = "PRESENT";
    // Both sides are compared as parsed JSON, so spacing and line breaks do not matter, but a
    // missing or additional key does.
    EXPECT_EQ(zeltoc_cli::RenderPlanJson(report), Json::parse(R"({
        "schema": 3, "command": "plan", "planner": "size", "mediaToc": "TOC",
        "present": "PRESENT", "installDir": null, "firstInstallation": false, "type": "code", "mediaSizeMode": false,
        "request": ["B"], "status": "planned",
        "units": [{"name": "A", "label": "Label A", "mark": "1", "seq": 3, "size": 100,
                   "mediaSize": 40, "reason": {"kind": "prerequisite", "of": "B"}}],
        "total": 500, "totalUnit": "bytes", "onMedia": ["A"], "messages": [],
        "space": null})"));

    PlanReport refused = Refused({Said("X code is not found on the media\n")});
    refused.plan.planner = ZELINS_PLANNER_GA;
    refused.installDir = "inst";
    // For a refused plan, total and onMedia are null instead of 0 and an empty list. The message
    // loses its final newline, and space stays null although installDir is set, because no free
    // space was recorded in the report.
    EXPECT_EQ(zeltoc_cli::RenderPlanJson(refused), Json::parse(R"({
        "schema": 3, "command": "plan", "planner": "ga", "mediaToc": "TOC",
        "present": null, "installDir": "inst", "firstInstallation": false, "type": "code", "mediaSizeMode": false,
        "request": ["B"], "status": "refused", "units": [], "total": null,
        "totalUnit": "bytes", "onMedia": null,
        "messages": ["X code is not found on the media"], "space": null})"));
}

TEST(DotQuoted, EscapesWhatDotWouldReadOtherwise) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // The raw strings show the exact characters: Q"x gains a backslash before the quote. A
    // backslash must be doubled, because DOT would read \N in a label as the node's name, and one
    // at the end would swallow the closing quote. Angle brackets, arrows and semicolons need
    // nothing more than the quotes.
    const Case cases[] = {
        {"", R"("")"},
        {"GEOM.1", R"("GEOM.1")"},
        {R"(Q"x)", R"("Q\"x")"},
        {R"(a\b)", R"("a\\b")"},
        {R"(ends\)", R"("ends\\")"},
        {R"(\N \")", R"("\\N \\\"")"},
        {"two\nlines", R"("two\nlines")"},
        {"<&> -> ;{}", R"("<&> -> ;{}")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltoc_cli::DotQuoted(c.text), c.quoted) << c.text;
    }
}

// A plan with every kind of reason.
PlanReport EveryReason() {
    // Adds the two kinds of reason that Planned lacks and a second requested unit. The totals are
    // left as they were, since the graph does not show them.
    PlanReport report = Planned();
    report.plan.units.push_back(Unit("D", 15, 1, 1, ZELINS_REASON_IFREQ_PLANNED, "C", "A"));
    report.plan.units.push_back(Unit("E", 16, 1, 1, ZELINS_REASON_IFREQ_MEDIASIZE, "B", "Q"));
    report.plan.units.push_back(Unit("F", 17, 1, 1));
    return report;
}

// Returns the graph and, if asked, replaces err with what went to the error stream. With a null
// err those messages are dropped, so tests that care about them must pass it.
std::string Dot(const PlanReport& report, std::string* err = nullptr) {
    std::ostringstream out;
    std::ostringstream errors;
    zeltoc_cli::RenderPlanDot(report, out, errors);
    if (err != nullptr) {
        *err = errors.str();
    }
    return out.str();
}

TEST(PlanDot, DrawsWhyEachUnitIsPlanned) {
    std::string err;
    // An edge runs from the unit that needs to the one needed: solid for a prerequisite, dashed
    // and labelled with the condition for an if-requisite. Requested units have no edge of their
    // own and stand in the cluster instead.
    EXPECT_EQ(Dot(EveryReason(), &err),
              "digraph plan {\n"
              "  node [shape=box];\n"
              "  subgraph cluster_requested {\n"
              "    label=\"requested\";\n"
              "    \"B\";\n"
              "    \"F\";\n"
              "  }\n"
              "  \"A\";\n"
              "  \"C\";\n"
              "  \"D\";\n"
              "  \"E\";\n"
              "  \"B\" -> \"A\";\n"
              "  \"B\" -> \"C\" [style=dashed, label=\"if P is installed\"];\n"
              "  \"C\" -> \"D\" [style=dashed, label=\"if A is planned\"];\n"
              "  \"B\" -> \"E\" [style=dashed, label=\"if Q (media-size mode: every pair)\"];\n"
              "}\n");
    EXPECT_EQ(err, "");
}

TEST(PlanDot, RefusedOrNothingGivesAnEmptyGraphAndTheMessages) {
    // Still a valid graph, so a program that reads standard output as DOT gets something to parse
    // even when there is no plan.
    const std::string empty = "digraph plan {\n}\n";
    std::string err;
    const PlanReport refused = Refused({Said("X code is not found on the media\n")});
    EXPECT_EQ(Dot(refused, &err), empty);
    EXPECT_EQ(err, "X code is not found on the media\n");
    EXPECT_EQ(zeltoc_cli::PlanExitStatus(refused), 1);

    PlanReport nothing = Planned();
    nothing.plan.units.clear();
    nothing.plan.total = 0;
    nothing.plan.status = ZELINS_PLAN_NOTHING;
    // The same messages as in the text case, but "Nothing to install." moves to standard error
    // here, because standard output may hold only the graph.
    nothing.plan.messages = {Bare("A"), AlreadyInstalled("A"), kNothing};
    EXPECT_EQ(Dot(nothing, &err), empty);
    EXPECT_EQ(err, "Already installed as code, not planned: A\nNothing to install.\n");
    EXPECT_EQ(zeltoc_cli::PlanExitStatus(nothing), 0);
}

TEST(PlanDot, TellsOnlyAPlanThatDoesNotFit) {
    PlanReport report = Planned();
    // B is no longer a unit, yet the edge from B to A is still expected. DOT creates a node for a
    // name it meets first in an edge.
    report.plan.units.resize(1);
    report.installDir = "inst";
    const std::string graph =
        "digraph plan {\n  node [shape=box];\n  \"A\";\n  \"B\" -> \"A\";\n}\n";
    std::string err;
    // Free space that suffices is not mentioned. The text renderer would print a line for it.
    report.space = {true, true, 3000, 2505, true, ""};
    EXPECT_EQ(Dot(report, &err), graph);
    EXPECT_EQ(err, "");
    report.space = {true, true, 2000, 2505, false, ""};
    EXPECT_EQ(Dot(report, &err), graph);
    // The sentence is the text renderer's, but on standard error, so that the graph is the same
    // whether or not the plan fits.
    EXPECT_EQ(err, "Free space: 2000 bytes on the file system of inst; 2505 bytes needed: the "
                   "plan does not fit\n");
    EXPECT_EQ(zeltoc_cli::PlanExitStatus(report), 1);
}

// The texts of an SVG document's text elements, as a reader sees them.
std::multiset<std::string> SvgTexts(const std::string& svg) {
    // A multiset, because the same text can be drawn more than once and the test counts how often.
    std::multiset<std::string> texts;
    // The text may hold no "<", which SVG writes as an entity, so a match cannot run past the end
    // of its own element.
    const std::regex element("<text[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
         it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[1];
        // The ampersand must be decoded last: &amp;lt; stands for the text &lt;, and decoding
        // &amp; first would let a later pass turn it into "<".
        for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                        {"&lt;", "<"},
                                        {"&gt;", ">"},
                                        {"&#45;", "-"},
                                        {"&#39;", "'"},
                                        {"&amp;", "&"}}) {
            // The search goes on behind the character just put in, so &amp;amp; becomes &amp; and
            // is not decoded a second time.
            for (std::size_t at = text.find(entity); at != std::string::npos;
                 at = text.find(entity, at + c.size())) {
                text.replace(at, entity.size(), c);
            }
        }
        texts.insert(text);
    }
    return texts;
}

TEST(PlanDot, GraphvizDrawsEveryUnitUnderItsName) {
    if (std::string(ZELTOC_DOT).empty()) {
        GTEST_SKIP() << "Graphviz dot is not installed (Debian graphviz)";
    }
    // Names that DOT would misread unescaped, and names of the graph's own parts.
    PlanReport report = EveryReason();
    // Each rename of a unit must be repeated in the from fields that point to it. An old name left
    // in one would make dot draw an additional node, and the count of texts at the end would fail.
    report.plan.units[0].name = R"(Q"x)";
    report.plan.units[0].from = R"(a\b)";
    report.plan.units[1].name = R"(a\b)";
    report.plan.units[2].from = R"(a\b)";
    report.plan.units[2].name = R"(\N<&>)";
    report.plan.units[3].from = R"(\N<&>)";
    // These two names equal the cluster's label and the cluster's own identifier, so the test
    // shows that a unit's node is not mixed up with either.
    report.plan.units[3].name = "requested";
    report.plan.units[4].from = R"(a\b)";
    report.plan.units[4].name = "cluster_requested";
    report.plan.units[4].condition = R"(P"\)";
    const std::string path = testing::TempDir() + "plan_render_test.dot";
    // The temporary stream closes at the end of the statement, so the file is complete before dot
    // is started.
    std::ofstream(path) << Dot(report);
    const cli_test::Outcome svg = cli_test::Run(ZELTOC_DOT, {"-Tsvg", path}, {}, "/");
    std::remove(path.c_str());
    ASSERT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(svg.err, "");
    const std::multiset<std::string> texts = SvgTexts(svg.out);
    for (const ZELINSPlanUnit& unit : report.plan.units) {
        // Names are compared after decoding, so each must appear exactly as the report holds it,
        // with no escape left over or taken as markup.
        EXPECT_EQ(texts.count(unit.name), unit.name == "requested" ? 2u : 1u)
            << unit.name << " in\n"
            << svg.out;
    }
    // Ten texts are expected in all: six unit names, the cluster's label and the labels of the
    // three dashed edges. The solid edge to the prerequisite has none.
    EXPECT_EQ(texts.count("requested"), 2u); // the box and the unit of that name
    EXPECT_EQ(texts.count("if P is installed"), 1u);
    // The quote and the backslash in the condition come through unchanged, which shows that edge
    // labels are escaped like node names.
    EXPECT_EQ(texts.count(R"(if P"\ (media-size mode: every pair))"), 1u);
    // No unit drawn twice: one node for each name.
    EXPECT_EQ(texts.size(), report.plan.units.size() + 4) << svg.out;
}

} // namespace
