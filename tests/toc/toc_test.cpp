// The TOC container: loading, visibility, header levels, trace, information message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "toc/loaded_toc.h"

namespace {

TEST(TocInit, LoadsOneRawLinePerLineFeed) {
    struct Case {
        const char* file;
        int entries;
    };
    // A last line without a line feed is not an entry and is not stored.
    for (const Case c : {Case{"three_lines.toc", 3}, Case{"no_final_lf.toc", 2}}) {
        SCOPED_TRACE(c.file);
        LoadedToc toc;
        ZELUnicodeString message("unchanged");
        ASSERT_EQ(toc.Load(ContainerFixture(c.file), message), 1);
        EXPECT_EQ(message.str(), "unchanged");
        EXPECT_EQ(toc.GetNbToc(), c.entries);
        // The entries, the stored lines and the entry slots must agree in number, as one index
        // serves for all three.
        EXPECT_EQ(toc.NbLines(), c.entries);
        EXPECT_EQ(toc.NbEntrySlots(), static_cast<std::size_t>(c.entries));
        EXPECT_EQ(toc.GetTocFileName(), ContainerFixture(c.file));
        // The longest line with its line feed, plus 32.
        EXPECT_EQ(toc.MaxLineSize(), 61 + 32);
        EXPECT_EQ(toc.Line(0), "code:FWK:KLM::::5120:20120101120000:OSA:GA3:0:Framework KLM:");
        EXPECT_EQ(toc.Line(1), "code:PRD:MNO::KLM::100:20120101120000:OSA:GA3:0:Product MNO:");
        EXPECT_STREQ(toc.GetEntry(1)->GetName(), "MNO");
        // An index just past the end or below 0 gives null, so callers can test the result instead
        // of the range.
        EXPECT_EQ(toc.GetEntry(c.entries), nullptr);
        EXPECT_EQ(toc.GetEntry(-1), nullptr);
    }
    // Only the file with three entries has a line at index 2, so it is checked outside the loop.
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("three_lines.toc")), 1);
    EXPECT_EQ(toc.Line(2), "code:PRD:PQR::KLM::200:20120101120000:OSA:GA3:0:Product PQR:");
}

TEST(TocInit, MissingFileFailsWithTheNotFoundMessage) {
    LoadedToc toc;
    ZELUnicodeString message("before");
    const std::string path = ContainerFixture("absent.toc");
    EXPECT_EQ(toc.Init(path.c_str(), message), -1);
    EXPECT_EQ(message.str(), "ZELINSToc::file " + path + "  not found\n");
    // A failed load leaves -1 and not 0, which sets it apart from a container that holds no
    // entries after a good load.
    EXPECT_EQ(toc.GetNbToc(), -1);
    EXPECT_EQ(toc.NbEntrySlots(), 0u);
}

TEST(TocInit, EmptyFileFailsAndLeavesTheMessage) {
    LoadedToc toc;
    ZELUnicodeString message("before");
    const std::string path = ContainerFixture("empty.toc");
    EXPECT_EQ(toc.Init(path.c_str(), message), -1);
    // This failure writes no message, so a caller must go by the result and not by whether there
    // is text.
    EXPECT_EQ(message.str(), "before");
    EXPECT_EQ(toc.GetNbToc(), -1);
}

TEST(TocInit, TracesWhenTheTocTraceIsOn) {
    ::setenv("ZELTraceNames", "TOC", 1);
    // The environment is looked at when a container is made, not when it loads. This one keeps
    // tracing after the variable is gone, and the one made afterwards does not trace.
    LoadedToc traced;
    ::unsetenv("ZELTraceNames");
    LoadedToc quiet;
    EXPECT_EQ(traced.TraceOn(), 1);
    EXPECT_EQ(quiet.TraceOn(), 0);
    const std::string path = ContainerFixture("three_lines.toc");
    ZELUnicodeString message;
    testing::internal::CaptureStderr();
    ASSERT_EQ(traced.Init(path.c_str(), message), 1);
    ASSERT_EQ(quiet.Init(path.c_str(), message), 1);
    // Both loads run under the capture, so the single pair of trace lines also proves that the
    // quiet container wrote nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELINSToc::Init DEBUT file = " + path + "\nZELINSToc::Init: NbToc = 3\n");
}

