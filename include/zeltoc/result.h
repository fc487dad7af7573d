/// @file
/// The one way the library's value interfaces fail: a result that holds either the value
/// asked for or the error that prevented it, never both, never neither.
///
/// Used by ZELGetNeededBy, ZELGetNeeds, ZELCheckRemoval, ZELListUnits and
/// ZELCompareInventories. The classes' specified operations and the flat functions keep
/// their own answers.
///
/// Threads: a result is a value; copies are independent, one object is changed by one
/// thread at a time.
#pragma once

#include <optional>
#include <string>
#include <utility>

/// What kind of failure prevented a value.
enum class ZELErrorCode : int {
    None = 0,            ///< no failure: the result holds its value
    OutOfMemory = 1,     ///< memory ran out
    NotLoaded = 2,       ///< the TOC or inventory given did not load
    InvalidArgument = 3, ///< an argument the call cannot take (a null name)
    Internal = 4,        ///< any other failure inside the library; `message` tells it
};

/// Why a call gave no value.
struct ZELError {
    ZELErrorCode code = ZELErrorCode::None; ///< the kind of failure
    /// What failed, for a reader, beginning with the function's name.
    std::string message;
    /// The system's reason (the text of the errno value) when the system gave one; else empty.
    std::string systemReason;
};

/// Field by field.
inline bool operator==(const ZELError& a, const ZELError& b) {
    return a.code == b.code && a.message == b.message && a.systemReason == b.systemReason;
}
/// Field by field.
inline bool operator!=(const ZELError& a, const ZELError& b) {
    return !(a == b);
}

/// The value a call answers, or the error that prevented it.
template <typename T> class ZELResult {
  public:
    /// A result holding its value.
    ZELResult(T value) : value_(std::move(value)) {}
    /// A failed result. An error whose code is None is taken for an internal failure: a
    /// result without its value is never a success.
    ZELResult(ZELError error) : error_(std::move(error)) {
        if (error_.code == ZELErrorCode::None) {
            error_.code = ZELErrorCode::Internal;
        }
    }

    /// True when the result holds its value.
    bool ok() const noexcept { return value_.has_value(); }
    /// As ok().
    explicit operator bool() const noexcept { return ok(); }

    /// The value; throws std::bad_optional_access when the call failed.
    const T& value() const& { return value_.value(); }
    /// The value; throws std::bad_optional_access when the call failed.
    T& value() & { return value_.value(); }
    /// The value, moved out (a value, so that a member of a temporary result never dangles);
    /// throws std::bad_optional_access when the call failed.
    T value() && { return std::move(value_).value(); }
    /// The value; only when ok().
    const T& operator*() const& { return *value_; }
    /// The value; only when ok().
    T& operator*() & { return *value_; }
    /// The value's members; only when ok().
    const T* operator->() const { return &*value_; }
    /// The value's members; only when ok().
    T* operator->() { return &*value_; }

    /// The error; its code is None when the result holds its value.
    const ZELError& error() const noexcept { return error_; }

  private:
    std::optional<T> value_;
    ZELError error_;
};

/// Equal when both hold equal values, or both fail with equal errors.
template <typename T> bool operator==(const ZELResult<T>& a, const ZELResult<T>& b) {
    if (a.ok() != b.ok()) {
        return false;
    }
    return a.ok() ? *a == *b : a.error() == b.error();
}
/// Not equal.
template <typename T> bool operator!=(const ZELResult<T>& a, const ZELResult<T>& b) {
    return !(a == b);
}
/// Equal when the result holds a value equal to `value`.
template <typename T> bool operator==(const ZELResult<T>& result, const T& value) {
    return result.ok() && *result == value;
}
/// Not equal.
template <typename T> bool operator!=(const ZELResult<T>& result, const T& value) {
    return !(result == value);
}
