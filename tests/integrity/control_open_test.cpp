// The files that an inventory names (control files) and the side files of an installation
// ("PCFG.list", "NLS.txt", the skip list) are opened beneath the directory that owns them, and
// control files are read in bounded memory, a line too long for any path told by its number.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "platform/beneath.h"
#include "zeltoc/check_result.h"
#include "zeltoc/checksum.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/unit_files.h"

namespace {

namespace fs = std::filesystem;

using integtest::Installation;
using integtest::OpenWatch;
using integtest::Recorder;
using integtest::ScopedEnv;
using integtest::ScratchDir;
using integtest::StopGuard;
using integtest::Unit;

class ControlOpen : public ::testing::Test {
  protected:
    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};
    StopGuard guard;
};

// What a file outside the installation holds: read as a control text, its line would be
// named in a finding.
constexpr const char* kSecret = ".\\SECRET-LINE-of-the-outside-file 1\n";

bool Leaks(const std::string& text) {
    return text.find("SECRET-LINE") != std::string::npos;
}

// Unit names that are no file of the control directory, and control files, "PCFG.list" and
// "NLS.txt" that are links leading out of their directories: each is a finding, and the file
// outside is never opened, nor anything of it shown, by the check, the files of a unit or
// the owner index.
TEST_F(ControlOpen, NamesAndLinksThatLeaveTheControlDirectoryAreFindings) {
    Installation inst("root/inst");
    const ScratchDir& scratch = inst.scratch();
    const std::string secret = scratch.Write("outside/secret", kSecret);
    const std::string climb = "../../../outside/secret";
    inst.Present({Unit("code", "PRD", climb), Unit("code", "PRD", "a\\b"),
                  Unit("code", "PRD", ".."), Unit("code", "PRD", "T"), Unit("code", "PRD", "R"),
                  Unit("code", "PRD", "IN"), Unit("code", "PDO", "../Doc.prd")});
    fs::create_symlink(secret, inst.ControlPath("T"));
    fs::create_symlink(climb, inst.ControlPath("R"));
    fs::create_symlink(secret, inst.ControlPath("PCFG.list"));
    fs::create_symlink(secret, inst.Path("NLS.txt"));
    // A link that stays in the control directory is followed.
    inst.Control("IN.real", {".\\data\\a.bin"});
    fs::create_symlink("IN.real", inst.ControlPath("IN"));
    inst.File("data/a.bin", "abc");
    inst.Load();
    const auto outside = [](const std::string& path) {
        return path + ": outside the installation";
    };
    const auto noControl = [](const std::string& name) {
        return name + ": this unit name names no control file";
    };
    const std::string expected = outside(inst.ControlPath("PCFG.list")) +
                                 outside(inst.Path("NLS.txt")) + noControl(climb) +
                                 noControl("a\\b") + noControl("..") +
                                 outside(inst.ControlPath("T")) + outside(inst.ControlPath("R"));
    for (const bool openat2 : {true, false}) {
        zel::testing::DisableOpenat2(!openat2);
        OpenWatch watch;
        watch.Watch(secret);
        for (const int level : {0, 1, 2}) {
            Recorder recorder;
            const auto result = inst.Check(level);
            // Below level 1 the control files are looked for, not read.
            EXPECT_EQ(result.message, expected) << "openat2 " << openat2 << " level " << level;
            EXPECT_EQ(result.status, 0);
            if (level == 1) {
                EXPECT_EQ(recorder.findings,
                          (std::vector<std::string>{
                              "outsideInstall 0 - " + inst.ControlPath("PCFG.list") + " R",
                              "outsideInstall 0 - " + inst.Path("NLS.txt") + " R",
                              "badUnitName 0 " + climb + " " + climb + " R",
                              "badUnitName 0 a\\b a\\b R", "badUnitName 0 .. .. R",
                              "outsideInstall 0 T " + inst.ControlPath("T") + " R",
                              "outsideInstall 0 R " + inst.ControlPath("R") + " R"}));
            }
        }
        for (const char* unit : {climb.c_str(), "T", "R"}) {
            const ZELUnitFiles files =
                ZELListUnitFiles(inst.toc(), inst.dir().c_str(), unit).value();
            EXPECT_TRUE(files.installed) << unit;
            EXPECT_EQ(files.status, 0) << unit;
            EXPECT_TRUE(files.files.empty()) << unit;
            ASSERT_EQ(files.findings.size(), 1u) << unit;
            EXPECT_EQ(files.findings[0].kind,
                      unit == climb ? ZELCHECK_BAD_UNIT_NAME : ZELCHECK_OUTSIDE);
        }
        const ZELUnitFiles in = ZELListUnitFiles(inst.toc(), inst.dir().c_str(), "IN").value();
        EXPECT_EQ(in.status, 1);
        ASSERT_EQ(in.files.size(), 1u);
        EXPECT_EQ(in.files[0].state, ZELLISTED_PRESENT);
        const ZELOwnerIndex index = ZELOwnerIndex::Make(inst.toc(), inst.dir().c_str()).value();
        EXPECT_EQ(index.controlFilesRead(), 1);
        std::vector<ZELCheckFindingKind> kinds;
        for (const ZELCheckFindingValue& finding : index.findings()) {
            kinds.push_back(finding.kind);
            EXPECT_FALSE(Leaks(finding.message)) << finding.message;
        }
        EXPECT_EQ(kinds, (std::vector<ZELCheckFindingKind>{
                             ZELCHECK_BAD_UNIT_NAME, ZELCHECK_BAD_UNIT_NAME, ZELCHECK_BAD_UNIT_NAME,
                             ZELCHECK_OUTSIDE, ZELCHECK_OUTSIDE}));
        EXPECT_TRUE(index.OwnersOfListed(".\\SECRET-LINE-of-the-outside-file").value().empty());
        EXPECT_EQ(watch.Opens(), 0) << "openat2 " << openat2;
    }
    zel::testing::DisableOpenat2(false);
}