TEST(TocVisibility, PcfgListBesideTheFileDecides) {
    struct Case {
        const char* dir;
        int nbVisible;
        const char* visible;   // names visible, blank separated
        const char* invisible; // names not visible
    };
    // "AB" checks that names are compared whole and not by their beginning, and "a" that case
    // matters. An empty list is still a list: it hides every name.
    for (const Case c :
         {Case{"visible", 2, "A B", "C AB a"}, Case{"visible_empty", 0, "", "A B C"}}) {
        SCOPED_TRACE(c.dir);
        LoadedToc toc;
        ASSERT_EQ(toc.Load(ContainerFixture(std::string(c.dir) + "/units.toc")), 1);
        EXPECT_EQ(toc.AllVisible(), 0);
        EXPECT_EQ(toc.NbVisible(), c.nbVisible);
        ZELUnicodeString visible(c.visible), invisible(c.invisible);
        ZELToken yes(visible), no(invisible);
        // An empty token marks the end, so the loop does not run at all for a case with no visible
        // names.
        for (auto n = yes.GetNextToken(); n.GetLengthInChar() != 0; n = yes.GetNextToken()) {
            EXPECT_EQ(toc.IsVisible(n.ConvertToChar()), 1) << n.str();
        }
        for (auto n = no.GetNextToken(); n.GetLengthInChar() != 0; n = no.GetNextToken()) {
            EXPECT_EQ(toc.IsVisible(n.ConvertToChar()), 0) << n.str();
        }
    }
    // Without a "PCFG.list" beside it every name is visible.
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("three_lines.toc")), 1);
    EXPECT_EQ(toc.AllVisible(), 1);
    // A count of 0 has two meanings: nothing is visible, or there is no list and everything is.
    // AllVisible has to be asked as well.
    EXPECT_EQ(toc.NbVisible(), 0);
    EXPECT_EQ(toc.IsVisible("anything"), 1);
}

TEST(TocVisibility, EitherSeparatorAndAnyPathLength) {
    const std::string dir = std::string(ZEL_FIXTURES_DIR) + "/toc/container";
    std::string deep = dir;
    // Each "/." leads to the same directory and adds two characters, so the path grows by 1200
    // without needing deep directories on disk.
    for (int i = 0; i < 600; ++i) {
        deep += "/.";
    }
    // The directory of the list ends at the last separator, be it a backslash or a slash. Both
    // paths must therefore lead to the same list with its two names.
    for (const std::string& path : {dir + "/visible\\units.toc", deep + "/visible/units.toc"}) {
        SCOPED_TRACE(path.size());
        LoadedToc toc;
        ASSERT_EQ(toc.Load(path), 1);
        EXPECT_EQ(toc.AllVisible(), 0);
        EXPECT_EQ(toc.NbVisible(), 2);
        EXPECT_EQ(toc.VisibleName(1), "B");
    }
    // Guards the test itself: should the path become short, the loop above would no longer check
    // long ones.
    ASSERT_GT(deep.size(), 1100u);
}

TEST(TocVisibility, PathWithoutSeparatorLooksUnderThePathItself) {
    char* here = ::getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(::chdir(ContainerFixture("visible").c_str()), 0);
    LoadedToc toc;
    // The result is kept and asserted only after the directory is changed back. The working
    // directory belongs to the whole process, so an early return here would break later tests that
    // use relative paths.
    const int loaded = toc.Load("units.toc");
    const int changedBack = ::chdir(here);
    // With a null buffer getcwd allocates the result with malloc, so the caller has to free it.
    std::free(here);
    ASSERT_EQ(changedBack, 0);
    ASSERT_EQ(loaded, 1);
    // "units.toc\PCFG.list" does not exist, although "PCFG.list" lies in the directory.
    EXPECT_EQ(toc.AllVisible(), 1);
    EXPECT_EQ(toc.GetNbToc(), 3);
}

