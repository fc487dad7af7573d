/// @file
/// Tokenizer over a string.
#pragma once

#include <string>

#include "zeltoc/export.h"
#include "zeltoc/platform/unicode_string.h"

/// Cuts a copy of a string into fields, from the left. Threads: different objects on
/// several threads at once; one object on one thread at a time.
class ZEL_EXPORT ZELToken {
  public:
    /// A tokenizer over a copy of text, at its start.
    explicit ZELToken(const ZELUnicodeString& text) : text_(text.str()) {}
    /// The next field up to the separator (the separator consumed); an empty string
    /// when nothing is left. Adjacent separators give an empty field.
    ZELUnicodeString GetNextToken(const ZELUnicodeString& separator);
    /// The next word separated by blanks or tabs; an empty string when nothing is left.
    ZELUnicodeString GetNextToken();

  private:
    std::string text_;
    std::size_t pos_ = 0;
};
