#include <string>

#include <gtest/gtest.h>

#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"

namespace {

std::string Fixture(const std::string& relative) {
    return std::string(ZEL_FIXTURES_DIR) + "/" + relative;
}

TEST(DocInstalled, IsInstalledLookDocLpFollowsTheMediumsPrerequisites) {
    ZELINSInstToc inventory;
    ZELUnicodeString message;
    ASSERT_EQ(inventory.InitInst(Fixture("inst/docs/PRESENT").c_str(), message), 1)
        << message.str();
    ZELINSMediaToc medium;
    ASSERT_EQ(medium.InitMedia(Fixture("media/load/lookups.toc").c_str(), message), 1)
        << message.str();
    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"DFW1", 0},  // on the medium without prerequisites
        {"DUAL", 0},  // its one prerequisite DFW1 is installed
        {"DOCA", -1}, // its second prerequisite DFW2 is not
        {"DOCB", -1}, // not on the medium
        {"PRDA", -1}, // installed as code, not as documentation
        {"KLM", -1},  // on the medium, not installed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inventory.IsInstalledLookDocLp(c.name, &medium), c.expected) << c.name;
    }
    EXPECT_EQ(inventory.IsInstalledLookDocLp(nullptr, &medium), -1);
    EXPECT_EQ(inventory.IsInstalledLookDocLp("DFW1", nullptr), -1);
}

} // namespace
