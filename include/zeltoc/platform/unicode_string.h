/// @file
/// The platform's string: a byte string with value semantics. Positions and lengths
/// count bytes; text passes through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zeltoc/export.h"

/// One byte of a ZELUnicodeString. A value: any thread.
class ZEL_EXPORT ZELUnicodeChar {
  public:
    /// The byte c.
    ZELUnicodeChar(char c = '\0') : c_(c) {}
    /// The byte.
    char Get() const { return c_; }

  private:
    char c_;
};

/// The library's string: the bytes of a text, owned, with value semantics (copies are
/// independent). Positions and lengths count bytes; no encoding is assumed or checked.
/// Threads: as a std::string: different objects on several threads at once, one object
/// read on several (its const operations) while no thread changes it.
class ZEL_EXPORT ZELUnicodeString {
  public:
    /// The empty string.
    ZELUnicodeString() = default;
    /// A copy of text up to its NUL; null gives the empty string.
    ZELUnicodeString(const char* text);
    /// A copy of text.
    ZELUnicodeString(const std::string& text) : s_(text) {}
    /// Takes text.
    ZELUnicodeString(std::string&& text) noexcept : s_(std::move(text)) {}
    /// A copy.
    ZELUnicodeString(const ZELUnicodeString&) = default;
    /// Takes the other's text, leaving it valid.
    ZELUnicodeString(ZELUnicodeString&&) noexcept = default;
    /// Copies the other's text.
    ZELUnicodeString& operator=(const ZELUnicodeString&) = default;
    /// Takes the other's text.
    ZELUnicodeString& operator=(ZELUnicodeString&&) noexcept = default;
    /// Copies text up to its NUL; null empties the string.
    ZELUnicodeString& operator=(const char* text);
    ~ZELUnicodeString() = default;

    /// Appends text; returns this string.
    ZELUnicodeString& Append(const ZELUnicodeString& text);
    /// Appends text up to its NUL (nothing for null); returns this string.
    ZELUnicodeString& Append(const char* text);
    /// Inserts at a byte position; a position past the end appends.
    ZELUnicodeString& Insert(int position, const ZELUnicodeString& text);

    /// Valid while the string is unchanged.
    const char* ConvertToChar() const { return s_.c_str(); }
    /// The length in bytes.
    int GetLengthInChar() const { return static_cast<int>(s_.size()); }

    /// The decimal text of a number; format "%d" for int, "%I64u" (or "%llu") for uint64_t.
    /// Returns 0.
    int BuildFromNum(int value, const char* format = "%d");
    /// The decimal text of an unsigned 64-bit value; returns 0.
    int BuildFromNum(uint64_t value, const char* format = "%I64u");
    /// Also for unsigned 32-bit values, which would otherwise be ambiguous between the two.
    int BuildFromNum(uint32_t value, const char* format = "%u");

    /// Reads a decimal number ("%d" or "%u" into int; "%u" or "%I64u" into uint64_t).
    /// Leading and trailing blanks are allowed; an unsigned format refuses a '-' sign, and
    /// "%u" into int refuses a value past INT_MAX. Returns 0 when the whole text converts;
    /// otherwise non-zero and the value is left unchanged.
    int ConvertToNum(int& value, const char* format = "%d") const;
    /// Reads an unsigned 64-bit number, as the int form reads; a value past 2^64 - 1 does not
    /// convert.
    int ConvertToNum(uint64_t& value, const char* format = "%I64u") const;
    /// "%u" into an unsigned 32-bit value; a number past its range does not convert.
    int ConvertToNum(uint32_t& value, const char* format = "%u") const;

    /// Every occurrence of oldText, left to right, without overlap.
    void ReplaceAll(const ZELUnicodeString& oldText, const ZELUnicodeString& newText);
    /// The first occurrence; 0 when replaced, -1 when absent.
    int ReplaceSubString(const ZELUnicodeString& oldText, const ZELUnicodeString& newText);
    /// Mode 1: first occurrence at or after start; mode 2: last occurrence. -1 when absent.
    int SearchSubString(const ZELUnicodeString& text, int start, int mode) const;
    /// Mode 3: both ends; mode 2: end only; mode 1: start only.
    ZELUnicodeString Strip(int mode, ZELUnicodeChar c) const;
    /// Cuts to, or pads with fill up to, length bytes.
    void Resize(int length, ZELUnicodeChar fill, int flag = 1);
    /// start and length are clamped to the string.
    ZELUnicodeString SubString(int start, int length) const;

    /// 1 when the texts differ, 0 when they are the same bytes.
    int operator!=(const ZELUnicodeString& other) const { return s_ != other.s_ ? 1 : 0; }
    /// Whether the texts are the same bytes.
    bool operator==(const ZELUnicodeString& other) const { return s_ == other.s_; }

    /// The text, valid while the string is unchanged.
    const std::string& str() const { return s_; }

  private:
    std::string s_;
};

/// The catalog and key names of the message catalog. Threads: as ZELUnicodeString.
class ZEL_EXPORT ZELString {
  public:
    /// A copy of text; null gives "".
    ZELString(const char* text = "") : s_(text ? text : "") {}
    /// The text, valid while the object lives.
    const char* ConvertToChar() const { return s_.c_str(); }

  private:
    std::string s_;
};
