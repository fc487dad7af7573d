// The planners on a fuzzed medium and inventory: GetSize in both size modes, with and
// without the on-media list; GetSizeGA; GetSizeSPK and GetSizeHFX on each requested name;
// the plan value (GetPlan) and ZELExplainPlan beside each; and the removal sizes. The input
// has the form of the planner scenarios of the tests:
//   [medium]     the medium's TOC file, as it stands
//   [inventory]  the PRESENT file; without it no inventory is passed (nor when it does
//                not load)
//   [request]    "type T" (code, kex2, documentation, samples or a digit 0 to 5; default
//                code) and "names A B ..." (default: every name of the medium)
// The plan value and the explanation agree with their planner. A plan that succeeds holds
// what a plan is: units of the medium, each once, none installed, in sequence-number order
// with their marks, the request and its closure over prerequisites and if-requisites, and
// a total that is the sum of the units' sizes as the planner counts them, never a wrapped
// one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "toc/fields.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan.h"
#include "zeltoc/plan_reason.h"

namespace {

constexpr uint64_t kFailed = ~uint64_t{0};
// Requests taken from the medium, and names planned on their own, stay small so that an
// input runs in well under a millisecond.
constexpr std::size_t kMaxDefaultNames = 64;
constexpr std::size_t kMaxSingleNames = 8;

using zel::NameOf;
using zelfuzz::Fail;

struct Request {
    ZELINSType type = ZELINS_code;
    std::vector<std::string> names;
    // The names as a caller hands them, one 48-character field each.
    std::unique_ptr<_TabcharNameLength[]> fields;
};

// What one planner call handed back.
struct Outcome {
    uint64_t result = 0;
    uint64_t count = 0;
    std::vector<std::string> names;
    std::string marks;
    std::vector<std::string> onMedia;
    std::string message;
};

bool ParseType(const std::string& word, ZELINSType& type) {
    static const char* const kNames[] = {"code",     "kex2",     "documentation",
                                         "unknownM", "unknownQ", "samples"};
    for (int t = 0; t < 6; ++t) {
        if (word == kNames[t] || word == std::to_string(t)) {
            type = static_cast<ZELINSType>(t);
            return true;
        }
    }
    return false;
}

// The first entry in file order with that name and type, as the planners look units up.
int FirstEntry(const ZELINSMediaToc& media, const std::string& name, ZELINSType type) {
    for (int i = 0; i < media.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = media.GetEntry(i);
        if (entry->GetType() == type && NameOf(entry->GetName()) == name) {
            return i;
        }
    }
    return -1;
}

// The first entry in file order with that name, any type.
int FirstEntryAnyType(const ZELINSMediaToc& media, const std::string& name) {
    for (int i = 0; i < media.GetNbToc(); ++i) {
        if (NameOf(media.GetEntry(i)->GetName()) == name) {
            return i;
        }
    }
    return -1;
}

// The entry that carries a sequence number, as the medium's lookup by number finds it: at
// index seq - 3 when that entry carries it (where a medium numbered from 3 by one a line
// keeps every number), else the first in file order.
int EntryWithSeq(const ZELINSMediaToc& media, int seq) {
    if (seq >= 3 && media.GetPrefix(seq - 3) && media.GetPrefix(seq - 3)->seq == seq) {
        return seq - 3;
    }
    for (int i = 0; i < media.GetNbToc(); ++i) {
        if (media.GetPrefix(i)->seq == seq) {
            return i;
        }
    }
    return -1;
}

bool Installed(const ZELINSInstToc* inst, const std::string& name, ZELINSType type) {
    return inst && inst->IsInstalled(name.c_str(), type) == 0;
}

// A framework service pack older than what the inventory holds of its framework is left
// out of a plan silently.
bool DroppedServicePack(const ZELINSMediaToc& media, int index, const ZELINSInstToc* inst,
                        ZELINSType type) {
    const ZELINSUnitToc* entry = media.GetEntry(index);
    if (!inst || entry->GetPkg() != ZELINS_FSP) {
        return false;
    }
    return entry->GetSPKLevel() < inst->GetMaxSPKLevel(entry->BaseName().c_str(), type);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += " " + zelfuzz::Escaped(name);
    }
    return text;
}

std::string ResultText(uint64_t result) {
    return result == kFailed ? std::string("-1") : std::to_string(result);
}

