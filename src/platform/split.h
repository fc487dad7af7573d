// A text split on one character, read in place.
#pragma once

#include <cstddef>
#include <string_view>

namespace zel {

// Hands piece each part of text between separators, in order: empty parts between two
// separators too, and the part after the last separator when it is not empty (so "a\nb\n"
// and "a\nb" give "a" and "b", and "" gives nothing). Stops when piece answers false, and
// then answers false itself.
template <class Piece> bool ForEachPiece(std::string_view text, char separator, Piece&& piece) {
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find(separator, from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (!piece(text.substr(from, end - from))) {
            return false;
        }
        from = end + 1;
    }
    return true;
}

} // namespace zel
