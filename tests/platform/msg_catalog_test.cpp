/*
 * Checks how a message text is chosen and filled in, and how formatted, printed and traced text
 * comes out. Most catalog tests write a ZELWFToc.msg into a scratch directory, point
 * ZELMsgCatalogPath at it and ask for keys through Build, which falls back to one fixed default
 * text. The environment is shared by the whole process, so each setting is held by a ScopedEnv
 * that must outlive the calls depending on it.
 */
#include "zeltoc/platform/msg_catalog.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/message.h"
#include "support/scratch.h"
#include "zeltoc/platform/trace.h"

namespace {

using zeltest::ScopedEnv;
using zeltest::ScratchDir;

const char kCatalog[] = "# texts of the TOC library\n"
                        "ZELINSToc.Error_Init3 = \"file /p1 is missing (/p2)\\n\"\r\n"
                        "  GetSize.Msg_Quoted=\"say \\\"/p1\\\" at C:\\\\tmp\"  \n"
                        "Bad.Unterminated = \"no end\n"
                        "Bad.Unquoted = plain text\n"
                        "Bad.Trailing = \"text\" more\n"
                        "Untranslated = \"\"\n"
                        "Repeat.Params = \"/p1/p1 /p3 /p5\"\n";

ZELUnicodeString Build(const char* key, std::initializer_list<std::string> params) {
    return zel::Message(key, params, "default text\n");
}

TEST(MsgCatalog, TextsFromTheCatalogFile) {
    ScratchDir dir;
    dir.Write("ZELWFToc.msg", kCatalog);
    // The first directory does not exist; both separators are accepted.
    ScopedEnv path("ZELMsgCatalogPath", dir.path() + "/absent;/nowhere:" + dir.path());

    EXPECT_EQ(Build("ZELINSToc.Error_Init3", {"/a/b", "two"}).str(),
              "file /a/b is missing (two)\n");
    EXPECT_EQ(Build("GetSize.Msg_Quoted", {"x"}).str(), "say \"x\" at C:\\tmp");
    // A parameter's own text is not searched for parameters again; absent ones stay.
    EXPECT_EQ(Build("Repeat.Params", {"/p2", "B"}).str(), "/p2/p2 /p3 /p5");

    EXPECT_EQ(Build("No.Such.Key", {"x"}).str(), "default text\n");
    // No closing quote, no quotes at all, and text after the closing quote: each makes its entry
    // count as absent.
    EXPECT_EQ(Build("Bad.Unterminated", {}).str(), "default text\n");
    EXPECT_EQ(Build("Bad.Unquoted", {}).str(), "default text\n");
    EXPECT_EQ(Build("Bad.Trailing", {}).str(), "default text\n");
    // An empty text would make the message vanish: the default stands in for it.
    EXPECT_EQ(Build("Untranslated", {}).str(), "default text\n");

    // The raw interface with no parameter array leaves /p1 as written.
    EXPECT_EQ(
        ZELMsgCatalog::BuildMessage("ZELWFToc", "ZELINSToc.Error_Init3", nullptr, 2, "d").str(),
        "file /p1 is missing (/p2)\n");
    // The key exists, but in another catalog: the catalog name picks the file.
    EXPECT_EQ(
        ZELMsgCatalog::BuildMessage("OtherCatalog", "ZELINSToc.Error_Init3", nullptr, 0, "d").str(),
        "d");
}

TEST(MsgCatalog, DefaultTextWithoutCatalog) {
    ScratchDir dir;
    {
        ScopedEnv unset("ZELMsgCatalogPath", std::nullopt);
        EXPECT_EQ(Build("ZELINSToc.Error_Init3", {"x"}).str(), "default text\n");
    }
    ScopedEnv empty("ZELMsgCatalogPath", dir.path()); // a directory without the catalog
    EXPECT_EQ(Build("ZELINSToc.Error_Init3", {"x"}).str(), "default text\n");
}

TEST(MsgCatalog, RewrittenCatalogIsReadAgain) {
    ScratchDir dir;
    ScopedEnv path("ZELMsgCatalogPath", dir.path());
    dir.Write("ZELWFToc.msg", "K = \"one\"\n");
    EXPECT_EQ(Build("K", {}).str(), "one");
    // The new text has the same length and follows at once, so noticing a change by file size or
    // by whole seconds of its time would still answer "one".
    dir.Write("ZELWFToc.msg", "K = \"two\"\n");
    EXPECT_EQ(Build("K", {}).str(), "two");
}

TEST(Message, FormatAndPrint) {
    // Long enough to show that the result is not cut to a small fixed buffer.
    const std::string longName(5000, 'n');
    EXPECT_EQ(zel::Format("%s : file %d", "PCFG.list", 3), "PCFG.list : file 3");
    EXPECT_EQ(zel::Format("<%s>", longName.c_str()), "<" + longName + ">");
    EXPECT_EQ(zel::Format("%s", ""), "");

    testing::internal::CaptureStderr();
    // A newline is added even though the text already ends in one.
    zel::PrintToStderr("Cannot open file x.\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open file x.\n\n");
}

TEST(Trace, ActiveByName) {
    {
        ScopedEnv names("ZELTraceNames", "IO, TOC");
        EXPECT_TRUE(ZELTrace("TOC", "STDERR", 1024).IsActive());
        EXPECT_TRUE(ZELTrace("IO").IsActive());
        // Names are compared whole: TO begins TOC but does not match it.
        EXPECT_FALSE(ZELTrace("TO").IsActive());
        testing::internal::CaptureStderr();
        // Unlike PrintToStderr, the trace adds no newline, and the inactive name below writes
        // nothing.
        ZELTrace("TOC").TraPrint("ZELINSToc::Init: NbToc = %d\n", 12);
        ZELTrace("OTHER").TraPrint("hidden %d\n", 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZELINSToc::Init: NbToc = 12\n");
    }
    {
        ScopedEnv names("ZELTraceNames", "all");
        EXPECT_TRUE(ZELTrace("TOC").IsActive());
    }
    ScopedEnv names("ZELTraceNames", std::nullopt);
    EXPECT_FALSE(ZELTrace("TOC").IsActive());
}

} // namespace