// Takes over the arrays a planner handed back, and releases them.
void TakeNames(Outcome& out, uint64_t count, _TabcharNameLength* tabName, char* tabMedia) {
    if (tabName) {
        for (uint64_t i = 0; i < count; ++i) {
            out.names.push_back(NameOf(tabName[i]));
        }
        delete[] tabName;
    }
    if (tabMedia) {
        out.marks.assign(tabMedia, static_cast<std::size_t>(count));
        delete[] tabMedia;
    }
}

Outcome RunGetSize(ZELINSMediaToc& media, const Request& request, int mediaSize, bool onMedia,
                   ZELINSInstToc* inst) {
    Outcome out;
    uint64_t count = 0;
    _TabcharNameLength* tabName = nullptr;
    char* tabMedia = nullptr;
    uint64_t nbOnMedia = 0;
    char** tabOnMedia = nullptr;
    ZELINSToc::sResetInfoMsg();
    out.result = media.GetSize(request.fields.get(), request.names.size(), request.type, mediaSize,
                               &count, tabName, inst, &tabMedia, onMedia ? &nbOnMedia : nullptr,
                               onMedia ? &tabOnMedia : nullptr);
    out.message = ZELINSToc::sGetInfoMsg().str();
    out.count = count;
    TakeNames(out, count, tabName, tabMedia);
    if (tabOnMedia) {
        for (uint64_t i = 0; i < nbOnMedia; ++i) {
            out.onMedia.push_back(NameOf(tabOnMedia[i]));
            std::free(tabOnMedia[i]);
        }
        std::free(tabOnMedia);
    }
    return out;
}

Outcome RunExplain(const ZELINSMediaToc& media, ZELINSPlanner planner,
                   const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                   int mediaSize, bool onMedia, const ZELINSInstToc* inst) {
    Outcome out;
    uint64_t nbReasons = 0;
    ZELINSPlanReason* reasons = nullptr;
    ZELUnicodeString message;
    out.result = ZELExplainPlan(&media, planner, names, nbNames, type, mediaSize, onMedia ? 1 : 0,
                                inst, &nbReasons, &reasons, &message);
    out.message = message.str();
    for (uint64_t i = 0; i < nbReasons; ++i) {
        out.names.push_back(NameOf(reasons[i].name));
    }
    delete[] reasons;
    return out;
}

// The explanation answers what its planner answered, with the planner's messages and one
// reason for each planned unit, in the planner's order.
void CompareExplanation(const std::string& what, const Outcome& plan, const Outcome& why) {
    if (why.result != plan.result) {
        Fail(what + " answers " + ResultText(plan.result) + ", its explanation " +
             ResultText(why.result));
    }
    if (why.message != plan.message) {
        Fail(what + ": the explanation's messages differ\n    planner:     " +
             zelfuzz::Escaped(plan.message) +
             "\n    explanation: " + zelfuzz::Escaped(why.message));
    }
    const std::vector<std::string> planned =
        plan.result == kFailed ? std::vector<std::string>() : plan.names;
    if (why.names != planned) {
        Fail(what + " plans" + Joined(planned) + ", its explanation gives reasons for" +
             Joined(why.names));
    }
}

// Adds to a total, or tells that it wrapped.
bool AddTo(uint64_t& total, uint64_t value) {
    return !__builtin_add_overflow(total, value, &total);
}

