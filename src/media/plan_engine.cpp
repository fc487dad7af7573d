// The pass engine of GetSize and GetSizeGA: the request closed over prerequisites (and,
// for GetSize, if-requisite pairs) pass by pass, as a plan value.

#include "media/plan_engine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "media/media_toc_impl.h"
#include "platform/message.h"
#include "toc/fields.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"

namespace zel {

namespace {

constexpr std::size_t kMaxList = static_cast<std::size_t>(kMaxNames);

ZELINSPlanMessage InternalError(const char* key, const char* defaultText) {
    return CatalogMessage(key, {}, defaultText);
}

ZELINSPlanMessage RawMessage(const std::string& text) {
    ZELINSPlanMessage message;
    message.text = text;
    return message;
}

// A list in insertion order, each element once, with a set beside it for membership.
template <class T> class OrderedList {
  public:
    bool Holds(const T& value) const { return members_.count(value) != 0; }
    // Appends value when absent; true when appended.
    bool Add(const T& value) {
        if (!members_.insert(value).second) {
            return false;
        }
        items_.push_back(value);
        return true;
    }
    std::size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    const std::vector<T>& Items() const { return items_; }
    std::vector<T> TakeItems() {
        std::vector<T> taken = std::move(items_);
        // Fresh containers: clearing a set costs its bucket count, which a pass with a
        // long list would leave behind for every later, short pass.
        items_ = std::vector<T>();
        members_ = std::unordered_set<T>();
        return taken;
    }

  private:
    std::vector<T> items_;
    std::unordered_set<T> members_;
};

std::string PairKey(const ZELINSIfreq& pair) {
    std::string key = NameOf(pair.condition);
    key.push_back('\0');
    key += NameOf(pair.required);
    return key;
}

class PlanEngine {
  public:
    PlanEngine(const ZELINSMediaToc& media, const PlanInput& input) : media_(media), input_(input) {
        plan_.planner = input.planner;
        plan_.kilobytes = SizeRules() && input.mediaSizeFlag != 0;
    }
    ZELINSPlan Run();

  private:
    enum class Step { Next, Fail };
    // An if-requisite pair of a planned unit.
    struct PairSlot {
        const ZELINSIfreq* pair;
        // The planned unit that carries it.
        std::string carrier;
        std::string key;
        std::string condition;
        bool conditionInstalled = false;
    };

    bool SizeRules() const { return input_.planner == ZELINS_PLANNER_SIZE; }
    bool Installed(const std::string& name) const {
        return input_.inst && input_.inst->IsInstalled(name.c_str(), input_.type) == 0;
    }
    void Say(ZELINSPlanMessage message) { plan_.messages.push_back(std::move(message)); }
    Step Fail(ZELINSPlanMessage message) {
        Say(std::move(message));
        return Step::Fail;
    }
    void TraceGA(const char* format, const char* text) const;
    void TraceGA(const char* format, int value) const;

    bool Compatible();
    bool TakeRequest();
    bool RunPass();
    Step Examine(const std::string& name, const PlanReason& reason);
    Step NoteOnMedia(int index);
    bool SkipInstalled(const std::string& name);
    Step Missing(const std::string& name);
    bool LevelAllows(const ZELINSUnitToc& unit);
    Step Plan(int index, const std::string& name, const PlanReason& reason);
    Step CollectPairs(const ZELINSUnitToc& unit, const std::string& name);
    Step QueuePrereqs(const ZELINSUnitToc& unit, const std::string& name);
    Step Record(const std::string& name);
    Step JudgePairs();
    Step PairsDue(std::vector<std::size_t>& due);
    void Results();

    const ZELINSMediaToc& media_;
    const PlanInput& input_;
    ZELINSPlan plan_;

