/*
 * Pins down the exact results of ZELUnicodeString's replacing, number conversion, searching,
 * cutting and padding, largely through tables of edge cases. Conversions report failure by a
 * nonzero result and leave the target untouched, while positions outside the text are clamped or
 * give an empty or -1 result. Each test builds its own strings, so none depends on another.
 */
#include "zeltoc/platform/unicode_string.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

// One pass is not enough, because the search resumes after the text just put in. In ":::" the
// first two colons become ": :" and the third is left touching them, giving ": ::"; the second
// pass splits that last pair. Two passes suffice for longer runs as well: four colons become ": ::
// :" and then ": : : :".
TEST(UnicodeString, ReplaceAllTwiceFillsEveryEmptyField) {
    ZELUnicodeString line(":::");
    line.ReplaceAll("::", ": :");
    EXPECT_EQ(line.str(), ": ::");
    line.ReplaceAll("::", ": :");
    EXPECT_EQ(line.str(), ": : :");

    ZELUnicodeString record("code:FWK:KLM::::5120:");
    record.ReplaceAll("::", ": :");
    record.ReplaceAll("::", ": :");
    EXPECT_EQ(record.str(), "code:FWK:KLM: : : :5120:");
}

TEST(UnicodeString, ReplaceAllAndReplaceSubString) {
    ZELUnicodeString s("aaaa");
    s.ReplaceAll("aa", "a");
    EXPECT_EQ(s.str(), "aa"); // no overlap, no rescan of what was put in
    // An empty pattern changes nothing; it would otherwise match at every position.
    s.ReplaceAll("", "x");
    EXPECT_EQ(s.str(), "aa");
    // The new text contains the pattern itself, so searching it again would never end.
    s.ReplaceAll("a", "ab");
    EXPECT_EQ(s.str(), "abab");

    ZELUnicodeString r("one two two");
    // Only the first occurrence is replaced; 0 reports a replacement and -1 that nothing matched.
    EXPECT_EQ(r.ReplaceSubString("two", "2"), 0);
    EXPECT_EQ(r.str(), "one 2 two");
    EXPECT_EQ(r.ReplaceSubString("three", "3"), -1);
    EXPECT_EQ(r.str(), "one 2 two");
}

// Blanks around the number are accepted, but anything else left over makes the whole text fail.
// The limits are tried on both sides: 2147483647 converts and 2147483648 does not.
TEST(UnicodeString, ConvertToIntTable) {
    struct Case {
        const char* text;
        const char* format;
        int result; // 0 converts
        int value;  // the value after the call, which starts at 77
    };
    const Case cases[] = {
        {"42", "%d", 0, 42},
        {"  -17\t", "%d", 0, -17},
        {"+5", "%d", 0, 5},
        {"2147483647", "%d", 0, 2147483647},
        {"-2147483648", "%d", 0, INT32_MIN},
        {"2147483648", "%d", 1, 77},
        {"-2147483649", "%d", 1, 77},
        {"", "%d", 1, 77},
        {"   ", "%d", 1, 77},
        {"12x", "%d", 1, 77},
        {"1 2", "%d", 1, 77},
        {"-", "%d", 1, 77},
        {"+-3", "%d", 1, 77},
        {"7", "%u", 0, 7},
        {"-7", "%u", 1, 77},
        {"4294967295", "%u", 1, 77}, // past what an int holds
    };
    for (const Case& c : cases) {
        // The 77 shows that a failed conversion does not write to the target.
        int value = 77;
        EXPECT_EQ(ZELUnicodeString(c.text).ConvertToNum(value, c.format), c.result)
            << '"' << c.text << "\" " << c.format;
        EXPECT_EQ(value, c.value) << '"' << c.text << "\" " << c.format;
    }
}

// The type of the target sets the range, not the format: 4294967296 converts under %u because the
// value is 64 bits wide. A minus sign is refused even in "-0", so no negative text can wrap to a
// large number.
TEST(UnicodeString, ConvertToUnsigned64Table) {
    struct Case {
        const char* text;
        const char* format;
        int result;
        uint64_t value; // starts at 77
    };
    const Case cases[] = {
        {"20480", "%I64u", 0, 20480},
        {" 18446744073709551615 ", "%I64u", 0, UINT64_MAX},
        {"18446744073709551616", "%I64u", 1, 77},
        {"99999999999999999999", "%I64u", 1, 77},
        {"-1", "%I64u", 1, 77},
        {"-0", "%u", 1, 77},
        {"0", "%u", 0, 0},
        {"4294967296", "%u", 0, 4294967296ull},
        {"12 ", "%llu", 0, 12},
        {"", "%I64u", 1, 77},
        {"1e3", "%I64u", 1, 77},
    };
    for (const Case& c : cases) {
        uint64_t value = 77;
        EXPECT_EQ(ZELUnicodeString(c.text).ConvertToNum(value, c.format), c.result)
            << '"' << c.text << "\" " << c.format;
        EXPECT_EQ(value, c.value) << '"' << c.text << "\" " << c.format;
    }
    uint32_t narrow = 77;
    EXPECT_EQ(ZELUnicodeString("4294967295").ConvertToNum(narrow), 0);
    EXPECT_EQ(narrow, UINT32_MAX);
    // One past the 32-bit limit is refused, not wrapped to 0, and the earlier value stays.
    EXPECT_NE(ZELUnicodeString("4294967296").ConvertToNum(narrow), 0);
    EXPECT_EQ(narrow, UINT32_MAX);
}

