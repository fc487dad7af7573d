// Runs every planner scenario file under tests/scenarios/planner/ (*.t), one test each.
//
// A scenario is one small text file: the medium, the inventory, the request, and the
// expected plan with its messages. Lines starting with '#' are comments and blank lines
// are ignored everywhere. Sections, in any order:
//
//   [medium]      media TOC lines as they stand in a file (mark:seq:media size:TOC line)
//   [inventory]   optional: PRESENT lines; without this section no inventory is passed
//   [request]     one setting a line:
//                   planner size|ga|spk|hfx    GetSize (default), GetSizeGA, GetSizeSPK,
//                                              GetSizeHFX
//                   type code|kex2|documentation|samples       (default code)
//                   names A B A                the request in order; may be empty
//                                              (spk and hfx: one name)
//                   media-size 0|1             GetSize's mediaSizeFlag (default 0)
//                   marks yes|no               whether tabMedia is passed (default yes)
//                   on-media yes|no            GetSize: whether nbOnMedia and tabOnMedia
//                                              are passed (default no)
//                   message "text"             the caller's message string before a
//                                              ga, spk or hfx call (default empty)
//   [expect]      what the call did, one item a line:
//                   result N                   the result; -1 for all bits set
//                   count N|untouched          *nbToInstall, or untouched when the call
//                                              left it as it was
//                   planned A:1 B:1|untouched  tabName in order, each name with its
//                                              medium mark (\0 for a NUL mark; the name
//                                              alone with marks no)
//                   on-media A B|none|untouched   with on-media yes: the on-media names,
//                                              none when the count was set to 0
//                   why A=requested B=prerequisite:A H=ifreq-installed:A:G|none
//                                              ZELExplainPlan's reasons (name=kind, then
//                                              :from and :condition when the kind has
//                                              them); kinds requested, prerequisite,
//                                              ifreq-installed, ifreq-planned,
//                                              ifreq-mediasize
//                 size and ga and spk state result, count, planned and why (size with
//                 on-media yes also on-media); hfx states result only.
//   [message]     the exact message text, as quoted strings ("..." with the escapes \n,
//                 \t, \" and \\), one or more a line; the text is their concatenation.
//                 GetSize: the information message (reset before the call); the others:
//                 the caller's message string after the call. No section: empty.
//
// Every scenario also checks that ZELExplainPlan answers the planner's result with the
// planner's messages and one reason for each planned unit, in the planner's order, and
// that the plan value of GetPlan holds what the planner handed back: its result, its
// names and marks in order, its on-media list, its messages and the same reasons.
// A failing scenario prints its actual [expect] and [message] sections, ready to paste.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "planner_support.h"
#include "zeltoc/plan.h"
#include "zeltoc/plan_reason.h"

namespace {

using plantest::kFailed;
using plantest::kUntouched;

struct Scenario {
    std::vector<std::string> medium;
    std::optional<std::vector<std::string>> inventory;
    std::string planner = "size";
    ZELINSType type = ZELINS_code;
    std::vector<std::string> names;
    int mediaSize = 0;
    bool marks = true;
    bool onMedia = false;
    std::string messageBefore;
    std::map<std::string, std::string> expect;
    std::string message;
    std::vector<std::string> errors;
};

std::string Trim(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return std::string();
    }
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

// The quoted strings of a line, unescaped and concatenated; false on a malformed line.
bool Unquote(const std::string& line, std::string& out) {
    std::size_t i = 0;
    bool any = false;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        if (i == line.size()) {
            return any;
        }
        if (line[i] != '"') {
            return false;
        }
        ++i;
        while (i < line.size() && line[i] != '"') {
            char c = line[i++];
            if (c == '\\') {
                if (i == line.size()) {
                    return false;
                }
                const char e = line[i++];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
            }
            out += c;
        }
        if (i == line.size()) {
            return false;
        }
        ++i;
        any = true;
    }
}

std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The text as quoted strings, one line of text a line.
std::string QuotedLines(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        end = end == std::string::npos ? text.size() : end + 1;
        out += Quote(text.substr(from, end - from)) + "\n";
        from = end;
    }
    return out;
}

