// The installation size planner GetSize and the pass engine it shares with GetSizeGA and
// with the plan explanation.

#include "media/planner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/message.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"

namespace zel {

// Works out which units of a medium an installation request needs, and their total size, by
// repeated passes over lists of names. Each pass examines its list, plans the units it finds and
// queues their prerequisites for the next one; under the Size rules, if-requisite pairs are judged
// between passes. When a pass queues nothing, the planned sequence numbers are sorted and their
// sizes added up. GetSize then copies the plan into arrays the caller owns, while ZELExplainPlan
// hands back the reason for each unit. The engine's lists live across passes and Run does not
// reset them, so each plan uses a fresh engine.
const char* const kNothingToInstall = " ZELInsMediaToc =  Nothing to install\n";

namespace {

// One limit serves the scan, plan, on-media and if-requisite lists, as well as the request itself.
constexpr std::size_t kMaxList = static_cast<std::size_t>(kMaxNames);

ZELUnicodeString MsgNamed(const char* key, const char* defaultText) {
    return Message(key, {}, defaultText);
}

// The slot must have room for kNameMax + 1 characters, because the terminator goes after at most
// kNameMax copied ones. A longer name is cut without a message.
void CopyName(char* slot, const std::string& name) {
    const std::size_t length = std::min(name.size(), kNameMax);
    std::memcpy(slot, name.data(), length);
    slot[length] = '\0';
}

// The on-media array being built: every block and the array go back with free unless
// handed over.
struct OnMediaBlocks {
    char** array = nullptr;
    // Number of leading entries of array that hold a block. The array comes from malloc with its
    // entries unset, so the destructor must not look past this count.
    std::size_t made = 0;
    OnMediaBlocks() = default;
    // A copy would free the same blocks a second time.
    OnMediaBlocks(const OnMediaBlocks&) = delete;
    OnMediaBlocks& operator=(const OnMediaBlocks&) = delete;
    ~OnMediaBlocks() {
        if (!array) {
            return;
        }
        for (std::size_t i = 0; i < made; ++i) {
            std::free(array[i]);
        }
        std::free(array);
    }
    // Clearing array turns the destructor into a no-op, so from here on the receiver must free the
    // blocks and the array.
    char** Release() {
        char** handed = array;
        array = nullptr;
        made = 0;
        return handed;
    }
};

} // namespace

ZELUnicodeString MsgAlreadyInstalled(const std::string& name, ZELINSType type) {
    const char* typeName = TypeNameOf(type);
    return Message("GetSize.Msg_AlreadyInstalled", {name, typeName},
                   Format("%s %s : already installed software\n", name.c_str(), typeName));
}

ZELUnicodeString MsgPrereqNotfound(const std::string& name, ZELINSType type) {
    const char* typeName = TypeNameOf(type);
    return Message("GetSize.Msg2_PrereqNotfound", {name, typeName},
                   Format("Prerequisite %s %s is not found\n", name.c_str(), typeName));
}

// Shared by several limits: the request, the plan and the on-media list, plus the scan lists under
// the GA rules. GetSize also reports a failed on-media allocation with it.
ZELUnicodeString MsgErrorNbToInstall() {
    return MsgNamed("GetSize.Error_nbtoinstall",
                    "ZELINSMediaToc::GetSize: internal error nbtoinstall");
}

// The information message takes precedence over a target string. With neither set, the text is
// dropped.
void PlanMessages::Append(const ZELUnicodeString& text) const {
    if (toInfo_) {
        ZELINSToc::sAppendInfoMsg(text);
    } else if (target_) {
        target_->Append(text);
    }
}

_TabcharNameLength* PlanAllocator::Names(std::size_t n) {
    return new (std::nothrow) _TabcharNameLength[n];
}

char* PlanAllocator::Marks(std::size_t n) {
    return new (std::nothrow) char[n];
}

void* PlanAllocator::Block(std::size_t bytes) {
    return std::malloc(bytes);
}

// Keeps the first pair for each condition and required name. The NUL between the two parts keeps
// "AB" with "C" apart from "A" with "BC", which would otherwise give the same key.
void PlanEngine::PairList::Add(const Pair& pair) {
    std::string key = NameOf(pair.pair->condition);
    key.push_back('\0');
    key += NameOf(pair.pair->required);
    if (keys_.insert(std::move(key)).second) {
        items_.push_back(pair);
    }
}

PlanEngine::PlanEngine(const ZELINSMediaToc& media, const PlanRequest& request,
                       PlanMessages messages)
    : media_(media), request_(request), messages_(messages) {}

// Step::Fail ends the run at once. Problems that should not hide later ones set bad_ instead,
// which lets the pass finish first.
PlanEngine::Step PlanEngine::Fail(const ZELUnicodeString& message) {
    messages_.Append(message);
    return Step::Fail;
}

// Traces belong to the GA rules alone, and a request can turn them off, as the plan explanation
// does.
void PlanEngine::TraceGA(const char* format, const char* text) const {
    if (!SizeRules() && request_.traces) {
        media_.Trace(format, text);
    }
}

void PlanEngine::TraceGA(const char* format, int value) const {
    if (!SizeRules() && request_.traces) {
        media_.Trace(format, value);
    }
}

// The medium must be for the installation's operating system and GA level.
bool PlanEngine::Compatible() {
    // Without an installation there is nothing to conflict with, so any medium passes.
    const ZELINSInstToc* inst = request_.inst;
    if (!inst) {
        return true;
    }
    // strnlen stops at the field width, so a field filled to its last character without a
    // terminator is still read within bounds.
    const std::string mediaOS(media_.GetOS(), strnlen(media_.GetOS(), kOSField));
    const std::string instOS(inst->GetOS(), strnlen(inst->GetOS(), kOSField));
    if (mediaOS != instOS) {
        messages_.Append(Message("GetSize.Error_BadOS", {mediaOS, instOS},
                                 Format("Invalid Media: it's forbidden to install %s operating "
                                        "system data onto %s operating system installation\n",
                                        mediaOS.c_str(), instOS.c_str())));
        return false;
    }
    const std::string mediaGA(media_.GetGALevel(), strnlen(media_.GetGALevel(), kGALevelField));
    const std::string instGA(inst->GetGALevel(), strnlen(inst->GetGALevel(), kGALevelField));
    if (mediaGA != instGA) {
        messages_.Append(Message("GetSize.Error_BadGALevel", {mediaGA, instGA},
                                 Format("Invalid Media: it's forbidden to install %s GA level "
                                        "data onto %s GA level installation\n",
                                        mediaGA.c_str(), instGA.c_str())));
        return false;
    }
    return true;
}

// Marks a name as examined. The name also goes on this pass's list, which JudgePairs reads to
// release the pairs waiting for it. The limit is tested before the Add, and Examine has already
// turned away names that are held.
PlanEngine::Step PlanEngine::Record(const std::string& name) {
    if (scanned_.Size() >= kMaxList) {
        return Fail(SizeRules() ? MsgNamed("GetSize.Error_nbscanned2",
                                           "ZELINSMediaToc::GetSize: internal error nbscanned2")
                                : MsgErrorNbToInstall());
    }
    if (scanned_.Add(name)) {
        scannedThisPass_.push_back(name);
    }
    return Step::Next;
}

// One name of the scan list.
PlanEngine::Step PlanEngine::Examine(const std::string& name, const PlanReason& reason) {
    const ZELINSType type = request_.type;
    const ZELINSInstToc* inst = request_.inst;
    const int index = media_.GetIndex(name.c_str(), type);
    const ZELINSMediaPrefix* prefix = index >= 0 ? media_.GetPrefix(index) : nullptr;
    if (index >= 0 && !prefix) {
        throw std::logic_error("a medium entry without its prefix");
    }

    TraceGA("---> %s\n", name.c_str());
    // Done before the installed test, so a unit that needs no installation still appears in the
    // on-media list.
    if (SizeRules() && request_.onMedia && prefix) {
        // A full list is an error only for a sequence number it does not hold yet.
        if (onMedia_.Size() >= kMaxList && !onMedia_.Holds(prefix->seq)) {
            return Fail(MsgErrorNbToInstall());
        }
        onMedia_.Add(prefix->seq);
    }

    // IsInstalled answers 0 for an installed unit. An installed prerequisite is simply satisfied,
    // so only names from the request, those of the first pass, are reported.
    if (inst && inst->IsInstalled(name.c_str(), type) == 0) {
        if (SizeRules() && firstPass_) {
            messages_.Append(Format("%s %s", name.c_str(), TypeNameOf(type)));
            messages_.Append(MsgAlreadyInstalled(name, type));
        }
        return Step::Next;
    }
    // This test ends dependency cycles. If A needs B and B needs A, pass 1 plans A and queues B,
    // pass 2 plans B and queues A, and pass 3 drops A here and queues nothing.
    if (scanned_.Holds(name)) {
        return Step::Next;
    }

    // The GA rules stop at the first missing name. The Size rules note it and go on, so that one
    // run reports all the missing names of a pass.
    if (!prefix) {
        if (!SizeRules()) {
            return Fail(MsgPrereqNotfound(name, type));
        }
        if (firstPass_) {
            const char* typeName = TypeNameOf(type);
            messages_.Append(
                Message("GetSize.Msg_ProductNotfound", {name, typeName},
                        Format("%s %s is not found on the media\n", name.c_str(), typeName)));
            // For a requested name this holds in media-size mode too. A missing name found in a
            // later pass is an error only when mediaSizeFlag is 0; otherwise it is left out of the
            // plan without a message.
            bad_ = true;
        } else if (request_.mediaSizeFlag == 0) {
            messages_.Append(MsgPrereqNotfound(name, type));
            bad_ = true;
        }
        // Recording the missing name keeps it from being handled again when another unit asks for
        // it in a later pass.
        return Record(name);
    }

    const ZELINSUnitToc& unit = media_.entries[static_cast<std::size_t>(index)];
    // A service pack needs an installation to apply to, and its level may equal the current one
    // but not be below it: with level 3 current, 2 is refused and 3 goes on.
    if (SizeRules() && unit.GetPkg() == ZELINS_SPK) {
        const char* label = unit.GetLabel() ? unit.GetLabel() : "";
        if (!inst) {
            messages_.Append(Message(
                "GetSize.Msg_GANotfound", {label},
                Format("GA not found.\nThe correct GA must be installed before installing %s\n",
                       label)));
            bad_ = true;
            return Step::Next;
        }
        const int current = inst->GetSPKLevel(1);
        if (unit.GetSPKLevel() < current) {
            messages_.Append(Message(
                "GetSize.Msg_LowerLevel", {label, std::to_string(current)},
                Format("%s is lower than current Service Pack level:%d \n", label, current)));
            bad_ = true;
            return Step::Next;
        }
    }
    if (SizeRules() && unit.GetPkg() == ZELINS_FSP) {
        if (!inst) {
            bad_ = true;
            return Step::Next;
        }
        // A framework the inventory does not hold counts as level 0.
        if (unit.GetSPKLevel() < inst->GetMaxSPKLevel(unit.BaseName().c_str(), type)) {
            return Step::Next;
        }
    }

    if (toInstall_.Size() >= kMaxList ||
        (SizeRules() && request_.onMedia && onMedia_.Size() >= kMaxList)) {
        return Fail(MsgErrorNbToInstall());
    }
    // The reason is stored only when the unit enters the plan, so the first cause found is the one
    // that is explained.
    if (toInstall_.Add(prefix->seq)) {
        reasons_.emplace(prefix->seq, reason);
    }
    // JudgePairs looks conditions up by name here to tell a planned condition from one that only
    // media-size mode let through.
    plannedNames_.insert(name);
    TraceGA("Nb Prereq  :%d\n", unit.GetNbPrereq());

    if (SizeRules()) {
        for (int i = 0; i < unit.GetNbIfreq(); ++i) {
            // The if-requisite list is made of the pairs still waiting from earlier passes and
            // those added in this one, so both count towards the limit.
            if (waitingPairs_ + newPairs_.size() >= kMaxList) {
                return Fail(MsgNamed("GetSize.Error_nbifreq",
                                     "ZELINSMediaToc::GetSize: internal error nbifreq"));
            }
            const ZELINSIfreq* pair = unit.GetIfreq(i);
            std::string key = NameOf(pair->condition);
            key.push_back('\0');
            key += NameOf(pair->required);
            // pairKeys_ holds the keys of the pairs now in the list, so a pair carried by two
            // units is listed once, under the first carrier.
            if (pairKeys_.insert(key).second) {
                // Slots are numbered in the order pairs are added. JudgePairs sorts by these
                // numbers to get that order back, so entries must not be moved or removed.
                newPairs_.push_back(pairSlots_.size());
                pairSlots_.push_back(
                    PairSlot{Pair{pair, name}, std::move(key), NameOf(pair->condition)});
            }
        }
    }
    // Prerequisites are queued without checking whether they are installed or examined, since the
    // next pass makes those tests.
    for (int i = 0; i < unit.GetNbPrereq(); ++i) {
        if (toScanAfter_.Size() >= kMaxList) {
            return Fail(SizeRules()
                            ? MsgNamed("GetSize.Error_nbtoscanafter",
                                       "ZELINSMediaToc::GetSize: internal error nbtoscanafter")
                            : MsgErrorNbToInstall());
        }
        // toScanAfter_ and toScanAfterReasons_ are parallel lists. Push a reason only when Add
        // accepts the name, or every later name would get the wrong reason.
        if (toScanAfter_.Add(NameOf(unit.GetPrereq(i)))) {
            toScanAfterReasons_.push_back(PlanReason{ZELINS_REASON_PREREQUISITE, name, {}});
        }
    }
    return Record(name);
}

// The pairs of the planned units, in the if-requisite list's order: a pair whose
// condition is installed or examined already sends its required unit to the next pass
// (every pair does in media-size mode); the others wait for a later pass.
PlanEngine::Step PlanEngine::JudgePairs() {
    const ZELINSInstToc* inst = request_.inst;
    std::vector<std::size_t> due;
    // A waiting pair's condition is not installed; it is due once examined.
    for (const std::string& name : scannedThisPass_) {
        const auto waiting = waitingByCondition_.find(name);
        if (waiting != waitingByCondition_.end()) {
            for (const std::size_t slot : waiting->second) {
                // Keeps waitingPairs_ equal to the number of slots in waitingByCondition_.
                // Releasing pairs before the new ones are judged also frees room under the limit
                // tested below.
                --waitingPairs_;
                due.push_back(slot);
            }
            waitingByCondition_.erase(waiting);
        }
    }
    scannedThisPass_.clear();
    for (const std::size_t slot : newPairs_) {
        const std::string& condition = pairSlots_[slot].condition;
        const bool conditionInstalled =
            inst && inst->IsInstalled(condition.c_str(), request_.type) == 0;
        // Stays valid for a pair that has to wait, since the installation is only read during
        // planning and such a pair starts out as false.
        pairSlots_[slot].conditionInstalled = conditionInstalled;
        // Any one of three things makes a pair due: media-size mode, an installed condition or an
        // examined one.
        if (request_.mediaSizeFlag == 0 && !conditionInstalled && !scanned_.Holds(condition)) {
            if (waitingPairs_ >= kMaxList) {
                return Fail(MsgNamed("GetSize.Error_nbifreqafter",
                                     "ZELINSMediaToc::GetSize: internal error nbifreqafter"));
            }
            ++waitingPairs_;
            waitingByCondition_[condition].push_back(slot);
        } else {
            due.push_back(slot);
        }
    }
    newPairs_.clear();

    // Released pairs were gathered by condition and then followed by the new ones. Sorting the
    // slots restores list order, which decides the scan order of the next pass and which pair
    // supplies the reason for a shared required unit.
    std::sort(due.begin(), due.end());
    for (const std::size_t slot : due) {
        PairSlot& pair = pairSlots_[slot];
        if (toScanAfter_.Size() >= kMaxList) {
            return Fail(MsgNamed("GetSize.Error_nbtoscanafter3",
                                 "ZELINSMediaToc::GetSize: internal error nbtoscanafter3"));
        }
        // A name already queued, for instance as a prerequisite from this same pass, keeps its
        // earlier reason.
        if (toScanAfter_.Add(NameOf(pair.pair.pair->required))) {
            // The last kind is reached only in media-size mode. With mediaSizeFlag 0, an examined
            // condition that was not planned was missing from the medium; that set bad_, and Run
            // returned before judging pairs.
            const ZELINSPlanReasonKind kind =
                pair.conditionInstalled                    ? ZELINS_REASON_IFREQ_INSTALLED
                : plannedNames_.count(pair.condition) != 0 ? ZELINS_REASON_IFREQ_PLANNED
                                                           : ZELINS_REASON_IFREQ_MEDIASIZE;
            toScanAfterReasons_.push_back(PlanReason{kind, pair.pair.carrier, pair.condition});
        }
        // Out of the list: the same pair carried by a unit planned later is added again.
        pairKeys_.erase(pair.key);
    }
    return Step::Next;
}

// The early tests run from general to specific, so an unsuitable medium gives only that message.
// An empty request ends here under the Size rules; under the GA rules it passes through the loop
// unused and Results reports that there is nothing to install.
PlanOutcome PlanEngine::Run() {
    PlanOutcome failed;
    if (SizeRules() && !Compatible()) {
        return failed;
    }
    // Exactly kMaxNames names are accepted. The test comes before the request is copied, so an
    // oversized count is not read.
    if (request_.nbNames > static_cast<uint64_t>(kMaxNames)) {
        messages_.Append(MsgErrorNbToInstall());
        return failed;
    }
    if (SizeRules() && request_.nbNames == 0) {
        messages_.Append(kNothingToInstall);
        return PlanOutcome{PlanStatus::Nothing, 0, {}, {}};
    }

    // The first scan list is the request as it stands, repeated names included.
    bool requestInstalled = false;
    for (uint64_t i = 0; i < request_.nbNames; ++i) {
        scan_.push_back(NameOf(request_.names[i]));
        scanReasons_.push_back(PlanReason{});
        if (!SizeRules()) {
            TraceGA("-> %s\n", scan_.back().c_str());
            // Under the GA rules one installed name refuses the whole request, but the loop goes
            // on so that each of them is reported.
            if (request_.inst &&
                request_.inst->IsInstalled(scan_.back().c_str(), request_.type) == 0) {
                messages_.Append(MsgAlreadyInstalled(scan_.back(), request_.type));
                requestInstalled = true;
            }
        }
    }
    if (requestInstalled) {
        return failed;
    }

    if (!SizeRules()) {
        TraceGA("%s", "ZELINSMediaToc::GetSizeGA: ------Begin for\n ");
    }
    firstPass_ = true;
    while (!scan_.empty()) {
        // Examine receives references into scan_ and scanReasons_, so neither may change during a
        // pass. New names go to toScanAfter_ instead.
        for (std::size_t i = 0; i < scan_.size(); ++i) {
            if (Examine(scan_[i], scanReasons_[i]) == Step::Fail) {
                return failed;
            }
        }
        if (SizeRules()) {
            // Every name of the pass is examined and reported before a bad status fails.
            if (bad_) {
                return failed;
            }
            if (JudgePairs() == Step::Fail) {
                return failed;
            }
        }
        // The queued names become the next list, and a pass that queues none ends the loop.
        scan_ = toScanAfter_.TakeItems();
        scanReasons_ = std::move(toScanAfterReasons_);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly before the
        // next pass adds to it.
        toScanAfterReasons_.clear();
        // From here on, names come from dependencies, not from the request, which changes how
        // installed and missing ones are reported.
        firstPass_ = false;
    }
    if (!SizeRules()) {
        TraceGA("%s", "ZELINSMediaToc::GetSizeGA: ------End for \n");
    }
    return Results();
}

// Turns sequence numbers into units in ascending order, whatever order they were found in. seqs is
// taken by value because it is sorted here. A number without its entry means inconsistent medium
// data and throws, which GetSize and ZELExplainPlan turn into kPlanFailed.
std::vector<PlannedUnit> PlanEngine::Collect(const ZELINSMediaToc& media, std::vector<int> seqs,
                                             const std::unordered_map<int, PlanReason>& reasons,
                                             bool byMediaSize, uint64_t& total) {
    std::sort(seqs.begin(), seqs.end());
    std::vector<PlannedUnit> units;
    units.reserve(seqs.size());
    total = 0;
    for (const int seq : seqs) {
        const int index = media.GetIndexI(seq);
        const ZELINSUnitToc* entry = media.GetEntry(index);
        const ZELINSMediaPrefix* prefix = media.GetPrefix(index);
        if (!entry || !prefix) {
            throw std::logic_error("a planned sequence number without its entry");
        }
        PlannedUnit unit;
        unit.name = NameOf(entry->GetName());
        unit.mark = prefix->mark;
        unit.seq = seq;
        unit.size = byMediaSize ? prefix->mediaSize : entry->GetSize();
        // The on-media call passes an empty map, and its units keep the default reason.
        const auto reason = reasons.find(seq);
        if (reason != reasons.end()) {
            unit.reason = reason->second;
        }
        total += unit.size;
        units.push_back(std::move(unit));
    }
    return units;
}

PlanOutcome PlanEngine::Results() {
    if (toInstall_.Empty()) {
        messages_.Append(kNothingToInstall);
        return PlanOutcome{PlanStatus::Nothing, 0, {}, {}};
    }
    PlanOutcome plan;
    plan.status = PlanStatus::Planned;
    const bool byMediaSize = SizeRules() && request_.mediaSizeFlag != 0;
    plan.units = Collect(media_, toInstall_.Items(), reasons_, byMediaSize, plan.total);
    if (SizeRules() && request_.onMedia) {
        uint64_t ignored = 0;
        // Only the names are wanted, so the sizes added up for this list are discarded.
        for (PlannedUnit& unit : Collect(media_, onMedia_.Items(), {}, false, ignored)) {
            plan.onMedia.push_back(std::move(unit.name));
        }
    }
    // A total of 0 stays 0. In media-size mode 2047 becomes 1 + 1 = 2 and 2048 becomes 3.
    // Otherwise a total of 1000 for ZELINS_code becomes 1400, and other types keep their sum.
    if (SizeRules() && plan.total != 0) {
        if (request_.mediaSizeFlag != 0) {
            // Kilobytes, one more even when the division is exact.
            plan.total = plan.total / 1024 + 1;
        } else if (request_.type == ZELINS_code) {
            plan.total += 400;
        }
    }
    return plan;
}

// Works in two stages: everything is allocated first, and the caller's outputs are written only
// once nothing can fail any more. On a fault the outputs are untouched and the local owners free
// what was made. Keep new allocations ahead of the first write.
HandOutFault PlanEngine::HandOut(const PlanOutcome& plan, uint64_t* nbToInstall,
                                 _TabcharNameLength*& tabName, char** tabMedia, uint64_t* nbOnMedia,
                                 char*** tabOnMedia, PlanAllocator& allocator) {
    const std::size_t n = plan.units.size();
    std::unique_ptr<_TabcharNameLength[]> names(allocator.Names(n));
    if (!names) {
        return HandOutFault::Names;
    }
    std::unique_ptr<char[]> marks;
    // A null tabMedia means the caller does not want the marks, so none are allocated.
    if (tabMedia) {
        marks.reset(allocator.Marks(n));
        if (!marks) {
            return HandOutFault::Marks;
        }
    }
    OnMediaBlocks blocks;
    const std::size_t m = plan.onMedia.size();
    // The names are built only when both outputs are given and there is something to list. For an
    // empty list the caller's array pointer is left as it was and only the count is set to 0.
    if (nbOnMedia && tabOnMedia && m != 0) {
        blocks.array = static_cast<char**>(allocator.Block(m * sizeof(char*)));
        if (!blocks.array) {
            return HandOutFault::OnMedia;
        }
        for (std::size_t i = 0; i < m; ++i) {
            char* block = static_cast<char*>(allocator.Block(kNameField));
            if (!block) {
                return HandOutFault::OnMedia;
            }
            CopyName(block, plan.onMedia[i]);
            blocks.array[i] = block;
            // Raised only after the block is stored, so a failure on the next block frees exactly
            // the ones already in the array.
            blocks.made = i + 1;
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        CopyName(names[i], plan.units[i].name);
        if (marks) {
            marks[i] = plan.units[i].mark;
        }
    }
    if (nbToInstall) {
        *nbToInstall = n;
    }
    // From this release on, the caller owns the array and must give it back with delete[]; the
    // on-media blocks and their array need free instead.
    tabName = names.release();
    if (tabMedia) {
        *tabMedia = marks.release();
    }
    if (nbOnMedia) {
        if (tabOnMedia && m != 0) {
            *tabOnMedia = blocks.Release();
        }
        *nbOnMedia = m;
    }
    return HandOutFault::None;
}

// Returns the plan's size, or kPlanFailed with the cause in the information message when it is
// known. A plan of units without size also returns 0, so *nbToInstall is what tells it from an
// empty plan. With an empty plan tabName is not written.
uint64_t PlanEngine::GetSize(const ZELINSMediaToc& media, const _TabcharNameLength* names,
                             uint64_t nbNames, ZELINSType type, int mediaSizeFlag,
                             uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                             const ZELINSInstToc* inst, char** tabMedia, uint64_t* nbOnMedia,
                             char*** tabOnMedia, PlanAllocator& allocator) {
    try {
        PlanRequest request;
        request.rules = PlanRules::Size;
        request.names = names;
        request.nbNames = nbNames;
        request.type = type;
        request.mediaSizeFlag = mediaSizeFlag;
        request.inst = inst;
        // Asking for the count is enough to have the on-media list gathered, even without
        // tabOnMedia.
        request.onMedia = nbOnMedia != nullptr;
        const PlanMessages info = PlanMessages::ToInfoMessage();
        const PlanOutcome plan = PlanEngine(media, request, info).Run();
        switch (plan.status) {
        case PlanStatus::Failed:
            return kPlanFailed;
        case PlanStatus::Nothing:
            if (nbToInstall) {
                *nbToInstall = 0;
            }
            return 0;
        case PlanStatus::Planned:
            break;
        }
        switch (HandOut(plan, nbToInstall, tabName, tabMedia, nbOnMedia, tabOnMedia, allocator)) {
        case HandOutFault::None:
            return plan.total;
        case HandOutFault::Names:
            info.Append(" ZELInsMediaToc =  Allocation TabName  failed \n");
            return kPlanFailed;
        case HandOutFault::Marks:
            info.Append(" ZELInsMediaToc =  Allocation TabMedia  failed \n");
            return kPlanFailed;
        case HandOutFault::OnMedia:
            info.Append(MsgErrorNbToInstall());
            return kPlanFailed;
        }
        return kPlanFailed;
    } catch (...) {
        // No exception leaves the planner; running out of memory, for example, ends as an ordinary
        // failure without a message of its own.
        return kPlanFailed;
    }
}

} // namespace zel

uint64_t ZELINSMediaToc::GetSize(const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                                 int mediaSizeFlag, uint64_t* nbToInstall,
                                 _TabcharNameLength*& tabName, ZELINSInstToc* inst, char** tabMedia,
                                 uint64_t* nbOnMedia, char*** tabOnMedia) {
    zel::PlanAllocator allocator;
    return zel::PlanEngine::GetSize(*this, names, nbNames, type, mediaSizeFlag, nbToInstall,
                                    tabName, inst, tabMedia, nbOnMedia, tabOnMedia, allocator);
}

namespace {

// The field needs kNameMax + 1 characters, as longer text is cut to kNameMax and then terminated.
void CopyText(char* field, const std::string& text) {
    const std::size_t length = std::min(text.size(), zel::kNameMax);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

zel::PlanOutcome ExplainedPlan(const ZELINSMediaToc& media, ZELINSPlanner planner,
                               const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                               int mediaSizeFlag, int withOnMedia, const ZELINSInstToc* inst,
                               ZELUnicodeString* message) {
    // A service pack plan is for one name only, so any other count fails before the engine runs.
    if (planner == ZELINS_PLANNER_SPK) {
        zel::PlanOutcome failed;
        if (nbNames != 1 || !names) {
            return failed;
        }
        // RunServicePack is given a string in every case, so its messages land in this one when
        // the caller wants none.
        ZELUnicodeString scratch;
        return zel::PlanEngine::RunServicePack(media, zel::NameOf(names[0]), type, inst,
                                               message ? *message : scratch);
    }
    zel::PlanRequest request;
    request.rules = planner == ZELINS_PLANNER_GA ? zel::PlanRules::GA : zel::PlanRules::Size;
    request.names = names;
    request.nbNames = nbNames;
    request.type = type;
    request.inst = inst;
    // Explaining a plan runs the same engine but should not add GA trace lines.
    request.traces = false;
    if (request.rules == zel::PlanRules::Size) {
        request.mediaSizeFlag = mediaSizeFlag;
        // The on-media names are not returned by the explanation, yet the list's limit can make a
        // plan fail. The flag therefore has to match the GetSize call being explained.
        request.onMedia = withOnMedia != 0;
    }
    return zel::PlanEngine(media, request, zel::PlanMessages::To(message)).Run();
}

} // namespace

// Runs the planner again and reports why each unit is in the plan, in the same ascending sequence
// order as the planners' names. Bad arguments fail before the outputs are touched; after that, any
// failure leaves a count of 0 and a null array. On success the caller owns the records, which come
// from new[].
uint64_t ZELExplainPlan(const ZELINSMediaToc* media, ZELINSPlanner planner,
                        const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                        int mediaSizeFlag, int withOnMedia, const ZELINSInstToc* inst,
                        uint64_t* nbReasons, ZELINSPlanReason** reasons,
                        ZELUnicodeString* message) {
    if (!media || !nbReasons || !reasons ||
        (planner != ZELINS_PLANNER_SIZE && planner != ZELINS_PLANNER_GA &&
         planner != ZELINS_PLANNER_SPK)) {
        return zel::kPlanFailed;
    }
    *nbReasons = 0;
    *reasons = nullptr;
    try {
        const zel::PlanOutcome plan = ExplainedPlan(*media, planner, names, nbNames, type,
                                                    mediaSizeFlag, withOnMedia, inst, message);
        switch (plan.status) {
        case zel::PlanStatus::Failed:
            return zel::kPlanFailed;
        case zel::PlanStatus::Nothing:
            // Only GetSize takes an empty plan for an answer.
            return planner == ZELINS_PLANNER_SIZE ? 0 : zel::kPlanFailed;
        case zel::PlanStatus::Planned:
            break;
        }
        const std::size_t n = plan.units.size();
        std::unique_ptr<ZELINSPlanReason[]> records(new (std::nothrow) ZELINSPlanReason[n]);
        if (!records) {
            return zel::kPlanFailed;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const zel::PlannedUnit& unit = plan.units[i];
            CopyText(records[i].name, unit.name);
            records[i].kind = unit.reason.kind;
            CopyText(records[i].from, unit.reason.from);
            CopyText(records[i].condition, unit.reason.condition);
        }
        *nbReasons = n;
        *reasons = records.release();
        return plan.total;
    } catch (...) {
        return zel::kPlanFailed;
    }
}