TEST(UnicodeString, BuildFromNum) {
    ZELUnicodeString s("old");
    EXPECT_EQ(s.BuildFromNum(-12, "%d"), 0);
    EXPECT_EQ(s.str(), "-12");
    s.BuildFromNum(UINT64_MAX, "%I64u");
    EXPECT_EQ(s.str(), "18446744073709551615");
    s.BuildFromNum(static_cast<uint64_t>(5120), "%llu");
    EXPECT_EQ(s.str(), "5120");
    // Under %u the int is shown as its 32-bit unsigned pattern, so -1 becomes 4294967295.
    s.BuildFromNum(-1, "%u");
    EXPECT_EQ(s.str(), "4294967295");
    s.BuildFromNum(static_cast<uint32_t>(3000000000u));
    EXPECT_EQ(s.str(), "3000000000");
}

TEST(UnicodeString, SearchStripSubStringResizeTable) {
    const ZELUnicodeString abc("abcabc");
    // The arguments after the text are the start position and which occurrence to find. In
    // "abcabc" the matches lie at 1 and 4, so both starting at 2 and asking for the second give 4.
    EXPECT_EQ(abc.SearchSubString("bc", 0, 1), 1);
    EXPECT_EQ(abc.SearchSubString("bc", 2, 1), 4);
    EXPECT_EQ(abc.SearchSubString("bc", 0, 2), 4);
    EXPECT_EQ(abc.SearchSubString("x", 0, 1), -1);
    EXPECT_EQ(abc.SearchSubString("x", 0, 2), -1);
    EXPECT_EQ(abc.SearchSubString("", 0, 1), -1);
    EXPECT_EQ(abc.SearchSubString("c", 6, 1), -1);
    EXPECT_EQ(abc.SearchSubString("a", 99, 1), -1);

    // Mode 1 strips the front, 2 the end and 3 both. Only the given character goes, so tabs
    // survive stripping blanks.
    struct StripCase {
        const char* text;
        int mode;
        const char* expected;
    };
    const StripCase strips[] = {
        {"  a b  ", 3, "a b"}, {"  a b  ", 2, "  a b"}, {"  a b  ", 1, "a b  "}, {"   ", 3, ""},
        {"", 3, ""},           {"\ta\t", 3, "\ta\t"},
    };
    for (const StripCase& c : strips) {
        EXPECT_EQ(ZELUnicodeString(c.text).Strip(c.mode, ' ').str(), c.expected)
            << '"' << c.text << "\" mode " << c.mode;
    }
    EXPECT_EQ(ZELUnicodeString("xxaxx").Strip(3, 'x').str(), "a");

    struct SubCase {
        int start;
        int length;
        const char* expected;
    };
    // A length past the end is cut, so 4 and 10 give "bc". A negative start counts as 0 without
    // shortening the length: -2 and 2 give "ab".
    const SubCase subs[] = {{0, 3, "abc"}, {4, 10, "bc"}, {6, 1, ""},
                            {9, 2, ""},    {-2, 2, "ab"}, {1, -1, ""}};
    for (const SubCase& c : subs) {
        EXPECT_EQ(abc.SubString(c.start, c.length).str(), c.expected) << c.start << "," << c.length;
    }

    ZELUnicodeString r("abc");
    // Growing pads with the given character, shrinking cuts the end, and a negative size empties
    // the string.
    r.Resize(5, '.', 1);
    EXPECT_EQ(r.str(), "abc..");
    r.Resize(2, '.', 1);
    EXPECT_EQ(r.str(), "ab");
    r.Resize(-1, '.', 1);
    EXPECT_EQ(r.str(), "");
}

TEST(UnicodeString, ValueSemanticsAndEdits) {
    ZELUnicodeString a("label é");
    ZELUnicodeString b = a;
    b.Append(" more");
    EXPECT_EQ(a.str(), "label é");
    // The accented letter takes two bytes in UTF-8, so 5 letters, a blank and 2 bytes make 8.
    EXPECT_EQ(a.GetLengthInChar(), 8); // bytes
    EXPECT_NE(a != b, 0);
    EXPECT_EQ(a != ZELUnicodeString("label é"), 0);

    // A null pointer acts as an empty text, both here and in Append.
    ZELUnicodeString n(static_cast<const char*>(nullptr));
    EXPECT_EQ(n.str(), "");
    n.Append(static_cast<const char*>(nullptr)).Append("x");
    EXPECT_EQ(n.str(), "x");

    ZELUnicodeString s("ac");
    // Positions outside the text are clamped: "ac" becomes "abc", 99 adds at the end for "abcd",
    // and -4 adds at the front for ">abcd".
    s.Insert(1, "b").Insert(99, "d").Insert(-4, ">");
    EXPECT_EQ(s.str(), ">abcd");
}

} // namespace
