#include "platform/current_error.h"

#include <cerrno>
#include <exception>
#include <new>
#include <string>
#include <system_error>

namespace zel {

ZELError ErrorOf(ZELErrorCode code, const char* function, const char* what) {
    ZELError error;
    error.code = code;
    error.message = std::string(function) + ": " + what;
    return error;
}

ZELError CurrentError(const char* function) {
    // Building the error needs memory too; without it the code alone still tells.
    try {
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const std::bad_alloc&) {
            ZELError error = ErrorOf(ZELErrorCode::OutOfMemory, function, "out of memory");
            error.systemReason = std::generic_category().message(ENOMEM);
            return error;
        } catch (const std::exception& failure) {
            return ErrorOf(ZELErrorCode::Internal, function, failure.what());
        } catch (...) {
            return ErrorOf(ZELErrorCode::Internal, function, "an unexpected failure");
        }
    } catch (...) {
        ZELError error;
        error.code = ZELErrorCode::OutOfMemory;
        return error;
    }
}

} // namespace zel