bool ParseType(const std::string& word, ZELINSType& type) {
    static const std::map<std::string, ZELINSType> kTypes = {
        {"code", ZELINS_code},
        {"kex2", ZELINS_kex2},
        {"documentation", ZELINS_documentation},
        {"samples", ZELINS_samples}};
    const auto found = kTypes.find(word);
    if (found == kTypes.end()) {
        return false;
    }
    type = found->second;
    return true;
}

void ParseRequest(const std::string& line, Scenario& s, int lineNumber) {
    const std::string trimmed = Trim(line);
    const std::size_t space = trimmed.find_first_of(" \t");
    const std::string key = trimmed.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : Trim(trimmed.substr(space));
    const auto error = [&](const std::string& what) {
        s.errors.push_back("line " + std::to_string(lineNumber) + ": " + what);
    };
    if (key == "planner") {
        if (rest != "size" && rest != "ga" && rest != "spk" && rest != "hfx") {
            error("unknown planner " + rest);
        }
        s.planner = rest;
    } else if (key == "type") {
        if (!ParseType(rest, s.type)) {
            error("unknown type " + rest);
        }
    } else if (key == "names") {
        s.names = Words(rest);
    } else if (key == "media-size") {
        s.mediaSize = rest == "1" ? 1 : 0;
    } else if (key == "marks") {
        s.marks = rest != "no";
    } else if (key == "on-media") {
        s.onMedia = rest == "yes";
    } else if (key == "message") {
        if (!Unquote(rest, s.messageBefore)) {
            error("bad quoted message");
        }
    } else {
        error("unknown request setting " + key);
    }
}

Scenario ParseScenario(const std::string& path) {
    Scenario s;
    std::ifstream in(path);
    if (!in) {
        s.errors.push_back("cannot read " + path);
        return s;
    }
    std::string section;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            section = trimmed.substr(1, trimmed.size() - 2);
            if (section == "inventory" && !s.inventory) {
                s.inventory.emplace();
            }
            continue;
        }
        if (section == "medium") {
            s.medium.push_back(line);
        } else if (section == "inventory") {
            s.inventory->push_back(line);
        } else if (section == "request") {
            ParseRequest(line, s, lineNumber);
        } else if (section == "expect") {
            const std::vector<std::string> words = Words(trimmed);
            s.expect[words[0]] = Joined(std::vector<std::string>(words.begin() + 1, words.end()));
        } else if (section == "message") {
            if (!Unquote(trimmed, s.message)) {
                s.errors.push_back("line " + std::to_string(lineNumber) + ": bad quoted text");
            }
        } else {
            s.errors.push_back("line " + std::to_string(lineNumber) + ": outside a section");
        }
    }
    return s;
}

std::string ResultText(uint64_t result) {
    return result == kFailed ? std::string("-1") : std::to_string(result);
}

std::string KindText(int kind) {
    switch (kind) {
    case ZELINS_REASON_REQUESTED:
        return "requested";
    case ZELINS_REASON_PREREQUISITE:
        return "prerequisite";
    case ZELINS_REASON_IFREQ_INSTALLED:
        return "ifreq-installed";
    case ZELINS_REASON_IFREQ_PLANNED:
        return "ifreq-planned";
    case ZELINS_REASON_IFREQ_MEDIASIZE:
        return "ifreq-mediasize";
    default:
        return "kind" + std::to_string(kind);
    }
}

struct Explanation {
    uint64_t result = 0;
    std::vector<std::string> names;
    std::string why;
    std::string message;
};

Explanation Explain(ZELINSMediaToc& media, ZELINSPlanner planner, const plantest::Names& names,
                    const Scenario& s, ZELINSInstToc* inst) {
    Explanation e;
    uint64_t n = kUntouched;
    ZELINSPlanReason* reasons = nullptr;
    ZELUnicodeString message(s.planner == "size" ? std::string() : s.messageBefore);
    e.result = ZELExplainPlan(&media, planner, names.Data(), names.Size(), s.type, s.mediaSize,
                              s.onMedia ? 1 : 0, inst, &n, &reasons, &message);
    std::unique_ptr<ZELINSPlanReason[]> owned(reasons);
    std::vector<std::string> items;
    for (uint64_t i = 0; i < n && reasons; ++i) {
        const ZELINSPlanReason& r = reasons[i];
        std::string item = std::string(r.name) + "=" + KindText(r.kind);
        if (r.kind != ZELINS_REASON_REQUESTED) {
            item += ":" + std::string(r.from);
        }
        if (r.kind >= ZELINS_REASON_IFREQ_INSTALLED) {
            item += ":" + std::string(r.condition);
        }
        items.push_back(item);
        e.names.push_back(r.name);
    }
    e.why = items.empty() ? "none" : Joined(items);
    e.message = message.ConvertToChar();
    return e;
}