TEST(TocVisibility, NamesTooLongAreRefusedAndAnUnendedLastLineIsSkipped) {
    // Starts an empty information message, without which the warning about the long name would be
    // dropped during the load.
    ZELINSToc::sResetInfoMsg();
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("visible_long/units.toc")), 1);
    // "A", 47 N (kept), 48 M (refused), then "B" without a line feed (not a line).
    EXPECT_EQ(toc.NbVisible(), 2);
    // 47 characters is the longest name that is kept; one more and it is refused.
    const std::string n47(47, 'N');
    const std::string m48(48, 'M');
    EXPECT_EQ(toc.VisibleName(1), n47);
    EXPECT_EQ(toc.IsVisible(n47.c_str()), 1);
    EXPECT_EQ(toc.IsVisible(m48.c_str()), 0);
    // A name that is too long is left out and not cut: its first 47 characters are not visible
    // either.
    EXPECT_EQ(toc.IsVisible(m48.substr(0, 47).c_str()), 0);
    EXPECT_EQ(toc.IsVisible("B"), 0);
    EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(),
              "ZELINSToc::Init: name longer than 47 characters on line number 3 from file " +
                  ContainerFixture("visible_long") + "/PCFG.list is left out\n");
    ZELINSToc::sClearInfoMsg();
}

TEST(TocHeader, SetOSAcceptsOtherTypesAndStopsAtACodeEntry) {
    LoadedToc mixed;
    ASSERT_EQ(mixed.Load(ContainerFixture("mixed_os.toc")), 1);
    ZELUnicodeString message("unchanged");
    // The result is 1 when the levels agree and 0 on a mismatch. Only a mismatch writes to the
    // message.
    EXPECT_EQ(mixed.SetOS(message), 1);
    EXPECT_EQ(message.str(), "unchanged");
    EXPECT_STREQ(mixed.GetOS(), "OSA");
    // The GA level is compared whatever the type.
    EXPECT_EQ(mixed.SetGALevel(message), 0);
    // The level that was expected stays in place after a mismatch.
    EXPECT_STREQ(mixed.GetGALevel(), "GA3");
    EXPECT_EQ(message.str(), "ZELINSToc::SetGALevel:GA level mismatch on line number 2 from file " +
                                 ContainerFixture("mixed_os.toc") +
                                 ":\nGA3 GA level expected, and GA4 GA level found\n");

    LoadedToc code;
    ASSERT_EQ(code.Load(ContainerFixture("code_os.toc")), 1);
    EXPECT_EQ(code.SetOS(message), 0);
    EXPECT_EQ(message.str(), "ZELINSToc::SetOS: Operating system mismatch on line number 2 from "
                             "file " +
                                 ContainerFixture("code_os.toc") +
                                 ":\nOSA operating system expected, and OSB operating system "
                                 "found\n");
    // The message still holds the text of the failed SetOS, so the result is what counts here.
    EXPECT_EQ(code.SetGALevel(message), 1);
}

TEST(TocHeader, ForgoingTheMessageAppendsToTheInformationMessage) {
    LoadedToc code;
    ASSERT_EQ(code.Load(ContainerFixture("code_os.toc")), 1);
    ZELUnicodeString expected;
    // The text is taken from the call that has a message argument, so the test below checks that
    // both forms say the same.
    ASSERT_EQ(code.SetOS(expected), 0);

    ZELINSToc::sClearInfoMsg();
    EXPECT_EQ(code.SetOS(), 0); // dropped: there is no information message
    ZELINSToc::sResetInfoMsg();
    ZELINSToc::sAppendInfoMsg(ZELUnicodeString("first\n"));
    EXPECT_EQ(code.SetOS(), 0);
    EXPECT_EQ(code.SetGALevel(), 1);
    // The mismatch appears once, after the text that was there: the first call had no information
    // message to append to, and the GA level agreed and added nothing.
    EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(), "first\n" + expected.str());
    ZELINSToc::sClearInfoMsg();
}

TEST(TocHeader, ServicePackAndHotFixLevels) {
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("levels.toc")), 1);
    toc.SetSPKLevel();
    toc.SetHFXLevel();
    EXPECT_EQ(toc.SetHFXName(), 1);
    // SPK 2, 5, 3 (the FSP at 9 does not count).
    EXPECT_EQ(toc.GetSPKLevel(1), 5);
    // 2 is the first of the three and also the lowest.
    EXPECT_EQ(toc.GetSPKLevel(0), 2);
    // The level and the name are taken from opposite ends, so with several hot fixes they can
    // belong to different entries.
    EXPECT_EQ(toc.GetHFXLevel(), 12);           // the last hot fix
    EXPECT_STREQ(toc.GetHFXName(), "KLM.HF.7"); // the first hot fix

    LoadedToc none;
    ASSERT_EQ(none.Load(ContainerFixture("three_lines.toc")), 1);
    none.SetSPKLevel();
    none.SetHFXLevel();
    none.SetHFXName();
    // Without service packs or hot fixes the levels are 0 and the name is an empty string, not
    // null.
    EXPECT_EQ(none.GetSPKLevel(1), 0);
    EXPECT_EQ(none.GetSPKLevel(0), 0);
    EXPECT_EQ(none.GetHFXLevel(), 0);
    EXPECT_STREQ(none.GetHFXName(), "");
}

