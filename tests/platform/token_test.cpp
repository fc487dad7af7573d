#include "zeltoc/platform/token.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every token up to the first empty one (at most 20, against a tokenizer that never ends).
std::vector<std::string> Fields(const char* text, const char* separator) {
    ZELToken token{ZELUnicodeString(text)};
    std::vector<std::string> fields;
    for (int i = 0; i < 20; ++i) {
        const ZELUnicodeString field =
            separator ? token.GetNextToken(separator) : token.GetNextToken();
        if (field.str().empty()) {
            break;
        }
        fields.push_back(field.str());
    }
    return fields;
}

TEST(Token, SeparatorFields) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Fields("code:FWK: :KLM", ":"), (V{"code", "FWK", " ", "KLM"}));
    EXPECT_EQ(Fields("a:b:", ":"), (V{"a", "b"}));
    EXPECT_EQ(Fields("PQR/STU", "/"), (V{"PQR", "STU"}));
    EXPECT_EQ(Fields("a--b--", "--"), (V{"a", "b"}));
    EXPECT_EQ(Fields("", ":"), V{});

    // Adjacent separators give an empty field in place, and the fields after it follow.
    ZELToken token{ZELUnicodeString("a::b")};
    EXPECT_EQ(token.GetNextToken(":").str(), "a");
    EXPECT_EQ(token.GetNextToken(":").str(), "");
    EXPECT_EQ(token.GetNextToken(":").str(), "b");
    EXPECT_EQ(token.GetNextToken(":").str(), "");
    EXPECT_EQ(token.GetNextToken(":").str(), "");
}

TEST(Token, BlankSeparatedWords) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Fields("  KLM.OLD \t XYZ  A ", nullptr), (V{"KLM.OLD", "XYZ", "A"}));
    EXPECT_EQ(Fields("one", nullptr), V{"one"});
    EXPECT_EQ(Fields(" \t ", nullptr), V{});

    // The two forms share one position.
    ZELToken token{ZELUnicodeString("x y:z")};
    EXPECT_EQ(token.GetNextToken().str(), "x");
    EXPECT_EQ(token.GetNextToken(":").str(), " y");
    EXPECT_EQ(token.GetNextToken().str(), "z");
    EXPECT_EQ(token.GetNextToken().str(), "");
}

} // namespace
