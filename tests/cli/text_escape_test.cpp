// The escaping of names and paths in the text output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_escape.h"

namespace {

TEST(TextEscape, ControlBytesAreWrittenAsHexAndTheRestStays) {
    struct Case {
        std::string text;
        bool keepLineFeeds;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"/opt/suite/code/bin/libGEOM.so", false, "/opt/suite/code/bin/libGEOM.so"},
        {".\\linux64\\code\\a.so", false, ".\\linux64\\code\\a.so"},
        {"a\x1b[2Jb", false, "a\\x1b[2Jb"},
        {std::string("nul\0byte", 8), false, "nul\\x00byte"},
        {"tab\there\rcr", false, "tab\\x09here\\x0dcr"},
        {"del\x7f", false, "del\\x7f"},
        {"two\nlines", false, "two\\x0alines"},
        {"two\nlines\x1b", true, "two\nlines\\x1b"},
        // UTF-8 letters stay; the C1 controls go, in UTF-8 or as bytes of their own.
        {"Caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80", false,
         "Caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"csi\xc2\x9b"
         "31m",
         false, "csi\\xc2\\x9b31m"},
        {"nbsp\xc2\xa0", false, "nbsp\xc2\xa0"},
        {"csi\x9b"
         "31m",
         false, "csi\\x9b31m"},
        // A single-byte letter (Latin-1 e acute) is no control, nor a cut sequence's lead.
        {"Caf\xe9", false, "Caf\xe9"},
        // A cut sequence: its lead stays, a continuation byte in the C1 range does not.
        {"cut\xe6\x97", false, "cut\xe6\\x97"},
        {"cut\xe6\xa0", false, "cut\xe6\xa0"},
        {"cut\xc2", false, "cut\xc2"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zeltoc_cli::EscapeControls(c.text, c.keepLineFeeds), c.shown) << c.shown;
        std::string appended = "x:";
        zeltoc_cli::AppendEscaped(appended, c.text, c.keepLineFeeds);
        EXPECT_EQ(appended, "x:" + c.shown) << c.shown;
    }
}

} // namespace