// The plan value of the same request tells what the planner answered: its total, its
// messages, its units (each as the medium has it) in their order, the on-media list; and a
// second run gives the same value.
void CompareValue(const std::string& what, const ZELINSMediaToc& media,
                  const ZELINSPlanRequest& request, const Outcome& plan, bool compareMessages) {
    const ZELResult<ZELINSPlan> made = media.GetPlan(request);
    if (!made) {
        Fail(what + ": no plan value: " + made.error().message);
    }
    const ZELINSPlan& value = *made;
    if (!(media.GetPlan(request) == value)) {
        Fail(what + ": two runs give two plan values");
    }
    if (value.total != plan.result || (compareMessages && value.MessageText() != plan.message)) {
        Fail(what + " answers " + ResultText(plan.result) + ", its plan value " +
             ResultText(value.total) + "\n    messages: " + zelfuzz::Escaped(plan.message) +
             "\n    value's:  " + zelfuzz::Escaped(value.MessageText()));
    }
    if (value.Refused() && value.total != kFailed) {
        Fail(what + ": a refused plan value of total " + std::to_string(value.total));
    }
    std::vector<std::string> names;
    std::string marks;
    uint64_t sum = 0;
    bool wrapped = false;
    for (const ZELINSPlanUnit& unit : value.units) {
        names.push_back(unit.name);
        marks.push_back(unit.mark);
        const int index = FirstEntry(media, unit.name, request.type);
        const ZELINSUnitToc* entry = media.GetEntry(index);
        const ZELINSMediaPrefix* prefix = media.GetPrefix(index);
        if (!entry || unit.type != entry->GetType() || unit.pkg != entry->GetPkg() ||
            unit.mark != prefix->mark || unit.seq != prefix->seq ||
            unit.mediaSize != prefix->mediaSize ||
            unit.label != (entry->GetLabel() ? entry->GetLabel() : "") ||
            (request.planner != ZELINS_PLANNER_HFX && unit.size != entry->GetSize())) {
            Fail(what + ": the plan value's unit " + zelfuzz::Escaped(unit.name) +
                 " is not the medium's");
        }
        wrapped |= !AddTo(sum, request.mediaSizeFlag ? unit.mediaSize : unit.size);
    }
    if (value.status != ZELINS_PLAN_PLANNED) {
        if (!value.units.empty()) {
            Fail(what + ": a plan value of status " + std::to_string(value.status) + " with units");
        }
        return;
    }
    if (request.planner != ZELINS_PLANNER_HFX &&
        (names != plan.names || (!plan.marks.empty() && marks != plan.marks))) {
        Fail(what + " plans" + Joined(plan.names) + ", its plan value" + Joined(names));
    }
    if (wrapped || sum != value.sum) {
        Fail(what + ": the plan value's sum " + std::to_string(value.sum) +
             " is not that of its units, " + (wrapped ? "too large" : std::to_string(sum)));
    }
    if (request.onMedia && value.onMedia != plan.onMedia) {
        Fail(what + " lists" + Joined(plan.onMedia) + " on the medium, its plan value" +
             Joined(value.onMedia));
    }
}

ZELINSPlanRequest ValueRequest(ZELINSPlanner planner, const std::vector<std::string>& names,
                               ZELINSType type, int mediaSize, bool onMedia,
                               const ZELINSInstToc* inst) {
    ZELINSPlanRequest request;
    request.planner = planner;
    request.names = names;
    request.type = type;
    request.mediaSizeFlag = mediaSize;
    request.onMedia = onMedia;
    request.inst = inst;
    return request;
}

// What every successful plan holds: units of the medium of the call's type, each once,
// none installed, in ascending sequence-number order, with their marks; and a total that
// is the sum of their sizes (the medium sizes in media-size mode), adjusted as the
// planner adjusts it, or a refusal where that sum does not fit.
void CheckPlanned(const std::string& what, const Outcome& plan, const ZELINSMediaToc& media,
                  const Request& request, const ZELINSInstToc* inst, int mediaSize, bool adjusted) {
    if (plan.names.size() != plan.count || plan.marks.size() != plan.count) {
        Fail(what + " plans " + std::to_string(plan.count) + " units and hands back " +
             std::to_string(plan.names.size()) + " names and " + std::to_string(plan.marks.size()) +
             " marks");
    }
    uint64_t total = 0;
    bool wrapped = false;
    int previousSeq = 0;
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        const std::string& name = plan.names[i];
        const int index = FirstEntry(media, name, request.type);
        if (index < 0) {
            Fail(what + " plans " + zelfuzz::Escaped(name) + ", which the medium lacks");
        }
        if (std::find(plan.names.begin(), plan.names.begin() + static_cast<std::ptrdiff_t>(i),
                      name) != plan.names.begin() + static_cast<std::ptrdiff_t>(i)) {
            Fail(what + " plans " + zelfuzz::Escaped(name) + " twice:" + Joined(plan.names));
        }
        if (Installed(inst, name, request.type)) {
            Fail(what + " plans " + zelfuzz::Escaped(name) + ", which is installed");
        }
        const ZELINSMediaPrefix* prefix = media.GetPrefix(index);
        if (plan.marks[i] != prefix->mark) {
            Fail(what + " hands back the wrong mark for " + zelfuzz::Escaped(name));
        }
        if (i > 0 && prefix->seq < previousSeq) {
            Fail(what + " plans out of sequence-number order:" + Joined(plan.names));
        }
        previousSeq = prefix->seq;
        wrapped |= !AddTo(total, mediaSize ? prefix->mediaSize : media.GetEntry(index)->GetSize());
    }
    if (adjusted && total != 0 && !wrapped) {
        if (mediaSize) {
            total = total / 1024 + 1;
        } else if (request.type == ZELINS_code) {
            wrapped = !AddTo(total, 400);
        }
    }
    if (wrapped || total == kFailed) {
        Fail(what + " answers " + std::to_string(plan.result) +
             " for a plan whose total does not fit:" + Joined(plan.names));
    }
    if (plan.result != total) {
        Fail(what + " answers " + std::to_string(plan.result) + " for a plan of total " +
             std::to_string(total) + ":" + Joined(plan.names));
    }
}

