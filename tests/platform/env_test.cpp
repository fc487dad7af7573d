/*
 * Checks environment lookups, component suffixes, product line texts and the message output on
 * standard error. ScopedEnv sets or unsets a variable before the call under test. The texts come
 * from "name.label=text" style lines in the file that ZELProductLineFile names at the time of the
 * call, and lookups that find nothing give an empty string.
 */
#include "zeltoc/platform/env.h"

#include <string>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace {

using zeltest::ScopedEnv;
using zeltest::ScratchDir;

TEST(Env, GetEnv) {
    ScopedEnv set("ZELReffilesPath", "/ref");
    EXPECT_STREQ(ZELGetEnv("ZELReffilesPath"), "/ref");
    // An unset variable gives null, not "", so callers must test the pointer.
    ScopedEnv unset("PXB_RQT_IN", std::nullopt);
    EXPECT_EQ(ZELGetEnv("PXB_RQT_IN"), nullptr);
}

TEST(Env, ComponentSuffixes) {
    EXPECT_STREQ(ZELComponent::GetExtension(8), "Doc.prd");
    EXPECT_STREQ(ZELComponent::GetExtension(6), ".prd");
    // Indexes without a suffix give "", never null.
    EXPECT_STREQ(ZELComponent::GetExtension(0), "");
    EXPECT_STREQ(ZELComponent::GetExtension(-1), "");
}

TEST(Env, ProductLineTexts) {
    ScopedEnv file("ZELProductLineFile", ZEL_FIXTURES_DIR "/platform/product_lines.txt");
    EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine("ENG").str(), "Engineering Suite");
    // The text contains an equals sign itself, so only the first one on a line ends the key.
    EXPECT_EQ(ZELSysEnvManager::GetCopyRigthForProductLine("ENG").str(),
              "(c) 2012 The Suite Company = all rights");
    EXPECT_EQ(ZELSysEnvManager::GetDocHomepageForProductLine("ENG").str(),
              "https://doc.example.com/eng");
    EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine("ENG.EXT").str(), "Extended line");
    EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine("DES").str(), "");
    EXPECT_EQ(ZELSysEnvManager::GetCopyRigthForProductLine("DES").str(), "");
    // A mere prefix of ENG must not match.
    EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine("EN").str(), "");
    EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine(nullptr).str(), "");
}

TEST(Env, ProductLineFileWithCrLfOrMissing) {
    ScratchDir dir;
    {
        // The carriage return must not end up in the label.
        ScopedEnv file("ZELProductLineFile", dir.Write("lines.txt", "X.label=Ex\r\n"));
        EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine("X").str(), "Ex");
    }
    {
        ScopedEnv file("ZELProductLineFile", dir.File("absent.txt"));
        EXPECT_EQ(ZELSysEnvManager::GetLabelForProductLine("X").str(), "");
    }
    ScopedEnv unset("ZELProductLineFile", std::nullopt);
    EXPECT_EQ(ZELSysEnvManager::GetDocHomepageForProductLine("X").str(), "");
}

TEST(Env, MessageBoxWritesToStandardError) {
    testing::internal::CaptureStderr();
    // The line feed is added by the call.
    ZELMessageBox("SetDocTocFile failed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SetDocTocFile failed\n");
}

} // namespace
