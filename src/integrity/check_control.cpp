/*
 * Keeps the process-wide stop request and default observer, and carries what a check finds to its
 * observer and to the result its caller gets back. A signal handler sets the stop through atomics,
 * and the walk asks for it before it steps into an entry. Each check copies the default observer
 * into its own context, where the call's options may replace it. The notifying functions work
 * through that context: they call the observer's callbacks where set, and fill the collector that
 * is in place only while CollectFindings runs its check.
 */
#include "zeltoc/check_control.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "integrity/examine_pool.h"
#include "integrity/findings.h"
#include "zeltoc/check_result.h"

namespace {

// Lock-free atomics are the only shared objects a signal handler may touch.
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<int> gStopSignal{0};
// Kept apart from the number, so that a request made with number 0 still counts; the walk then
// reports the interruption without a signal number.
std::atomic<int> gStopRequested{0};

// The stop request is process-wide by nature: a signal is sent to the process, and its
// handler can reach nothing else.

// The observer of the checks that are given none (CheckIntegrity and the operations called
// on their own), process-wide as its setter is; each check copies it when it starts, under
// the lock, so that a setter on another thread never tears it.
std::mutex gObserverMutex;
ZELCheckObserver gObserver{nullptr, nullptr, nullptr};

// Keeps a null text distinct from an empty one: null gives no value, "" gives an empty string.
std::optional<std::string> Owned(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The collector stands for one check and is withdrawn however the check ends.
class CollectorScope {
  public:
    CollectorScope(zel::integrity::CheckContext& context, ZELCheckResult& result)
        : context_(context), previous_(context.collector) {
        context_.collector = &result;
    }
    // Puts back the collector found at the start, not null, so a scope opened inside another
    // leaves the outer one collecting.
    ~CollectorScope() { context_.collector = previous_; }
    CollectorScope(const CollectorScope&) = delete;
    CollectorScope& operator=(const CollectorScope&) = delete;

  private:
    zel::integrity::CheckContext& context_;
    ZELCheckResult* previous_;
};

} // namespace

extern "C" {

void ZELCheckRequestStop(int signalNumber) {
    // The number first, so that a reader that sees the request also sees its number.
    gStopSignal.store(signalNumber, std::memory_order_relaxed);
    // The release store pairs with the acquire load in StopRequested; with a relaxed store a
    // reader could see the request and still read the old number.
    gStopRequested.store(1, std::memory_order_release);
}

// RunCheck reads the request without withdrawing it, so one left standing ends the next walk
// before its first entry.
void ZELCheckClearStop(void) {
    gStopRequested.store(0, std::memory_order_release);
    gStopSignal.store(0, std::memory_order_relaxed);
}

int ZELCheckStopRequested(int* signalNumber) {
    int number = 0;
    if (!zel::integrity::StopRequested(number)) {
        return 0;
    }
    // The caller's number is written only when a stop is pending, and null is accepted from a
    // caller that needs just the answer.
    if (signalNumber) {
        *signalNumber = number;
    }
    return 1;
}

// Null removes the observer. The struct is copied but not what its user pointer leads to, which
// must outlive the checks that already took their copy.
void ZELCheckSetObserver(const ZELCheckObserver* observer) {
    const ZELCheckObserver copy =
        observer ? *observer : ZELCheckObserver{nullptr, nullptr, nullptr};
    const std::lock_guard lock(gObserverMutex);
    gObserver = copy;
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

CheckContext CheckContext::Installed() {
    CheckContext context;
    {
        // Held for the copy only: the callbacks run later without the lock, so an observer may
        // itself call ZELCheckSetObserver without deadlock.
        const std::lock_guard lock(gObserverMutex);
        context.observer = gObserver;
    }
    context.jobs = CheckJobs();
    return context;
}

CheckContext CheckContext::For(const ZELCheckOptions& options) {
    CheckContext context = Installed();
    if (options.observer) {
        context.observer = *options.observer;
    }
    // 0 keeps the count from CheckJobs; another value goes through ClampJobs first.
    if (options.jobs != 0) {
        context.jobs = ClampJobs(options.jobs);
    }
    // Without a list here the context keeps none, and LoadSkipList falls back to the
    // ZELReffilesPath environment variable.
    if (options.skipList) {
        context.skipList = options.skipList;
    }
    return context;
}

void NotifyFinding(CheckContext& context, const FindingFacts& facts) {
    const char* path = IsUnitKind(facts.kind) ? nullptr : facts.name;
    const ZELCheckObserver& observer = context.observer;
    if (observer.finding) {
        // These pointers borrow from facts.params, and the finding points into locals too, so an
        // observer must copy whatever it keeps after its callback returns.
        std::vector<const char*> params;
        for (const std::string& param : facts.params) {
            params.push_back(param.c_str());
        }
        // The message is a view into the caller's string: a copy ends it for C.
        const std::string message(facts.message);
        const ZELCheckFinding finding{facts.kind,
                                      facts.shortKey,
                                      static_cast<int>(facts.type),
                                      context.unit,
                                      facts.name,
                                      facts.secondName,
                                      facts.reported ? 1 : 0,
                                      facts.messageKey,
                                      path,
                                      static_cast<int>(params.size()),
                                      params.empty() ? nullptr : params.data(),
                                      message.c_str(),
                                      facts.reason && *facts.reason ? facts.reason : nullptr};
        observer.finding(observer.user, &finding);
    }
    // Independent of the observer: with both set, the finding goes to both. The collector takes
    // owned copies, since its result outlives the facts.
    if (context.collector) {
        ZELCheckFindingValue value;
        value.kind = facts.kind;
        value.key = facts.shortKey ? facts.shortKey : "";
        value.messageKey = facts.messageKey ? facts.messageKey : "";
        value.type = static_cast<int>(facts.type);
        value.unit = Owned(context.unit);
        value.name = Owned(facts.name);
        value.secondName = Owned(facts.secondName);
        value.path = Owned(path);
        value.params = facts.params;
        value.reported = facts.reported;
        value.message = std::string(facts.message);
        value.reason = Owned(facts.reason && *facts.reason ? facts.reason : nullptr);
        context.collector->findings.push_back(std::move(value));
    }
}

void NotifyEntry(CheckContext& context, int index, int total, const char* name) {
    // Recorded as the entry begins, before its files are told. A stop seen before the third
    // selected entry therefore leaves entriesReached at 2.
    if (context.collector) {
        context.collector->entriesReached = index;
    }
    if (context.observer.entry) {
        context.observer.entry(context.observer.user, index, total, name);
    }
}

void NoteInterrupted(CheckContext& context, int signalNumber) {
    if (context.collector) {
        context.collector->interrupted = true;
        context.collector->signal = signalNumber;
    }
}

void NoteSkipList(CheckContext& context, ZELCheckSkipListState state, const std::string& path) {
    if (context.collector) {
        context.collector->skipList = ZELCheckSkipList{state, path};
    }
}

ZELCheckResult CollectFindings(CheckContext& context, int entriesTotal,
                               const std::function<int()>& check) {
    ZELCheckResult result;
    try {
        result.entriesTotal = entriesTotal;
        // Declared inside the try and after result, so the pointer to result is withdrawn on
        // return and on a throw alike, before result leaves the function. Findings gathered before
        // a throw stay in it.
        const CollectorScope collect(context, result);
        result.status = check();
    } catch (...) {
        // Findings that could not be kept leave a check that vouches for nothing.
        result.status = 0;
    }
    return result;
}

// A verified file raises both counters: three files of which two are verified give filesChecked 3
// and checksumsComputed 2.
void NoteFileChecked(CheckContext& context, bool verified) {
    if (context.collector) {
        ++context.collector->filesChecked;
        if (verified) {
            ++context.collector->checksumsComputed;
        }
    }
}

UnitScope::UnitScope(CheckContext& context, const char* unit)
    : context_(context), previous_(context.unit) {
    // Only the pointer is kept, so the name must outlive the scope. WalkQueued opens one with null
    // and changes the unit directly within it; the destructor still restores the earlier unit.
    context_.unit = unit;
}

UnitScope::~UnitScope() {
    context_.unit = previous_;
}

} // namespace zel::integrity

ZELCheckResult ZELCheckIntegrityWithFindings(ZELINSInstToc& toc, ZELUnicodeString& message,
                                             const char* installDir, int checkLevel,
                                             int docRecords) {
    return ZELCheckIntegrityWithFindings(toc, message, installDir, checkLevel, docRecords,
                                         ZELCheckOptions());
}

ZELCheckResult ZELCheckIntegrityWithFindings(ZELINSInstToc& toc, ZELUnicodeString& message,
                                             const char* installDir, int checkLevel, int docRecords,
                                             const ZELCheckOptions& options) {
    // The context belongs to this call alone, so checks running at once do not share a collector
    // or a current unit; the stop request still reaches them all.
    zel::integrity::CheckContext context = zel::integrity::CheckContext::For(options);
    return zel::integrity::CollectFindings(context, toc.GetNbToc(), [&] {
        return zel::integrity::RunCheck(toc, context, message, installDir, checkLevel, docRecords);
    });
}