// Each prerequisite of a planned unit is planned, installed, or a unit the plan may do
// without (missing from the medium in media-size mode, an older framework service pack).
void CheckPrerequisites(const std::string& what, const Outcome& plan, const ZELINSMediaToc& media,
                        ZELINSType type, const ZELINSInstToc* inst, bool missingTolerated) {
    for (const std::string& name : plan.names) {
        const ZELINSUnitToc* unit = media.GetEntry(FirstEntry(media, name, type));
        for (int p = 0; p < unit->GetNbPrereq(); ++p) {
            const std::string prereq = NameOf(unit->GetPrereq(p));
            const int index = FirstEntry(media, prereq, type);
            if (Contains(plan.names, prereq) || Installed(inst, prereq, type) ||
                (index < 0 && missingTolerated) ||
                (index >= 0 && DroppedServicePack(media, index, inst, type))) {
                continue;
            }
            Fail(what + " plans " + zelfuzz::Escaped(name) + " without its prerequisite " +
                 zelfuzz::Escaped(prereq) + ":" + Joined(plan.names));
        }
    }
}

void CheckGetSize(ZELINSMediaToc& media, const Request& request, ZELINSInstToc* inst, int mediaSize,
                  bool onMedia) {
    const std::string what =
        "GetSize (media size " + std::to_string(mediaSize) + (onMedia ? ", on-media list)" : ")");
    const Outcome plan = RunGetSize(media, request, mediaSize, onMedia, inst);
    CompareExplanation(what, plan,
                       RunExplain(media, ZELINS_PLANNER_SIZE, request.fields.get(),
                                  request.names.size(), request.type, mediaSize, onMedia, inst));
    CompareValue(
        what, media,
        ValueRequest(ZELINS_PLANNER_SIZE, request.names, request.type, mediaSize, onMedia, inst),
        plan, true);
    if (plan.result == kFailed) {
        return;
    }
    for (const std::string& name : plan.onMedia) {
        if (FirstEntry(media, name, request.type) < 0) {
            Fail(what + " lists " + zelfuzz::Escaped(name) + " on the medium, which lacks it");
        }
    }
    if (plan.count == 0) {
        if (plan.result != 0) {
            Fail(what + " plans nothing and answers " + std::to_string(plan.result));
        }
        return;
    }
    CheckPlanned(what, plan, media, request, inst, mediaSize, true);
    // The request: each name that the medium holds and that is not installed is planned,
    // unless it is a framework service pack older than its framework's.
    for (const std::string& name : request.names) {
        const int index = FirstEntry(media, name, request.type);
        if (index < 0 || Installed(inst, name, request.type) ||
            DroppedServicePack(media, index, inst, request.type)) {
            continue;
        }
        if (!Contains(plan.names, name)) {
            Fail(what + " leaves out the requested " + zelfuzz::Escaped(name) + ":" +
                 Joined(plan.names));
        }
    }
    CheckPrerequisites(what, plan, media, request.type, inst, mediaSize != 0);
    // The if-requisites: the pair C/R of a planned unit brings R when C is installed or
    // planned, and always in media-size mode.
    for (const std::string& name : plan.names) {
        const ZELINSUnitToc* unit = media.GetEntry(FirstEntry(media, name, request.type));
        for (int p = 0; p < unit->GetNbIfreq(); ++p) {
            const std::string condition = NameOf(unit->GetIfreq(p)->condition);
            const std::string required = NameOf(unit->GetIfreq(p)->required);
            if (!(mediaSize || Installed(inst, condition, request.type) ||
                  Contains(plan.names, condition))) {
                continue;
            }
            const int index = FirstEntry(media, required, request.type);
            if (Contains(plan.names, required) || Installed(inst, required, request.type) ||
                (index < 0 && mediaSize) ||
                (index >= 0 && DroppedServicePack(media, index, inst, request.type))) {
                continue;
            }
            Fail(what + " plans " + zelfuzz::Escaped(name) + " without " +
                 zelfuzz::Escaped(required) + ", which its pair with " +
                 zelfuzz::Escaped(condition) + " requires:" + Joined(plan.names));
        }
    }
}