TEST(TocHeader, SetTimestampStampsTheFirstEntryOnly) {
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("three_lines.toc")), 1);
    toc.SetTimestamp();
    // Copied into a string, so that the check does not depend on the entry's own buffer.
    const std::string stamp = toc.GetEntry(0)->GetTimestamp();
    ASSERT_EQ(stamp.size(), 14u);
    EXPECT_NE(stamp, "20120101120000");
    EXPECT_STREQ(toc.GetEntry(1)->GetTimestamp(), "20120101120000");
}

TEST(TocCopy, ACopyOwnsItsEntriesLinesAndIndex) {
    auto original = std::make_unique<LoadedToc>();
    ASSERT_EQ(original->Load(ContainerFixture("visible/units.toc")), 1);
    LoadedToc copied(*original);
    LoadedToc assigned;
    assigned = *original;
    // The original is destroyed before the checks, so a copy that only pointed to its entries,
    // lines or index would be left with freed memory.
    original.reset();
    for (const LoadedToc* toc : {&copied, &assigned}) {
        EXPECT_EQ(toc->GetNbToc(), 3);
        EXPECT_EQ(toc->GetIndex("C", ZELINS_documentation), 2);
        EXPECT_STREQ(toc->GetEntry(2)->GetLabel(), "Doc C");
        EXPECT_EQ(toc->Line(0), "documentation:PDO:A::::10:20120101120000:OSA:GA3:0:Doc A:");
        // The visible names are copied too, and a copy does not fall back to showing every name.
        EXPECT_EQ(toc->IsVisible("B"), 1);
        EXPECT_EQ(toc->IsVisible("C"), 0);
    }
}

TEST(TocInfoMsg, NarrowCopyIsFreshAndThePreviousOneIsReleased) {
    ZELINSToc::sResetInfoMsg();
    char* first = nullptr;
    ZELINSToc::sGetInfoMsg(&first);
    EXPECT_EQ(first, nullptr); // empty message: no copy yet

    ZELINSToc::sAppendInfoMsg(ZELUnicodeString("abc"));
    ZELINSToc::sGetInfoMsg(&first);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "abc");
    // Containers made and destroyed leave a handed-out copy alone.
    { LoadedToc a, b; }
    EXPECT_STREQ(first, "abc");

    // An empty message leaves the copy as it was.
    ZELINSToc::sGetInfoMsg() = ZELUnicodeString();
    char* same = nullptr;
    ZELINSToc::sGetInfoMsg(&same);
    // With an empty message the caller gets the former copy with its old text. A caller that wants
    // the current state must look at the message too.
    EXPECT_EQ(same, first);
    EXPECT_STREQ(same, "abc");

    ZELINSToc::sAppendInfoMsg(ZELUnicodeString("def"));
    char* second = nullptr;
    ZELINSToc::sGetInfoMsg(&second);
    // Holds "def" alone, as the message was emptied before the append. Making this copy releases
    // the former one, so first must not be read from here on.
    EXPECT_STREQ(second, "def");
    ZELINSToc::sGetInfoMsg(nullptr); // ignored

    // Reset releases both and starts empty; Clear leaves none and drops appends.
    ZELINSToc::sResetInfoMsg();
    // Starts from a pointer that is not null, so that the null below can only come from the call.
    char* afterReset = second;
    ZELINSToc::sGetInfoMsg(&afterReset);
    EXPECT_EQ(afterReset, nullptr);
    EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(), "");
    ZELINSToc::sClearInfoMsg();
    ZELINSToc::sAppendInfoMsg(ZELUnicodeString("lost"));
    // Appending through the returned object is lost as well while there is no message, just like
    // sAppendInfoMsg.
    ZELINSToc::sGetInfoMsg().Append("also lost");
    EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(), "");
    // The memory behind first is already released; the pointer serves only as a start value that
    // is not null.
    char* none = first;
    ZELINSToc::sGetInfoMsg(&none);
    EXPECT_EQ(none, nullptr);
}

} // namespace