ZELINSPlanner PlannerOf(const std::string& text) {
    return text == "ga"    ? ZELINS_PLANNER_GA
           : text == "spk" ? ZELINS_PLANNER_SPK
           : text == "hfx" ? ZELINS_PLANNER_HFX
                           : ZELINS_PLANNER_SIZE;
}

// What the planner handed back, read from GetPlan's value in the form RunScenario gives
// the planner's own outputs.
struct FromValue {
    std::string result;
    std::vector<std::string> planned;
    std::vector<std::string> onMedia;
    std::string message;
    std::string why;
};

FromValue ReadValue(ZELINSMediaToc& media, const Scenario& s, ZELINSInstToc* inst) {
    ZELINSPlanRequest request;
    request.planner = PlannerOf(s.planner);
    request.names = s.names;
    request.type = s.type;
    request.mediaSizeFlag = s.mediaSize;
    request.onMedia = s.onMedia;
    request.inst = inst;
    const ZELINSPlan plan = media.GetPlan(request).value();
    EXPECT_EQ(plan.planner, request.planner);
    FromValue v;
    v.result = ResultText(plan.total);
    std::vector<std::string> why;
    for (const ZELINSPlanUnit& unit : plan.units) {
        v.planned.push_back(s.marks ? unit.name + ":" + plantest::MarkText(unit.mark) : unit.name);
        std::string item = unit.name + "=" + KindText(unit.reason);
        if (unit.reason != ZELINS_REASON_REQUESTED) {
            item += ":" + unit.from;
        }
        if (unit.reason >= ZELINS_REASON_IFREQ_INSTALLED) {
            item += ":" + unit.condition;
        }
        why.push_back(item);
    }
    v.why = why.empty() ? "none" : Joined(why);
    v.onMedia = plan.onMedia;
    v.message = plan.replacesMessage || s.planner == "size" ? plan.MessageText()
                                                            : s.messageBefore + plan.MessageText();
    return v;
}

// The value against the planner's outputs: the same call, described twice.
void ExpectValueAgrees(const FromValue& v, const std::map<std::string, std::string>& actual,
                       const std::string& message, const std::vector<std::string>& onMedia,
                       const std::string& planner) {
    EXPECT_EQ(v.result, actual.at("result")) << "the value's total";
    EXPECT_EQ(v.message, message) << "the value's messages";
    if (planner == "hfx") {
        return;
    }
    const std::string planned = actual.at("planned");
    EXPECT_EQ(Joined(v.planned), planned == "untouched" || planned == "none" ? "" : planned)
        << "the value's units";
    EXPECT_EQ(v.why, actual.at("why")) << "the value's reasons";
    EXPECT_EQ(v.onMedia, onMedia) << "the value's on-media list";
}

struct Actual {
    std::map<std::string, std::string> expect;
    std::vector<std::string> order;
    std::string message;
    std::vector<std::string> plannedNames;
    bool planned = false;
};

void Put(Actual& a, const std::string& key, const std::string& value) {
    a.expect[key] = value;
    a.order.push_back(key);
}