    std::vector<std::string> scan_;
    std::vector<PlanReason> scanReasons_;
    OrderedList<std::string> toScanAfter_;
    std::vector<PlanReason> toScanAfterReasons_;
    OrderedList<std::string> scanned_;
    // Entry indexes: two units that share a sequence number are still two units.
    OrderedList<int> toInstall_;
    OrderedList<int> onMedia_;
    // The if-requisite list. The pairs added in this pass are judged at its end; the
    // pairs carried over from earlier passes can only have become due when their condition
    // was examined in this pass, so they wait indexed by condition instead of being judged
    // again every pass. Slot numbers keep the list's order.
    std::vector<PairSlot> pairSlots_;
    std::unordered_set<std::string> pairKeys_;
    std::unordered_map<std::string, std::vector<std::size_t>> waitingByCondition_;
    std::vector<std::size_t> newPairs_;
    std::size_t waitingPairs_ = 0;
    // The names recorded as examined in this pass.
    std::vector<std::string> scannedThisPass_;
    // Why each planned entry is planned, and the names planned.
    std::unordered_map<int, PlanReason> reasons_;
    std::unordered_set<std::string> plannedNames_;
    bool firstPass_ = true;
    bool bad_ = false;
};

void PlanEngine::TraceGA(const char* format, const char* text) const {
    if (!SizeRules() && input_.traces) {
        ZELINSMediaToc::Impl::Trace(media_, format, text);
    }
}

void PlanEngine::TraceGA(const char* format, int value) const {
    if (!SizeRules() && input_.traces) {
        ZELINSMediaToc::Impl::Trace(media_, format, value);
    }
}

// The medium must be for the installation's operating system and GA level.
bool PlanEngine::Compatible() {
    const ZELINSInstToc* inst = input_.inst;
    if (!SizeRules() || !inst) {
        return true;
    }
    const std::string mediaOS(media_.GetOS(), strnlen(media_.GetOS(), kOSField));
    const std::string instOS(inst->GetOS(), strnlen(inst->GetOS(), kOSField));
    if (mediaOS != instOS) {
        Say(CatalogMessage("GetSize.Error_BadOS", {mediaOS, instOS},
                           Format("Invalid Media: it's forbidden to install %s operating "
                                  "system data onto %s operating system installation\n",
                                  mediaOS.c_str(), instOS.c_str())));
        return false;
    }
    const std::string mediaGA(media_.GetGALevel(), strnlen(media_.GetGALevel(), kGALevelField));
    const std::string instGA(inst->GetGALevel(), strnlen(inst->GetGALevel(), kGALevelField));
    if (mediaGA != instGA) {
        Say(CatalogMessage("GetSize.Error_BadGALevel", {mediaGA, instGA},
                           Format("Invalid Media: it's forbidden to install %s GA level "
                                  "data onto %s GA level installation\n",
                                  mediaGA.c_str(), instGA.c_str())));
        return false;
    }
    return true;
}

// The first scan list is the request as it stands, repeated names included. GetSizeGA
// refuses a request of which anything is installed, after naming every such unit.
bool PlanEngine::TakeRequest() {
    const char* planner = SizeRules() ? "GetSize" : "GetSizeGA";
    if (input_.nbNames > static_cast<uint64_t>(kMaxNames)) {
        Say(MsgErrorNbToInstall());
        return false;
    }
    if (!input_.HasNames()) {
        const std::string count = std::to_string(input_.nbNames);
        Say(CatalogMessage("GetSize.Error_NoNames", {planner, count},
                           Format("ZELINSMediaToc::%s: %s names requested but none given\n",
                                  planner, count.c_str())));
        return false;
    }
    bool requestInstalled = false;
    for (uint64_t i = 0; i < input_.nbNames; ++i) {
        scan_.push_back(input_.Name(i));
        scanReasons_.push_back(PlanReason{});
        if (!SizeRules()) {
            TraceGA("-> %s\n", scan_.back().c_str());
            if (Installed(scan_.back())) {
                Say(MsgAlreadyInstalled(scan_.back(), input_.type));
                requestInstalled = true;
            }
        }
    }
    return !requestInstalled;
}

// Step 4.1: every examined name the medium holds, installed or not.
PlanEngine::Step PlanEngine::NoteOnMedia(int index) {
    if (!SizeRules() || !input_.onMedia || index < 0) {
        return Step::Next;
    }
    if (onMedia_.Size() >= kMaxList && !onMedia_.Holds(index)) {
        return Fail(MsgErrorNbToInstall());
    }
    onMedia_.Add(index);
    return Step::Next;
}

// An installed name is passed over; GetSize tells it in the first pass.
bool PlanEngine::SkipInstalled(const std::string& name) {
    if (!Installed(name)) {
        return false;
    }
    if (SizeRules() && firstPass_) {
        const char* typeName = TypeNameOf(input_.type);
        ZELINSPlanMessage line = RawMessage(Format("%s %s", name.c_str(), typeName));
        line.params = {name, typeName};
        Say(std::move(line));
        Say(MsgAlreadyInstalled(name, input_.type));
    }
    return true;
}

// A name the medium lacks: GetSizeGA fails at once; GetSize tells it, fails at the end of
// the pass, and in media-size mode tolerates a missing prerequisite.
PlanEngine::Step PlanEngine::Missing(const std::string& name) {
    if (!SizeRules()) {
        return Fail(MsgPrereqNotfound(name, input_.type));
    }
    if (firstPass_) {
        const char* typeName = TypeNameOf(input_.type);
        Say(CatalogMessage("GetSize.Msg_ProductNotfound", {name, typeName},
                           Format("%s %s is not found on the media\n", name.c_str(), typeName)));
        bad_ = true;
    } else if (input_.mediaSizeFlag == 0) {
        Say(MsgPrereqNotfound(name, input_.type));
        bad_ = true;
    }
    return Record(name);
}

// GetSize's service-pack levels: a service pack below the installation's level, or
// without an installation, is refused; a framework service pack older than what is
// installed is left out silently.
bool PlanEngine::LevelAllows(const ZELINSUnitToc& unit) {
    const ZELINSInstToc* inst = input_.inst;
    if (!SizeRules()) {
        return true;
    }
    if (unit.GetPkg() == ZELINS_SPK) {
        const char* label = unit.GetLabel() ? unit.GetLabel() : "";
        if (!inst) {
            Say(CatalogMessage(
                "GetSize.Msg_GANotfound", {label},
                Format("GA not found.\nThe correct GA must be installed before installing %s\n",
                       label)));
            bad_ = true;
            return false;
        }
        const int current = inst->GetSPKLevel(1);
        if (unit.GetSPKLevel() < current) {
            Say(CatalogMessage(
                "GetSize.Msg_LowerLevel", {label, std::to_string(current)},
                Format("%s is lower than current Service Pack level:%d \n", label, current)));
            bad_ = true;
            return false;
        }
    }
    if (unit.GetPkg() == ZELINS_FSP) {
        if (!inst) {
            bad_ = true;
            return false;
        }
        // A framework the inventory does not hold counts as level 0.
        return unit.GetSPKLevel() >= inst->GetMaxSPKLevel(unit.BaseName().c_str(), input_.type);
    }
    return true;
}

PlanEngine::Step PlanEngine::Plan(int index, const std::string& name, const PlanReason& reason) {
    if (toInstall_.Size() >= kMaxList ||
        (SizeRules() && input_.onMedia && onMedia_.Size() >= kMaxList)) {
        return Fail(MsgErrorNbToInstall());
    }
    if (toInstall_.Add(index)) {
        reasons_.emplace(index, reason);
    }
    plannedNames_.insert(name);
    return Step::Next;
}

PlanEngine::Step PlanEngine::CollectPairs(const ZELINSUnitToc& unit, const std::string& name) {
    if (!SizeRules()) {
        return Step::Next;
    }
    for (int i = 0; i < unit.GetNbIfreq(); ++i) {
        if (waitingPairs_ + newPairs_.size() >= kMaxList) {
            return Fail(InternalError("GetSize.Error_nbifreq",
                                      "ZELINSMediaToc::GetSize: internal error nbifreq"));
        }
        const ZELINSIfreq* pair = unit.GetIfreq(i);
        std::string key = PairKey(*pair);
        if (pairKeys_.insert(key).second) {
            newPairs_.push_back(pairSlots_.size());
            pairSlots_.push_back(PairSlot{pair, name, std::move(key), NameOf(pair->condition)});
        }
    }
    return Step::Next;
}

PlanEngine::Step PlanEngine::QueuePrereqs(const ZELINSUnitToc& unit, const std::string& name) {
    for (int i = 0; i < unit.GetNbPrereq(); ++i) {
        if (toScanAfter_.Size() >= kMaxList) {
            return Fail(SizeRules() ? InternalError("GetSize.Error_nbtoscanafter",
                                                    "ZELINSMediaToc::GetSize: internal error "
                                                    "nbtoscanafter")
                                    : MsgErrorNbToInstall());
        }
        if (toScanAfter_.Add(NameOf(unit.GetPrereq(i)))) {
            toScanAfterReasons_.push_back(PlanReason{ZELINS_REASON_PREREQUISITE, name, {}});
        }
    }
    return Step::Next;
}

PlanEngine::Step PlanEngine::Record(const std::string& name) {
    if (scanned_.Size() >= kMaxList) {
        return Fail(SizeRules() ? InternalError("GetSize.Error_nbscanned2",
                                                "ZELINSMediaToc::GetSize: internal error "
                                                "nbscanned2")
                                : MsgErrorNbToInstall());
    }
    if (scanned_.Add(name)) {
        scannedThisPass_.push_back(name);
    }
    return Step::Next;
}

// One name of the scan list.
PlanEngine::Step PlanEngine::Examine(const std::string& name, const PlanReason& reason) {
    const int index = ZELINSMediaToc::Impl::GetIndex(media_, name.c_str(), input_.type);
    const ZELINSUnitToc* unit = media_.GetEntry(index);
    if (unit && !media_.GetPrefix(index)) {
        throw std::logic_error("a medium entry without its prefix");
    }
    TraceGA("---> %s\n", name.c_str());
    if (NoteOnMedia(index) == Step::Fail) {
        return Step::Fail;
    }
    if (SkipInstalled(name) || scanned_.Holds(name)) {
        return Step::Next;
    }
    if (!unit) {
        return Missing(name);
    }
    if (!LevelAllows(*unit)) {
        return Step::Next;
    }
    if (Plan(index, name, reason) == Step::Fail) {
        return Step::Fail;
    }
    TraceGA("Nb Prereq  :%d\n", unit->GetNbPrereq());
    if (CollectPairs(*unit, name) == Step::Fail || QueuePrereqs(*unit, name) == Step::Fail) {
        return Step::Fail;
    }
    return Record(name);
}

// The pairs that send their required unit on after this pass, in the list's order: the
// waiting pairs whose condition this pass examined, and the new pairs whose condition is
// installed or examined already (every new pair in media-size mode). The other new pairs
// wait.
PlanEngine::Step PlanEngine::PairsDue(std::vector<std::size_t>& due) {
    for (const std::string& name : scannedThisPass_) {
        const auto waiting = waitingByCondition_.find(name);
        if (waiting != waitingByCondition_.end()) {
            for (const std::size_t slot : waiting->second) {
                --waitingPairs_;
                due.push_back(slot);
            }
            waitingByCondition_.erase(waiting);
        }
    }
    scannedThisPass_.clear();
    for (const std::size_t slot : newPairs_) {
        PairSlot& pair = pairSlots_[slot];
        pair.conditionInstalled = Installed(pair.condition);
        if (input_.mediaSizeFlag == 0 && !pair.conditionInstalled &&
            !scanned_.Holds(pair.condition)) {
            if (waitingPairs_ >= kMaxList) {
                return Fail(InternalError("GetSize.Error_nbifreqafter",
                                          "ZELINSMediaToc::GetSize: internal error nbifreqafter"));
            }
            ++waitingPairs_;
            waitingByCondition_[pair.condition].push_back(slot);
        } else {
            due.push_back(slot);
        }
    }
    newPairs_.clear();
    std::sort(due.begin(), due.end());
    return Step::Next;
}

PlanEngine::Step PlanEngine::JudgePairs() {
    std::vector<std::size_t> due;
    if (PairsDue(due) == Step::Fail) {
        return Step::Fail;
    }
    for (const std::size_t slot : due) {
        PairSlot& pair = pairSlots_[slot];
        if (toScanAfter_.Size() >= kMaxList) {
            return Fail(InternalError("GetSize.Error_nbtoscanafter3",
                                      "ZELINSMediaToc::GetSize: internal error nbtoscanafter3"));
        }
        if (toScanAfter_.Add(NameOf(pair.pair->required))) {
            const ZELINSPlanReasonKind kind =
                pair.conditionInstalled                    ? ZELINS_REASON_IFREQ_INSTALLED
                : plannedNames_.count(pair.condition) != 0 ? ZELINS_REASON_IFREQ_PLANNED
                                                           : ZELINS_REASON_IFREQ_MEDIASIZE;
            toScanAfterReasons_.push_back(PlanReason{kind, pair.carrier, pair.condition});
        }
        // Out of the list: the same pair carried by a unit planned later is added again.
        pairKeys_.erase(pair.key);
    }
    return Step::Next;
}

// One pass over the scan list; false when the plan fails.
bool PlanEngine::RunPass() {
    for (std::size_t i = 0; i < scan_.size(); ++i) {
        if (Examine(scan_[i], scanReasons_[i]) == Step::Fail) {
            return false;
        }
    }
    // Every name of the pass is examined and reported before a bad status fails.
    if (SizeRules() && (bad_ || JudgePairs() == Step::Fail)) {
        return false;
    }
    scan_ = toScanAfter_.TakeItems();
    scanReasons_ = std::move(toScanAfterReasons_);
    toScanAfterReasons_.clear();
    firstPass_ = false;
    return true;
}

void PlanEngine::Results() {
    if (toInstall_.Empty()) {
        Say(RawMessage(kNothingToInstall));
        plan_.status = ZELINS_PLAN_NOTHING;
        // Only GetSize takes an empty plan for an answer.
        plan_.total = SizeRules() ? 0 : ZELINS_PLAN_FAILED;
        return;
    }
    const char* planner = SizeRules() ? "GetSize" : "GetSizeGA";
    if (!CollectUnits(media_, toInstall_.Items(), reasons_, plan_.kilobytes, planner, plan_)) {
        return;
    }
    if (SizeRules() && input_.onMedia) {
        for (const int index : InInstallationOrder(media_, onMedia_.Items())) {
            plan_.onMedia.push_back(NameOf(media_.GetEntry(index)->GetName()));
        }
    }
    uint64_t total = plan_.sum;
    bool fits = true;
    if (SizeRules() && total != 0) {
        if (plan_.kilobytes) {
            // Kilobytes, one more even when the division is exact.
            total = total / 1024 + 1;
        } else if (input_.type == ZELINS_code) {
            fits = !__builtin_add_overflow(total, uint64_t{400}, &total);
        }
    }
    if (!fits || total == ZELINS_PLAN_FAILED) {
        Refuse(plan_, MsgTotalTooLarge(planner));
        return;
    }
    plan_.total = total;
}

ZELINSPlan PlanEngine::Run() {
    if (!Compatible()) {
        return std::move(plan_);
    }
    if (SizeRules() && input_.nbNames == 0) {
        Say(RawMessage(kNothingToInstall));
        plan_.status = ZELINS_PLAN_NOTHING;
        plan_.total = 0;
        return std::move(plan_);
    }
    if (!TakeRequest()) {
        return std::move(plan_);
    }
    TraceGA("%s", "ZELINSMediaToc::GetSizeGA: ------Begin for\n ");
    firstPass_ = true;
    while (!scan_.empty()) {
        if (!RunPass()) {
            Refuse(plan_);
            return std::move(plan_);
        }
    }
    TraceGA("%s", "ZELINSMediaToc::GetSizeGA: ------End for \n");
    Results();
    return std::move(plan_);
}

} // namespace

ZELINSPlan RunPasses(const ZELINSMediaToc& media, const PlanInput& input) {
    return PlanEngine(media, input).Run();
}

} // namespace zel
