/*
 * Checks that ForEachPiece cuts a text at a separator, hands the parts over in order and stops
 * early when told to.
 */
#include "platform/split.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Copies each piece into a string of its own and always returns true, so the whole text is
// visited.
std::vector<std::string> Pieces(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    zel::ForEachPiece(text, separator, [&](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
    });
    return pieces;
}

TEST(ForEachPiece, GivesEveryPartBetweenSeparatorsAndANonEmptyLastOne) {
    using V = std::vector<std::string>;
    // An empty part is kept except at the end: "a\n" gives one piece, not two. Blanks stay, as in
    // " all ".
    const struct {
        const char* text;
        char separator;
        V pieces;
    } cases[] = {
        {"", '\n', {}},
        {"\n", '\n', {""}},
        {"a", '\n', {"a"}},
        {"a\n", '\n', {"a"}},
        {"a\nb", '\n', {"a", "b"}},
        {"a\nb\n", '\n', {"a", "b"}},
        {"a\n\nb", '\n', {"a", "", "b"}},
        {"\n\na\n", '\n', {"", "", "a"}},
        {"/usr//lib/", '/', {"", "usr", "", "lib"}},
        {"TOC, all ,", ',', {"TOC", " all "}},
        {"a:b", '/', {"a:b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pieces(c.text, c.separator), c.pieces) << '"' << c.text << '"';
    }
}

TEST(ForEachPiece, StopsWhenThePieceSaysSo) {
    std::vector<std::string> seen;
    // The callback records "b" before returning false, so "b" is seen, "c" is not, and the call
    // answers false.
    const bool whole = zel::ForEachPiece("a,b,c", ',', [&](std::string_view piece) {
        seen.emplace_back(piece);
        return piece != "b";
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(zel::ForEachPiece("a,b", ',', [](std::string_view) { return true; }));
}

} // namespace
