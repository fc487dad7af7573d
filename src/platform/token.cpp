/*
 * Cuts a text into pieces from the cursor pos_, which both overloads move forward, so calls with a
 * separator and calls that split at blanks can be mixed. Once the text is used up, both return an
 * empty string.
 */
#include "zeltoc/platform/token.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

ZELUnicodeString ZELToken::GetNextToken(const ZELUnicodeString& separator) {
    if (pos_ >= text_.size()) {
        return ZELUnicodeString();
    }
    const std::string& sep = separator.str();
    // An empty separator counts as not found, so the whole remainder comes back.
    const std::size_t at = sep.empty() ? std::string::npos : text_.find(sep, pos_);
    std::string field;
    if (at == std::string::npos) {
        field = text_.substr(pos_);
        pos_ = text_.size();
    } else {
        field = text_.substr(pos_, at - pos_);
        pos_ = at + sep.size();
    }
    return ZELUnicodeString(field);
}

ZELUnicodeString ZELToken::GetNextToken() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) {
        ++pos_;
    }
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) {
        ++pos_;
    }
    return ZELUnicodeString(text_.substr(begin, pos_ - begin));
}
