// What a medium's load tells besides its entries: prefix numbers that do not convert,
// sequence numbers carried twice, and an inventory given where a medium's TOC is expected.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "zeltoc/media_toc.h"

namespace {

using zeltest::ScratchDir;

// An inventory line as it stands; a medium's line is the same text after "mark:seq:size:", which
// the tests put in front.
std::string Entry(const std::string& name) {
    return "code:PRD:" + name + "::::1:20120101120000:OSA:GA3:0:Label of " + name + ":";
}

// Every warning as "line kind field text firstLine".
std::vector<std::string> Warnings(const ZELINSMediaToc& media) {
    // firstLine is 0 unless the warning is about a repeated sequence number, where it names the
    // line that carried the number first.
    std::vector<std::string> told;
    for (int i = 0; i < media.GetNbLoadWarnings(); ++i) {
        const ZELINSLoadWarning& w = *media.GetLoadWarning(i);
        told.push_back(std::to_string(w.line) + " " + std::to_string(w.kind) + " " + w.field + " " +
                       w.text + " " + std::to_string(w.firstLine));
    }
    return told;
}

TEST(MediaLoad, PrefixNumbersAndRepeatedSequenceNumbersAreTold) {
    ScratchDir dir;
    const std::string path =
        dir.Write("TOC", "1:3:100:" + Entry("A") + "\n" +      // fine
                             "1:12k:-5:" + Entry("B") + "\n" + // neither converts: seq 0
                             "1:3:18446744073709551616:" + Entry("C") + "\n" + // seq of A
                             " : :   :" + Entry("D") + "\n" +        // blank fields: no warning
                             "1:4294967296:7:" + Entry("E") + "\n" + // past INT_MAX: seq 0
                             "2:3:1:" + Entry("F") + "\n");
    ZELINSMediaToc media;
    ZELUnicodeString message;
    // Warnings do not fail the load; the fields concerned are set to 0.
    ASSERT_EQ(media.InitMedia(path.c_str(), message), 1) << message.str();
    EXPECT_EQ(Warnings(media), (std::vector<std::string>{
                                   "2 0 seq 12k 0",
                                   "2 0 mediaSize -5 0",
                                   "3 0 mediaSize 18446744073709551616 0",
                                   "3 1 seq 3 1",
                                   "4 1 seq 0 2",
                                   "5 0 seq 4294967296 0",
                                   "5 1 seq 0 2",
                                   "6 1 seq 3 1",
                               }));
    EXPECT_EQ(media.GetPrefix(1)->seq, 0);
    EXPECT_EQ(media.GetPrefix(1)->mediaSize, 0u);
    EXPECT_EQ(media.GetPrefix(3)->mark, '\0');
}

TEST(MediaLoad, AnInventoryGivenAsAMediumIsToldApart) {
    ScratchDir dir;
    const std::string path = dir.Write("PRESENT", Entry("A") + "\n" + Entry("B") + "\n");
    ZELINSMediaToc media;
    ZELUnicodeString message;
    // The prefix takes the first three fields, "code", "PRD" and "A". The type is then read from
    // the empty fourth field, which is why the message ends with nothing after "unknown type: ".
    EXPECT_EQ(media.InitMedia(path.c_str(), message), -1);
    EXPECT_EQ(message.str(), "ZELINSMediaToc: Init of line number 1 from " + path +
                                 " failed\nZELINSUnitToc: unknown type: \n");
    EXPECT_EQ(media.GetLoadError(), ZELINS_LoadInventoryLine);
    EXPECT_EQ(media.GetLoadErrorLine(), 1);

    // Here the second line has a proper prefix and only its type is unknown, so the error is a bad
    // line and not an inventory.
    const std::string bad = dir.Write("TOC", "1:3:1:" + Entry("A") + "\n1:4:1:bogus:PRD:B\n");
    ZELINSMediaToc other;
    EXPECT_EQ(other.InitMedia(bad.c_str(), message), -1);
    EXPECT_EQ(other.GetLoadError(), ZELINS_LoadBadLine);
    EXPECT_EQ(other.GetLoadErrorLine(), 2);
}

} // namespace