// The skip list is a file of its directory: one that is a link leading elsewhere is not read
// (nothing is skipped) and is told to the observer, not as a problem of the installation.
TEST_F(ControlOpen, ASkipListLinkedOutOfItsDirectoryIsNotRead) {
    Installation inst;
    const std::string secret = inst.scratch().Write("outside/CI3SkippedFiles", "d*gone\n");
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P")});
    inst.Control("P", {".\\gone"});
    inst.Load();
    ScratchDir refs;
    fs::create_symlink(secret, refs.File("CI3SkippedFiles"));
    const ScopedEnv env("ZELReffilesPath", refs.path());
    OpenWatch watch;
    watch.Watch(secret);
    Recorder recorder;
    ZELUnicodeString message;
    const ZELCheckResult result =
        ZELCheckIntegrityWithFindings(inst.toc(), message, inst.dir().c_str(), 1, 0);
    EXPECT_EQ(std::string(message.ConvertToChar()),
              inst.Path("gone") + ": file not found, possible trouble in case of removal");
    EXPECT_EQ(result.skipList,
              (ZELCheckSkipList{ZELCHECK_SKIPLIST_UNREADABLE, refs.File("CI3SkippedFiles")}));
    EXPECT_EQ(recorder.findings.front(), "outsideInstall 0 - " + refs.File("CI3SkippedFiles"));
    EXPECT_EQ(watch.Opens(), 0);
}

// The same for the service-pack merge and the public operations that read control files by
// path: a link out of the directory is told, not read.
TEST_F(ControlOpen, AServicePacksControlFilesStayInTheControlDirectory) {
    Installation inst;
    const std::string secret = inst.scratch().Write("outside/secret", kSecret);
    inst.Pcfg();
    inst.Present({Unit("code", "FWK", "X"), Unit("code", "FSP", "X.1", "X", "", 1),
                  Unit("code", "PRD", "P", "X"), Unit("code", "SPK", "SP1", "", "X/X.1", 1)});
    inst.Control("X.1", {".\\x\\a"});
    fs::create_symlink(secret, inst.ControlPath("X"));
    inst.Control("P", {".\\p"});
    inst.Control("SP1", {".\\sp1"});
    inst.File("x/a", "");
    inst.File("p", "");
    inst.File("sp1", "");
    inst.Load();
    // Once for the entry X, once for the merge of X.1 with it.
    EXPECT_EQ(inst.Check(1).message, inst.ControlPath("X") + ": outside the installation" +
                                         inst.ControlPath("X") + ": outside the installation");

    ZELUnicodeString message;
    ZELUnicodeString merged;
    int status = 1;
    EXPECT_EQ(inst.toc().GetControleTotalStr(ZELUnicodeString(inst.ControlPath("X.1").c_str()), "X",
                                             ZELUnicodeString(inst.ControlPath("X").c_str()),
                                             ZELINS_code, message, 0, status, merged),
              1);
    EXPECT_EQ(std::string(message.ConvertToChar()),
              inst.ControlPath("X") + ": outside the installation");
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Leaks(merged.ConvertToChar()));

    ZELUnicodeString seen(":");
    ZELUnicodeString again;
    char* text = nullptr;
    const std::string controlDir = inst.ControlPath("");
    status = 1;
    EXPECT_EQ(inst.toc().GetPathnameStr(0, 0, seen, "X", ZELINS_code, again, 0, status,
                                        ZELUnicodeString(), &text,
                                        ZELUnicodeString(inst.ControlPath("X").c_str()),
                                        static_cast<int>(controlDir.size())),
              1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(std::string(again.ConvertToChar()),
              inst.ControlPath("X") + ": outside the installation");
}

