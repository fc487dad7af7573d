#include "platform/atomic_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch.h"

namespace {

using zel::ReplaceFileAtomically;
using zel::ReplaceResult;
using zel::testing::FileStep;
using zeltest::ScratchDir;
using zeltest::Slurp;

class AtomicFile : public ::testing::Test {
  protected:
    void TearDown() override { zel::testing::ClearFileFailures(); }
    ScratchDir dir;
};

TEST_F(AtomicFile, ReplacesAndKeepsThePreviousVersion) {
    const std::string present = dir.Write("PRESENT", "old inventory\n");
    ASSERT_EQ(::chmod(present.c_str(), 0640), 0);

    EXPECT_EQ(ReplaceFileAtomically(present, "new inventory\n", "PRESENT-old"), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(present), "new inventory\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "old inventory\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
    struct stat st {};
    ASSERT_EQ(::stat(present.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A second replacement, through a backslash path, replaces the earlier PRESENT-old.
    EXPECT_EQ(ReplaceFileAtomically(dir.path() + "\\PRESENT", "third\n", "PRESENT-old"),
              ReplaceResult::Ok);
    EXPECT_EQ(Slurp(present), "third\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "new inventory\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

TEST_F(AtomicFile, CreatesANewFileWithoutKeepingAnything) {
    const std::string content(200000, 'z');
    EXPECT_EQ(ReplaceFileAtomically(dir.File("ctl"), content, "ctl-old"), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("ctl")), content);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ctl"});
    EXPECT_EQ(ReplaceFileAtomically(dir.File("ctl"), "", nullptr), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("ctl")), "");
}

TEST_F(AtomicFile, AnyFailingStepLeavesTheOldFileWhole) {
    struct Case {
        FileStep step;
        int nth;
        const char* name;
    };
    const Case cases[] = {{FileStep::Write, 2, "second write"},
                          {FileStep::Write, 1, "first write"},
                          {FileStep::Flush, 1, "flush"},
                          {FileStep::Fsync, 1, "fsync"},
                          {FileStep::Rename, 1, "rename"}};
    // Larger than one write chunk, so the content takes several writes.
    const std::string large(3 * 64 * 1024 + 17, 'n');
    const std::string old = "code:FWK:KLM: : : :5120:20120101120000:OSA:GA3:0:Framework KLM:\n";
    for (const Case& c : cases) {
        const std::string present = dir.Write("PRESENT", old);
        zel::testing::FailFileStep(c.step, c.nth);
        EXPECT_EQ(ReplaceFileAtomically(present, large), ReplaceResult::WriteFailed) << c.name;
        EXPECT_EQ(Slurp(present), old) << c.name;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"PRESENT"}) << c.name;
        zel::testing::ClearFileFailures();
    }
    // Without an injected failure the same replacement goes through.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), large), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("PRESENT")), large);
}

TEST_F(AtomicFile, FailureAfterKeepingStillLeavesTheOldFile) {
    const std::string present = dir.Write("PRESENT", "v1\n");
    zel::testing::FailFileStep(FileStep::Rename);
    EXPECT_EQ(ReplaceFileAtomically(present, "v2\n", "PRESENT-old"), ReplaceResult::WriteFailed);
    EXPECT_EQ(Slurp(present), "v1\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "v1\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

TEST_F(AtomicFile, MissingDirectoryCannotBeOpened) {
    EXPECT_EQ(ReplaceFileAtomically(dir.File("absent/PRESENT"), "x"), ReplaceResult::OpenFailed);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST_F(AtomicFile, ReadWholeFile) {
    std::string bytes("a\r\n\0b", 5);
    dir.Write("bin", bytes);
    std::string out = "previous";
    EXPECT_TRUE(zel::ReadWholeFile(dir.path() + "\\bin", out));
    EXPECT_EQ(out, bytes);
    out = "previous";
    EXPECT_FALSE(zel::ReadWholeFile(dir.File("absent"), out));
    EXPECT_FALSE(zel::ReadWholeFile(dir.path(), out));
    EXPECT_EQ(out, "previous");
}

} // namespace
