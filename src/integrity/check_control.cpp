#include "zeltoc/check_control.h"

#include <atomic>

#include "integrity/findings.h"

namespace {

// Lock-free atomics are the only shared objects a signal handler may touch.
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<int> gStopSignal{0};
std::atomic<int> gStopRequested{0};

// The observer and the unit under examination. The library is used from one thread at a
// time, so plain statics serve; they are confined to this file.
ZELCheckObserver gObserver{nullptr, nullptr, nullptr};
const char* gCurrentUnit = nullptr;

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

void NotifyFinding(ZELCheckFindingKind kind, const char* shortKey, ZELINSType type,
                   const char* name, const char* secondName, bool reported) {
    if (!gObserver.finding) {
        return;
    }
    const ZELCheckFinding finding{kind, shortKey,   static_cast<int>(type), gCurrentUnit,
                                  name, secondName, reported ? 1 : 0};
    gObserver.finding(gObserver.user, &finding);
}

void NotifyEntry(int index, int total, const char* name) {
    if (gObserver.entry) {
        gObserver.entry(gObserver.user, index, total, name);
    }
}

UnitScope::UnitScope(const char* unit) : previous_(gCurrentUnit) {
    gCurrentUnit = unit;
}

UnitScope::~UnitScope() {
    gCurrentUnit = previous_;
}

} // namespace zel::integrity