// A line longer than a path and its checksum can be is left out of the control text and
// told by its number, with its first characters only; the lines around it are checked. At
// the limit, and with a CR before its line feed, a line is whole.
TEST_F(ControlOpen, ALineTooLongIsAFindingOfItsOwn) {
    Installation inst;
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "U"), Unit("code", "PRD", "V")});
    constexpr std::size_t kMax = 4096 + 1 + 23;
    // A present file and a checksum text that makes the line exactly kMax characters long.
    const std::string atLimit = ".\\a.so " + std::string(kMax - 7, '7');
    const std::string over = ".\\" + std::string(kMax + 1 - 6, 'o') + " 294";
    // Its 80th byte starts a two-byte character: the head stops before it.
    const std::string accented = ".\\" + std::string(77, 'e') + "\xc3\xa9" + std::string(5000, 'e');
    inst.File("a.so", "abc");
    inst.scratch().Write("inst/control/U", ".\\gone\n" + over + "\n" + atLimit + "\r\n" + accented +
                                               "\r\n.\\a.so 294\n" + over);
    inst.Control("V", {".\\a.so 294"});
    inst.Load();
    const std::string u = inst.ControlPath("U");
    const auto tooLong = [&u](int number, std::size_t length, const std::string& head) {
        return "line " + std::to_string(number) + " of " + u + " is too long (" +
               std::to_string(length) + " characters): " + head + "...";
    };
    const std::string expected = tooLong(2, kMax + 1, over.substr(0, 80)) +
                                 tooLong(4, accented.size(), accented.substr(0, 79)) +
                                 tooLong(6, kMax + 1, over.substr(0, 80)) + inst.Path("gone") +
                                 ": file not found, possible trouble in case of removal";
    Recorder recorder;
    // Level 1: the line at the limit is whole, and its file there.
    const auto result = inst.Check(1);
    EXPECT_EQ(result.message, expected);
    EXPECT_EQ(result.status, 0);
    ASSERT_FALSE(recorder.findings.empty());
    EXPECT_EQ(recorder.findings.front(), "lineTooLong 0 U " + u + " R");
    // Below level 1 no control text is read.
    EXPECT_EQ(inst.Check(0).message, "");

    // The files of the unit: the lines that were read, and why one is not there.
    const ZELUnitFiles files = ZELListUnitFiles(inst.toc(), inst.dir().c_str(), "U").value();
    EXPECT_EQ(files.status, 1);
    std::vector<std::string> listed;
    for (const ZELListedFile& file : files.files) {
        listed.push_back(file.listed);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{".\\gone", ".\\a.so", ".\\a.so"}));
    ASSERT_EQ(files.findings.size(), 3u);
    EXPECT_EQ(files.findings[1].kind, ZELCHECK_LINE_TOO_LONG);
    EXPECT_EQ(files.findings[1].params,
              (std::vector<std::string>{"4", u, std::to_string(accented.size()),
                                        accented.substr(0, 79)}));

    // The same line in documentation records: the control file and the line's number.
    Installation doc;
    doc.Present({Unit("documentation", "PDO", "D"), Unit("documentation", "PRD", "DocU.prd")});
    doc.scratch().Write("inst/control/DocU.prd", over + "\n");
    doc.Load();
    EXPECT_EQ(doc.Check(1, 1).message, "lineTooLong|" + doc.ControlPath("DocU.prd") + "|1\n");
}

} // namespace
