/// @file
/// Named traces, active when ZELTraceNames lists the name (comma separated) or holds "all".
#pragma once

#include "zeltoc/export.h"

/// A named trace: lines printed on standard error while ZELTraceNames names it. Threads:
/// different objects on several threads at once (their lines may interleave); one object
/// on one thread at a time.
class ZEL_EXPORT ZELTrace {
  public:
    /// output "STDERR" is standard error; size is the line buffer hint.
    ZELTrace(const char* name, const char* output = "STDERR", int size = 1024);
    /// Whether ZELTraceNames named the trace when it was made.
    bool IsActive() const { return active_; }
    /// A printf-style line, printed only when the trace is active.
    void TraPrint(const char* format, ...) const ZEL_PRINTF_FORMAT(2, 3);

  private:
    bool active_ = false;
};
