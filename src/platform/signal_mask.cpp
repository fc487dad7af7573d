/*
 * Swaps the calling thread's whole signal mask, so nested scopes have to end innermost first.
 */
#include "platform/signal_mask.h"

#include <pthread.h>

namespace zel {

AllSignalsBlocked::AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
}

AllSignalsBlocked::~AllSignalsBlocked() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace zel