void CheckGetSizeGA(ZELINSMediaToc& media, const Request& request, ZELINSInstToc* inst) {
    Outcome plan;
    uint64_t count = 0;
    _TabcharNameLength* tabName = nullptr;
    char* tabMedia = nullptr;
    ZELUnicodeString message;
    plan.result = media.GetSizeGA(request.fields.get(), request.names.size(), request.type, &count,
                                  tabName, message, inst, &tabMedia);
    plan.message = message.str();
    plan.count = count;
    TakeNames(plan, count, tabName, tabMedia);
    CompareExplanation("GetSizeGA", plan,
                       RunExplain(media, ZELINS_PLANNER_GA, request.fields.get(),
                                  request.names.size(), request.type, 0, false, inst));
    CompareValue("GetSizeGA", media,
                 ValueRequest(ZELINS_PLANNER_GA, request.names, request.type, 0, false, inst), plan,
                 true);
    if (plan.result == kFailed) {
        return;
    }
    if (plan.count == 0) {
        Fail("GetSizeGA plans nothing and answers " + std::to_string(plan.result));
    }
    CheckPlanned("GetSizeGA", plan, media, request, inst, 0, false);
    for (const std::string& name : request.names) {
        if (!Contains(plan.names, name)) {
            Fail("GetSizeGA leaves out the requested " + zelfuzz::Escaped(name) + ":" +
                 Joined(plan.names));
        }
    }
    CheckPrerequisites("GetSizeGA", plan, media, request.type, inst, false);
}

void CheckGetSizeSPK(ZELINSMediaToc& media, const Request& request, std::size_t n,
                     ZELINSInstToc* inst) {
    const std::string& name = request.names[n];
    const std::string what = "GetSizeSPK of " + zelfuzz::Escaped(name);
    Outcome plan;
    uint64_t count = 0;
    _TabcharNameLength* tabName = nullptr;
    char* tabMedia = nullptr;
    ZELUnicodeString message;
    plan.result = media.GetSizeSPK(request.fields[n], request.type, &count, tabName, message, inst,
                                   &tabMedia);
    plan.message = message.str();
    plan.count = count;
    TakeNames(plan, count, tabName, tabMedia);
    CompareExplanation(
        what, plan,
        RunExplain(media, ZELINS_PLANNER_SPK, &request.fields[n], 1, request.type, 0, false, inst));
    CompareValue(what, media,
                 ValueRequest(ZELINS_PLANNER_SPK, {name}, request.type, 0, false, inst), plan,
                 true);
    if (plan.result == kFailed) {
        return;
    }
    if (!inst) {
        Fail(what + " answers " + std::to_string(plan.result) + " without an inventory");
    }
    CheckPlanned(what, plan, media, request, inst, 0, false);
    if (!Contains(plan.names, name)) {
        Fail(what + " leaves the service pack out:" + Joined(plan.names));
    }
    const ZELINSUnitToc* unit = media.GetEntry(FirstEntry(media, name, request.type));
    for (int p = 0; p < unit->GetNbIfreq(); ++p) {
        const std::string condition = NameOf(unit->GetIfreq(p)->condition);
        const std::string required = NameOf(unit->GetIfreq(p)->required);
        if (Installed(inst, condition, request.type) && !Installed(inst, required, request.type) &&
            !Contains(plan.names, required)) {
            Fail(what + " leaves out " + zelfuzz::Escaped(required) + ", which its pair with " +
                 zelfuzz::Escaped(condition) + " requires:" + Joined(plan.names));
        }
    }
}

// The hot fix's size: that of the entry that the lookup by number finds for the hot fix's
// sequence number.
void CheckGetSizeHFX(ZELINSMediaToc& media, const Request& request, std::size_t n) {
    const std::string& name = request.names[n];
    const std::string before = "earlier text\n";
    ZELUnicodeString message(before);
    const uint64_t result = media.GetSizeHFX(request.fields[n], request.type, message);
    Outcome plan;
    plan.result = result;
    // The hot-fix planner leaves the caller's message string alone.
    CompareValue("GetSizeHFX of " + zelfuzz::Escaped(name), media,
                 ValueRequest(ZELINS_PLANNER_HFX, {name}, request.type, 0, false, nullptr), plan,
                 false);
    const int index = FirstEntry(media, name, request.type);
    if (index < 0) {
        return;
    }
    const ZELINSUnitToc* sized = media.GetEntry(EntryWithSeq(media, media.GetPrefix(index)->seq));
    if (result != sized->GetSize() || message.str() != before) {
        Fail("GetSizeHFX of " + zelfuzz::Escaped(name) + " answers " + ResultText(result) +
             " for the size " + std::to_string(sized->GetSize()) + ", message " +
             zelfuzz::Escaped(message.str()));
    }
}

