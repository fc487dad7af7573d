// zeltoc plan's renderer on plan values: text, JSON and exit status, without the planner.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan_render.h"

namespace {

using zeltoc_cli::Json;
using zeltoc_cli::PlanReport;

// Builds one unit with the values that matter to rendering. The label is derived from the name
// ("A" gives "Label A") and the mark is '1' unless a case changes it. The defaults describe a unit
// the user asked for, so from and condition are needed just for the other reasons.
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

// Key and arguments are the same for each message; the text alone varies, and it is what the
// expected output quotes. The texts carry their own final newline.
ZELINSPlanMessage Said(const std::string& text) {
    return ZELINSPlanMessage{"GetSize.Msg_ProductNotfound", {"X", "code"}, text};
}

// A planned GetSize plan: B needs A; C comes by the pair P/C of B.
PlanReport Planned() {
    // The base value that the cases alter. The sequence numbers have one and two digits and the
    // sizes one to four, so the right alignment of the columns shows in the expected rows.
    PlanReport report;
    report.media = "TOC";
    report.type = "code";
    report.request = {"B"};
    report.plan.status = ZELINS_PLAN_PLANNED;
    report.plan.units = {Unit("A", 3, 100, 40, ZELINS_REASON_PREREQUISITE, "B"),
                         Unit("B", 12, 2000, 1000),
                         Unit("C", 14, 5, 2, ZELINS_REASON_IFREQ_INSTALLED, "B", "P")};
    // The sum is that of the three sizes, 100 + 2000 + 5. The total differs from it on purpose of
    // the check: the expected "Total: 2505 bytes" would not match a renderer that printed the sum.
    report.plan.sum = 2105;
    report.plan.total = 2505;
    // P is listed though no unit is called P, so the "On the medium" line has to come from this
    // list and not from the units.
    report.plan.onMedia = {"A", "B", "C", "P"};
    return report;
}

// Keeps the media, type and request of Planned but replaces the whole plan by a default one. No
// status is set here: the cases expect "Plan refused.", so they rely on refusal being the default
// status of ZELINSPlan.
PlanReport Refused(std::vector<ZELINSPlanMessage> messages) {
    PlanReport report = Planned();
    report.plan = ZELINSPlan{};
    report.plan.messages = std::move(messages);
    return report;
}

// One row of the table: a report, the exact text expected on each stream, and the exit status. The
// member what names the case in failure output and takes no part in the comparison.
struct TextCase {
    const char* what;
    PlanReport report;
    std::string out;
    std::string err;
    int status;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it a failing case would be shown as a dump of bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.what;
}

// Takes the report by value, so a change made for one case cannot reach another. The plain
// function pointer accepts lambdas without captures.
PlanReport With(PlanReport report, void (*change)(PlanReport&)) {
    change(report);
    return report;
}

// Shared by the cases that keep all three units and do not ask for reasons. A change of column
// width has to be made here and also in the cases that spell out their own rows.
const std::string kPlannedRows = "Plan of 3 units of type code:\n"
                                 "  SEQ  MARK  SIZE  MEDIA  NAME  LABEL\n"
                                 "    3  1      100     40  A     Label A\n"
                                 "   12  1     2000   1000  B     Label B\n"
                                 "   14  1        5      2  C     Label C\n";

class PlanText : public testing::TestWithParam<TextCase> {};

// The two streams are captured apart, so a message sent to the wrong one fails even if its text is
// right. The exit status is computed from the report alone, independently of the rendering.
TEST_P(PlanText, RendersTheValue) {
    const TextCase& c = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    zeltoc_cli::RenderPlanText(c.report, out, err);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(zeltoc_cli::PlanExitStatus(c.report), c.status);
}

// Status 0 goes with a plan that can be carried out and with nothing to install. Status 1 goes
// with a refusal, a plan that does not fit, and free space that cannot be read.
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
                          // The flag changes the wording of the total line; the SIZE and MEDIA
                          // columns still show 100 and 40.
                          r.plan.kilobytes = true;
                          r.plan.total = 3;
                          // Keeps A alone, which also brings out the singular "1 unit" in the
                          // heading.
                          r.plan.units.resize(1);
                          // A null mark must leave a blank of the same width, not put a zero byte
                          // into the output.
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
                          // onMedia still holds its four names here, so it is the planner kind,
                          // not an empty list, that suppresses the line.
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
        TextCase{"the tool's own message",
                 With(Refused({}), [](PlanReport& r) { r.toolMessage = "H code is gone\n"; }),
                 "Plan refused.\n", "H code is gone\n", 1},
        TextCase{"nothing to install",
                 With(Planned(),
                      [](PlanReport& r) {
                          // An empty plan with this status is a success: its message goes to
                          // standard error, yet no table or total is printed and the status is 0.
                          r.plan.units.clear();
                          r.plan.onMedia.clear();
                          r.plan.total = 0;
                          r.plan.status = ZELINS_PLAN_NOTHING;
                          r.plan.messages = {Said(" ZELInsMediaToc =  Nothing to install\n")};
                      }),
                 "Nothing to install.\n", " ZELInsMediaToc =  Nothing to install\n", 0},
        TextCase{"does not fit",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.installDir = "inst";
                          // 2000 bytes are free and 2505 are needed. The plan's own status stays
                          // planned; the shortage alone turns the exit status into 1.
                          r.space = {true, true, 2000, 2505, false, ""};
                      }),
                 kPlannedRows + "Total: 2505 bytes\nOn the medium: A B C P\n" +
                     "Free space: 2000 bytes on the file system of inst; 2505 bytes needed: the "
                     "plan does not fit\n",
                 "", 1},
        TextCase{"free space unknown",
                 With(Planned(),
                      [](PlanReport& r) {
                          r.installDir = "inst";
                          // The second flag is now false and the last member holds the system's
                          // error text. The plan is still printed in full, but the free-space line
                          // gives way to a message on standard error.
                          r.space = {true, false, 0, 0, false, "No such file or directory"};
                      }),
                 kPlannedRows + "Total: 2505 bytes\nOn the medium: A B C P\n",
                 "inst: the free space cannot be read: No such file or directory\n", 1}),
    [](const testing::TestParamInfo<TextCase>& info) {
        // GoogleTest accepts no spaces or punctuation in parameter names, so the index serves in
        // place of what.
        return "Case" + std::to_string(info.index);
    });

