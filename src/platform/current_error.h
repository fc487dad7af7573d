// The error a value interface answers for the exception it caught.
#pragma once

#include "zeltoc/result.h"

namespace zel {

// The error of the exception being handled; called inside a catch block only. function
// begins the message: "ZELCheckRemoval: out of memory".
ZELError CurrentError(const char* function);

// An error of that code with the message "function: what".
ZELError ErrorOf(ZELErrorCode code, const char* function, const char* what);

} // namespace zel