// The removal sizes: the chosen slots of each named unit summed, the largest contribution
// beside them; the largest size of the named units.
void CheckRemovalSizes(const ZELINSMediaToc& media, const Request& request, int excludeMask) {
    uint64_t maxSize = kFailed;
    const uint64_t total = media.GetSizeFilesToRemove(excludeMask, request.names.size(),
                                                      request.fields.get(), maxSize);
    uint64_t expected = 0;
    uint64_t largest = 0;
    uint64_t largestSize = 0;
    bool wrapped = false;
    for (const std::string& name : request.names) {
        const int index = FirstEntryAnyType(media, name);
        if (index < 0) {
            continue;
        }
        const ZELINSUnitToc* unit = media.GetEntry(index);
        largestSize = std::max(largestSize, unit->GetSize());
        uint64_t contribution = 0;
        for (int k = 0; k < 8; ++k) {
            if ((excludeMask & (1 << k)) == 0) {
                wrapped |= !AddTo(contribution, unit->GetSizeSlot(k));
            }
        }
        wrapped |= !AddTo(expected, contribution);
        largest = std::max(largest, contribution);
    }
    if (expected == largest) {
        largest = 0;
    }
    if (!wrapped && (total != expected || maxSize != largest)) {
        Fail("GetSizeFilesToRemove (mask " + std::to_string(excludeMask) + ") answers " +
             std::to_string(total) + " and " + std::to_string(maxSize) + " for " +
             std::to_string(expected) + " and " + std::to_string(largest));
    }
    const uint64_t maxCaf = media.GetMaxSizeCaf(request.names.size(), request.fields.get());
    if (maxCaf != largestSize) {
        Fail("GetMaxSizeCaf answers " + std::to_string(maxCaf) + " for " +
             std::to_string(largestSize));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<zelfuzz::Section> sections =
        zelfuzz::SplitSections(std::string_view(reinterpret_cast<const char*>(data), size));
    const zelfuzz::Section* medium = zelfuzz::FindSection(sections, "medium");
    const zelfuzz::Section* inventory = zelfuzz::FindSection(sections, "inventory");
    const zelfuzz::Section* requestSection = zelfuzz::FindSection(sections, "request");
    if (!medium) {
        return 0;
    }

    ZELINSMediaToc media;
    ZELUnicodeString message;
    if (media.InitMedia(zelfuzz::WriteFile("plan/TOC", medium->text).c_str(), message) != 1) {
        return 0;
    }
    ZELINSInstToc installed;
    ZELINSInstToc* inst = nullptr;
    if (inventory) {
        const std::string path = zelfuzz::WriteFile("plan/control/PRESENT", inventory->text);
        if (installed.InitInst(path.c_str(), message) == 1) {
            inst = &installed;
        }
    }

    Request request;
    const std::vector<std::string> type = zelfuzz::Setting(requestSection, "type");
    if (!type.empty() && !ParseType(type.front(), request.type)) {
        return 0;
    }
    bool named = false;
    request.names = zelfuzz::Setting(requestSection, "names", &named);
    if (!named) {
        for (int i = 0; i < media.GetNbToc() && request.names.size() < kMaxDefaultNames; ++i) {
            request.names.push_back(NameOf(media.GetEntry(i)->GetName()));
        }
    }
    // Each name as a caller hands it: in a 48-character field, cut to 47 characters.
    request.fields = std::make_unique<_TabcharNameLength[]>(request.names.size());
    for (std::size_t i = 0; i < request.names.size(); ++i) {
        zelfuzz::CopyName(request.names[i], request.fields[i]);
        request.names[i] = NameOf(request.fields[i]);
    }

    for (const int mediaSize : {0, 1}) {
        for (const bool onMedia : {false, true}) {
            CheckGetSize(media, request, inst, mediaSize, onMedia);
        }
    }
    CheckGetSizeGA(media, request, inst);
    for (std::size_t n = 0; n < request.names.size() && n < kMaxSingleNames; ++n) {
        CheckGetSizeSPK(media, request, n, inst);
        CheckGetSizeHFX(media, request, n);
    }
    CheckRemovalSizes(media, request, 0);
    CheckRemovalSizes(media, request, 0xA5);
    ZELINSToc::sClearInfoMsg();
    return 0;
}
