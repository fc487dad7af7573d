// Signals held off the calling thread for a scope.
#pragma once

#include <csignal>

namespace zel {

// Blocks every signal on the calling thread until it goes out of scope, then restores the
// mask it found. A thread started meanwhile keeps every signal blocked from its first
// instruction, so a signal meant for the caller never lands on it.
class AllSignalsBlocked {
  public:
    AllSignalsBlocked();
    ~AllSignalsBlocked();
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

} // namespace zel
