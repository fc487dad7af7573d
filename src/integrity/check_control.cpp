#include "zeltoc/check_control.h"

#include <atomic>
#include <string>
#include <unordered_set>
#include <vector>

#include "integrity/findings.h"
#include "zeltoc/check_result.h"

namespace {

// Lock-free atomics are the only shared objects a signal handler may touch.
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<int> gStopSignal{0};
std::atomic<int> gStopRequested{0};

// The observer and the unit under examination. The library is used from one thread at a
// time, so plain statics serve; they are confined to this file.
ZELCheckObserver gObserver{nullptr, nullptr, nullptr};
const char* gCurrentUnit = nullptr;
// The result that ZELCheckIntegrityWithFindings fills while its check runs.
ZELCheckResult* gCollector = nullptr;

std::optional<std::string> Owned(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The units the running check is narrowed to, if any.
const std::unordered_set<std::string>* gSelection = nullptr;

// The collector stands for one check and is withdrawn however the check ends.
class CollectorScope {
  public:
    explicit CollectorScope(ZELCheckResult& result) : previous_(gCollector) {
        gCollector = &result;
    }
    ~CollectorScope() { gCollector = previous_; }
    CollectorScope(const CollectorScope&) = delete;
    CollectorScope& operator=(const CollectorScope&) = delete;

  private:
    ZELCheckResult* previous_;
};

} // namespace

extern "C" {

void ZELCheckRequestStop(int signalNumber) {
    // The number first, so that a reader that sees the request also sees its number.
    gStopSignal.store(signalNumber, std::memory_order_relaxed);
    gStopRequested.store(1, std::memory_order_release);
}

void ZELCheckClearStop(void) {
    gStopRequested.store(0, std::memory_order_release);
    gStopSignal.store(0, std::memory_order_relaxed);
}

int ZELCheckStopRequested(int* signalNumber) {
    int number = 0;
    if (!zel::integrity::StopRequested(number)) {
        return 0;
    }
    if (signalNumber) {
        *signalNumber = number;
    }
    return 1;
}

void ZELCheckSetObserver(const ZELCheckObserver* observer) {
    gObserver = observer ? *observer : ZELCheckObserver{nullptr, nullptr, nullptr};
}

} // extern "C"

namespace zel::integrity {

bool StopRequested(int& signalNumber) {
    if (gStopRequested.load(std::memory_order_acquire) == 0) {
        return false;
    }
    signalNumber = gStopSignal.load(std::memory_order_relaxed);
    return true;
}

void NotifyFinding(const FindingFacts& facts) {
    const char* path = IsUnitKind(facts.kind) ? nullptr : facts.name;
    if (gObserver.finding) {
        std::vector<const char*> params;
        for (const std::string& param : facts.params) {
            params.push_back(param.c_str());
        }
        // The message is a view into the caller's string: a copy ends it for C.
        const std::string message(facts.message);
        const ZELCheckFinding finding{facts.kind,
                                      facts.shortKey,
                                      static_cast<int>(facts.type),
                                      gCurrentUnit,
                                      facts.name,
                                      facts.secondName,
                                      facts.reported ? 1 : 0,
                                      facts.messageKey,
                                      path,
                                      static_cast<int>(params.size()),
                                      params.empty() ? nullptr : params.data(),
                                      message.c_str(),
                                      facts.reason && *facts.reason ? facts.reason : nullptr};
        gObserver.finding(gObserver.user, &finding);
    }
    if (gCollector) {
        ZELCheckFindingValue value;
        value.kind = facts.kind;
        value.key = facts.shortKey ? facts.shortKey : "";
        value.messageKey = facts.messageKey ? facts.messageKey : "";
        value.type = static_cast<int>(facts.type);
        value.unit = Owned(gCurrentUnit);
        value.name = Owned(facts.name);
        value.secondName = Owned(facts.secondName);
        value.path = Owned(path);
        value.params = facts.params;
        value.reported = facts.reported;
        value.message = std::string(facts.message);
        value.reason = Owned(facts.reason && *facts.reason ? facts.reason : nullptr);
        gCollector->findings.push_back(std::move(value));
    }
}

void NotifyEntry(int index, int total, const char* name) {
    if (gCollector) {
        gCollector->entriesReached = index;
    }
    if (gObserver.entry) {
        gObserver.entry(gObserver.user, index, total, name);
    }
}

void NoteInterrupted(int signalNumber) {
    if (gCollector) {
        gCollector->interrupted = true;
        gCollector->signal = signalNumber;
    }
}

void NoteSkipList(ZELCheckSkipListState state, const std::string& path) {
    if (gCollector) {
        gCollector->skipList = ZELCheckSkipList{state, path};
    }
}

const char* CurrentUnit() {
    return gCurrentUnit;
}

ZELCheckResult CollectFindings(int entriesTotal, const std::function<int()>& check) {
    ZELCheckResult result;
    try {
        result.entriesTotal = entriesTotal;
        const CollectorScope collect(result);
        result.status = check();
    } catch (...) {
        // Findings that could not be kept leave a check that vouches for nothing.
        result.status = 0;
    }
    return result;
}

const std::unordered_set<std::string>* CurrentSelection() {
    return gSelection;
}

SelectionScope::SelectionScope(const std::unordered_set<std::string>& units)
    : previous_(gSelection) {
    gSelection = &units;
}

SelectionScope::~SelectionScope() {
    gSelection = previous_;
}

void NoteFileChecked(bool verified) {
    if (gCollector) {
        ++gCollector->filesChecked;
        if (verified) {
            ++gCollector->checksumsComputed;
        }
    }
}

UnitScope::UnitScope(const char* unit) : previous_(gCurrentUnit) {
    gCurrentUnit = unit;
}

UnitScope::~UnitScope() {
    gCurrentUnit = previous_;
}

} // namespace zel::integrity

ZELCheckResult ZELCheckIntegrityWithFindings(ZELINSInstToc& toc, ZELUnicodeString& message,
                                             const char* installDir, int checkLevel,
                                             int docRecords) {
    return zel::integrity::CollectFindings(toc.GetNbToc(), [&] {
        return toc.CheckIntegrity(message, installDir, checkLevel, docRecords);
    });
}