TEST(PlanReasons, EachKindHasItsSentence) {
    struct Case {
        ZELINSPlanUnit unit;
        std::string text;
    };
    // In the pair form the condition comes first and the unit second: condition P and unit Q
    // required by B give "P/Q of B". The media-size reason names the pair too but claims nothing
    // about P being installed or planned.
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

// Both sides are compared as JSON values, so the spacing of the expected text does not matter. The
// first report checks a plan with a reason, the second how missing values appear.
TEST(PlanJson, RendersTheValue) {
    PlanReport report = Planned();
    report.why = true;
    report.plan.units.resize(1);
    report.plan.total = 500;
    report.plan.onMedia = {"A"};
    report.present = "PRESENT";
    EXPECT_EQ(zeltoc_cli::RenderPlanJson(report), Json::parse(R"({
        "schema": 2, "command": "plan", "planner": "size", "media": "TOC",
        "present": "PRESENT", "installDir": null, "type": "code", "mediaSizeMode": false,
        "request": ["B"], "status": "planned",
        "units": [{"name": "A", "label": "Label A", "mark": "1", "seq": 3, "size": 100,
                   "mediaSize": 40, "reason": {"kind": "prerequisite", "of": "B"}}],
        "total": 500, "totalUnit": "bytes", "onMedia": ["A"], "messages": [],
        "space": null})"));

    // A refused plan has null for total and onMedia, where 0 or an empty array would read as a
    // result. The message loses its final newline in JSON, unlike in the text form.
    PlanReport refused = Refused({Said("X code is not found on the media\n")});
    refused.plan.planner = ZELINS_PLANNER_GA;
    refused.installDir = "inst";
    EXPECT_EQ(zeltoc_cli::RenderPlanJson(refused), Json::parse(R"({
        "schema": 2, "command": "plan", "planner": "ga", "media": "TOC",
        "present": null, "installDir": "inst", "type": "code", "mediaSizeMode": false,
        "request": ["B"], "status": "refused", "units": [], "total": null,
        "totalUnit": "bytes", "onMedia": null,
        "messages": ["X code is not found on the media"], "space": null})"));
}

} // namespace