Actual RunScenario(const Scenario& s, plantest::Setup& setup) {
    Actual a;
    ZELINSMediaToc& media = setup.Media();
    ZELINSInstToc* inst = setup.Inst();
    const plantest::Names names(s.names);
    const std::string first = s.names.empty() ? std::string() : s.names.front();

    if (s.planner == "hfx") {
        ZELUnicodeString message(s.messageBefore);
        Put(a, "result", ResultText(media.GetSizeHFX(first.c_str(), s.type, message)));
        a.message = message.ConvertToChar();
        ExpectValueAgrees(ReadValue(media, s, inst), a.expect, a.message, {}, s.planner);
        return a;
    }

    plantest::Outputs out;
    uint64_t result = 0;
    ZELINSPlanner planner = ZELINS_PLANNER_SIZE;
    if (s.planner == "size") {
        ZELINSToc::sResetInfoMsg();
        result = media.GetSize(names.Data(), names.Size(), s.type, s.mediaSize, &out.nbToInstall,
                               out.tabName, inst, s.marks ? &out.tabMedia : nullptr,
                               s.onMedia ? &out.nbOnMedia : nullptr,
                               s.onMedia ? &out.tabOnMedia : nullptr);
        a.message = ZELINSToc::sGetInfoMsg().ConvertToChar();
        ZELINSToc::sClearInfoMsg();
    } else {
        ZELUnicodeString message(s.messageBefore);
        if (s.planner == "ga") {
            planner = ZELINS_PLANNER_GA;
            result = media.GetSizeGA(names.Data(), names.Size(), s.type, &out.nbToInstall,
                                     out.tabName, message, inst, s.marks ? &out.tabMedia : nullptr);
        } else {
            planner = ZELINS_PLANNER_SPK;
            result = media.GetSizeSPK(first.c_str(), s.type, &out.nbToInstall, out.tabName, message,
                                      inst, s.marks ? &out.tabMedia : nullptr);
        }
        a.message = message.ConvertToChar();
    }

    const plantest::Outcome o = plantest::Capture(result, out, s.marks, a.message);
    Put(a, "result", ResultText(result));
    Put(a, "count", o.count ? std::to_string(*o.count) : "untouched");
    Put(a, "planned", o.planned ? (o.planned->empty() ? "none" : Joined(*o.planned)) : "untouched");
    std::vector<std::string> onMediaNames;
    if (o.onMedia) {
        onMediaNames = *o.onMedia;
    }
    if (s.planner == "size" && s.onMedia) {
        std::string onMedia = "untouched";
        if (o.onMediaCount) {
            onMedia = *o.onMediaCount == 0 ? "none" : o.onMedia ? Joined(*o.onMedia) : "?";
        }
        Put(a, "on-media", onMedia);
    }
    if (o.planned) {
        a.planned = true;
        for (uint64_t i = 0; i < *o.count; ++i) {
            a.plannedNames.push_back(out.tabName[i]);
        }
    }

    const Explanation e = Explain(media, planner, names, s, inst);
    Put(a, "why", e.why);
    EXPECT_EQ(ResultText(e.result), ResultText(result)) << "ZELExplainPlan's result";
    EXPECT_EQ(e.message, a.message) << "ZELExplainPlan's messages";
    EXPECT_EQ(e.names, a.plannedNames) << "ZELExplainPlan's units";
    ExpectValueAgrees(ReadValue(media, s, inst), a.expect, a.message, onMediaNames, s.planner);
    return a;
}

std::string Pasteable(const Actual& a) {
    std::string text = "[expect]\n";
    for (const std::string& key : a.order) {
        text += key + " " + a.expect.at(key) + "\n";
    }
    if (!a.message.empty()) {
        text += "[message]\n" + QuotedLines(a.message);
    }
    return text;
}

std::vector<std::string> ScenarioFiles() {
    std::vector<std::string> files;
    const std::filesystem::path dir = std::filesystem::path(ZEL_SCENARIOS_DIR) / "planner";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".t") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class PlannerScenario : public testing::TestWithParam<std::string> {};

TEST_P(PlannerScenario, MatchesItsExpectedPlan) {
    const Scenario s = ParseScenario(GetParam());
    ASSERT_TRUE(s.errors.empty()) << GetParam() << ": " << Joined(s.errors);
    plantest::Setup setup(s.medium, s.inventory);
    ASSERT_TRUE(setup.Loaded()) << GetParam() << ": " << setup.Error();

    const Actual a = RunScenario(s, setup);
    bool same = a.message == s.message && a.expect.size() == s.expect.size();
    for (const auto& [key, value] : a.expect) {
        const auto found = s.expect.find(key);
        same = same && found != s.expect.end() && found->second == value;
    }
    EXPECT_TRUE(same) << GetParam() << " differs; actual:\n" << Pasteable(a);
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, PlannerScenario, testing::ValuesIn(ScenarioFiles()), TestName);

TEST(PlannerScenarios, TheFolderHoldsScenarios) {
    EXPECT_GE(ScenarioFiles().size(), 30u);
}

} // namespace
