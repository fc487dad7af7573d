// Where the integrity check looks: the installation directory in whatever form the caller
// wrote it, listed paths kept beneath the unit's base directory, and only regular files read.
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
using integtest::LoadPresent;
using integtest::OpenWatch;
using integtest::Recorder;
using integtest::ScopedEnv;
using integtest::ScratchDir;
using integtest::StopGuard;
using integtest::Unit;

// The current directory for the length of a scope.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& dir) : previous_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~ScopedCwd() { fs::current_path(previous_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    fs::path previous_;
};

// Every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string NotFound(const std::string& path) {
    return path + ": file not found, possible trouble in case of removal";
}

class Containment : public ::testing::Test {
  protected:
    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};
    StopGuard guard;
};

// One undamaged installation (apart from one changed and one missing file) checked through
// every way of writing its directory: the findings are the same, byte for byte, once the
// directory as written is put in place of the prefix.
TEST_F(Containment, EveryFormOfTheInstallationDirectoryGivesTheSameFindings) {
    Installation inst("parent/linux64");
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "GEOM"), Unit("code", "PRD", "FLAT")});
    // GEOM's own line places the root one level above the installation directory; FLAT has
    // none, so its paths hang below the installation directory itself.
    inst.Control("GEOM", {".\\linux64\\control\\GEOM", ".\\linux64\\code\\a.so 294",
                          ".\\linux64\\code\\b.so 1", ".\\linux64\\code\\gone.so"});
    inst.Control("FLAT", {".\\code\\a.so 294", ".\\code\\lost.so"});
    inst.File("code/a.so", "abc");
    inst.File("code/b.so", "abc");
    inst.Load();
    const std::string parent = inst.scratch().File("parent");
    fs::create_directory_symlink("linux64", parent + "/link");
    const std::string expected = "@/code/b.so: CheckSum mismatch. Bad or modified file" +
                                 NotFound("@/code/gone.so") + NotFound("@/code/lost.so");

    struct Case {
        std::string cwd;
        std::string dir;
        // How the findings name the installation directory.
        std::string shown;
    };
    const std::vector<Case> cases = {
        {parent, "linux64", "linux64"},
        {parent, "./linux64", "./linux64"},
        {parent, "linux64/", "linux64"},
        {inst.dir(), ".", "."},
        {parent + "/linux64/code", "..", ".."},
        {parent, "../parent/linux64", "../parent/linux64"},
        {"/", inst.dir(), inst.dir()},
        {parent, "link", "link"},
        {parent, parent + "/link/", parent + "/link"},
        {parent, "..\\parent\\linux64", "../parent/linux64"},
        {parent, "linux64/.", "linux64/."},
    };
    for (const Case& c : cases) {
        const ScopedCwd cwd(c.cwd);
        ZELUnicodeString message;
        const int status = inst.toc().CheckIntegrity(message, c.dir.c_str(), 2, 0);
        EXPECT_EQ(message.str(), Replaced(expected, "@", c.shown)) << c.dir << " from " << c.cwd;
        EXPECT_EQ(status, 0) << c.dir;
    }
}

// A unit's base directory is never the file-system root: an own line that climbs over every
// component of the resolved installation directory is a problem of that unit alone.
TEST_F(Containment, AnOwnLineThatClimbsTooFarIsAProblemOfItsUnit) {
    Installation inst;
    inst.Pcfg();
    const std::string resolved = zel::ResolvedPath(inst.dir());
    const int components = static_cast<int>(std::count(resolved.begin(), resolved.end(), '/'));
    // depth = separators - 2: one line at the limit, one just below it.
    const auto ownLine = [](int depth, const std::string& unit) {
        std::string line = ".";
        for (int i = 0; i < depth; ++i) {
            line += "\\up";
        }
        return line + "\\control\\" + unit;
    };
    inst.Present(
        {Unit("code", "PRD", "HIGH"), Unit("code", "PRD", "TOP"), Unit("code", "PRD", "P")});
    inst.Control("HIGH", {ownLine(components, "HIGH"), ".\\etc\\passwd 1"});
    inst.Control("TOP", {ownLine(components - 1, "TOP"), ".\\zeltoc-no-such-file"});
    inst.Control("P", {".\\gone"});
    inst.Load();
    Recorder recorder;
    const auto result = inst.Check(2);
    const std::string top = resolved.substr(0, resolved.find('/', 1));
    // The own line is a listed file too.
    const std::string topOwn = Replaced(ownLine(components - 1, "TOP").substr(1), "\\", "/");
    EXPECT_EQ(result.message, inst.ControlPath("HIGH") +
                                  ": its own line places the root above the installation path" +
                                  NotFound(top + topOwn) + NotFound(top + "/zeltoc-no-such-file") +
                                  NotFound(inst.Path("gone")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(recorder.kinds.front(), ZELCHECK_ROOT_TOO_HIGH);
    EXPECT_EQ(recorder.findings.front(), "rootTooHigh 0 HIGH " + inst.ControlPath("HIGH") + " R");
}

// Listed paths that leave the base directory are findings and are never opened for reading:
// the targets outside are a file whose checksum the lines carry and a FIFO; links that stay
// beneath the base directory are followed and verified.
TEST_F(Containment, ListedPathsStayBeneathTheBaseDirectory) {
    Installation inst("root/inst");
    const ScratchDir& scratch = inst.scratch();
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "U")});
    const std::string secret = scratch.Write("outside/secret", "abc");
    const std::string fifo = scratch.File("outside/fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    inst.File("data/a.bin", "abc");
    const std::string base = scratch.File("root");
    fs::create_symlink("../../outside/secret", inst.Path("rel-out"));
    fs::create_symlink(secret, inst.Path("abs-out"));
    fs::create_symlink(fifo, inst.Path("fifo-out"));
    fs::create_symlink("data/a.bin", inst.Path("rel-in"));
    fs::create_symlink(inst.Path("data/a.bin"), inst.Path("abs-in"));
    fs::create_directory_symlink(scratch.File("outside"), inst.Path("dir-out"));
    fs::create_directory_symlink(inst.Path("data"), inst.Path("dir-in"));
    // The own line places the root at <scratch>/root.
    inst.Control("U", {
                          ".\\inst\\control\\U",
                          ".\\..\\outside\\secret 294",
                          ".\\inst\\..\\..\\outside\\fifo 294",
                          ".\\..\\..\\..\\..\\..\\..\\..\\..\\..\\dev\\zero 0",
                          ".\\inst\\rel-out 294",
                          ".\\inst\\abs-out 294",
                          ".\\inst\\fifo-out 294",
                          ".\\inst\\dir-out\\secret 294",
                          ".\\inst\\dir-out\\gone",
                          ".\\..\\outside\\gone",
                          ".\\inst\\data\\..\\data\\a.bin 294",
                          ".\\inst\\rel-in 294",
                          ".\\inst\\abs-in 1",
                          ".\\inst\\dir-in\\a.bin 2",
                          "..\\glued 294",
                      });
    inst.Load();
    const auto outside = [&](const std::string& listed) {
        return base + listed + ": outside the installation";
    };
    const std::string expected =
        outside("/../outside/secret") + outside("/inst/../../outside/fifo") +
        outside("/../../../../../../../../../dev/zero") + outside("/inst/rel-out") +
        outside("/inst/abs-out") + outside("/inst/fifo-out") + outside("/inst/dir-out/secret") +
        outside("/inst/dir-out/gone") + outside("/../outside/gone") + base +
        "/inst/abs-in: CheckSum mismatch. Bad or modified file" + base +
        "/inst/dir-in/a.bin: CheckSum mismatch. Bad or modified file" + base +
        "./glued: outside the installation";
    const std::string presence =
        outside("/../outside/secret") + outside("/inst/../../outside/fifo") +
        outside("/../../../../../../../../../dev/zero") + outside("/inst/rel-out") +
        outside("/inst/abs-out") + outside("/inst/fifo-out") + outside("/inst/dir-out/secret") +
        outside("/inst/dir-out/gone") + outside("/../outside/gone") + base +
        "./glued: outside the installation";
    for (const bool openat2 : {true, false}) {
        zel::testing::DisableOpenat2(!openat2);
        OpenWatch watch;
        watch.Watch(secret);
        watch.Watch(fifo);
        const auto level2 = inst.Check(2);
        EXPECT_EQ(level2.message, expected) << "openat2 " << openat2;
        EXPECT_EQ(level2.status, 0);
        EXPECT_EQ(inst.Check(1).message, presence) << "openat2 " << openat2;
        EXPECT_EQ(watch.Opens(), 0) << "openat2 " << openat2;
    }
    zel::testing::DisableOpenat2(false);
    // The watch does see an open for reading.
    OpenWatch watch;
    watch.Watch(secret);
    EXPECT_EQ(ZELCalcCheckSum(secret.c_str()), 294u);
    EXPECT_EQ(watch.Opens(), 1);
}

// Devices, FIFOs and directories where a file is read: never read (nothing hangs, nothing
// exhausts memory), told as such.
TEST_F(Containment, OnlyRegularFilesAreRead) {
    Installation inst;
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P"), Unit("code", "PRD", "FIFO"),
                  Unit("code", "PRD", "ZERO"), Unit("code", "PRD", "DIR")});
    inst.Control("P", {".\\fifo 294", ".\\zero 294", ".\\dir 294", ".\\fifo", ".\\dir"});
    ASSERT_EQ(::mkfifo(inst.Path("fifo").c_str(), 0600), 0);
    // A link out of the base directory: refused before anything is opened.
    fs::create_symlink("/dev/zero", inst.Path("zero"));
    fs::create_directory(inst.Path("dir"));
    ASSERT_EQ(::mkfifo(inst.ControlPath("FIFO").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", inst.ControlPath("ZERO"));
    fs::create_directory(inst.ControlPath("DIR"));
    ASSERT_EQ(::mkfifo(inst.Path("NLS.txt").c_str(), 0600), 0);
    ScratchDir refs;
    ASSERT_EQ(::mkfifo(refs.File("CI3SkippedFiles").c_str(), 0600), 0);
    const ScopedEnv env("ZELReffilesPath", refs.path());
    inst.Load();
    Recorder recorder;
    const auto result = inst.Check(2);
    const auto notRegular = [](const std::string& path) { return path + ": not a regular file"; };
    // The unusable side files count as absent: no problem of the installation.
    EXPECT_EQ(result.message, notRegular(inst.Path("fifo")) + inst.Path("zero") +
                                  ": outside the installation" + notRegular(inst.Path("dir")) +
                                  notRegular(inst.ControlPath("FIFO")) + inst.ControlPath("ZERO") +
                                  ": outside the installation" +
                                  notRegular(inst.ControlPath("DIR")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(recorder.findings, (std::vector<std::string>{
                                     "notRegular 0 - " + inst.Path("NLS.txt"),
                                     "notRegular 0 - " + refs.File("CI3SkippedFiles"),
                                     "notRegular 0 P " + inst.Path("fifo") + " R",
                                     "outsideInstall 0 P " + inst.Path("zero") + " R",
                                     "notRegular 0 P " + inst.Path("dir") + " R",
                                     "notRegular 0 FIFO " + inst.ControlPath("FIFO") + " R",
                                     "outsideInstall 0 ZERO " + inst.ControlPath("ZERO") + " R",
                                     "notRegular 0 DIR " + inst.ControlPath("DIR") + " R",
                                 }));
    EXPECT_EQ(ZELCalcCheckSum(inst.Path("fifo").c_str()), 1u);
    EXPECT_EQ(ZELCalcCheckSum(inst.Path("zero").c_str()), 1u);
    EXPECT_EQ(ZELCalcCheckSum("/dev/zero"), 1u);
    EXPECT_EQ(ZELAddCheckSum(inst.ControlPath("FIFO").c_str(), inst.Path("new").c_str()), 0);
    EXPECT_FALSE(fs::exists(inst.Path("new")));
}

// A PRESENT entry whose name climbs to /dev/zero names no control file: nothing is opened.
TEST_F(Containment, AnEntryNamedAfterADeviceIsNotRead) {
    Installation inst;
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "../../../../../../../../../../dev/zero")});
    inst.Load();
    const auto result = inst.Check(1);
    EXPECT_EQ(result.message,
              "../../../../../../../../../../dev/zero: this unit name names no control file");
    EXPECT_EQ(result.status, 0);
}

// A service pack merged with its base: a base control file that is no regular file is told,
// after the status of both files as before.
TEST_F(Containment, AServicePacksControlFilesAreRegularFiles) {
    Installation inst;
    inst.Pcfg();
    inst.Present({Unit("code", "FWK", "X"), Unit("code", "FSP", "X.1", "X", "", 1),
                  Unit("code", "PRD", "P", "X"), Unit("code", "SPK", "SP1", "", "X/X.1", 1)});
    inst.Control("X.1", {".\\x\\a"});
    ASSERT_EQ(::mkfifo(inst.ControlPath("X").c_str(), 0600), 0);
    inst.Control("P", {});
    inst.Control("SP1", {});
    inst.Load();
    const auto result = inst.Check(1);
    EXPECT_EQ(result.message, inst.ControlPath("X") + ": not a regular file" +
                                  inst.ControlPath("P") + ": unable to read this file" +
                                  inst.ControlPath("SP1") + ": unable to read this file");
}

// A loop of links cannot be looked up: whether a file is there cannot be told, which is the
// unreadable finding (with the system's reason beside its text), not a missing file; the
// unit's list says the same.
TEST_F(Containment, ALoopOfLinksIsUnreadable) {
    Installation inst;
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "P")});
    fs::create_symlink("loop-b", inst.Path("loop-a"));
    fs::create_symlink("loop-a", inst.Path("loop-b"));
    inst.Control("P", {".\\loop-a 294", ".\\loop-b"});
    inst.Load();
    const std::string loop = "Too many levels of symbolic links";
    for (const int level : {1, 2}) {
        ZELUnicodeString message;
        const ZELCheckResult result =
            ZELCheckIntegrityWithFindings(inst.toc(), message, inst.dir().c_str(), level, 0);
        EXPECT_EQ(message.str(),
                  inst.Path("loop-a") + ": unable to open this file in reading mode" +
                      inst.Path("loop-b") + ": unable to open this file in reading mode")
            << level;
        ASSERT_EQ(result.findings.size(), 2u) << level;
        for (const ZELCheckFindingValue& finding : result.findings) {
            EXPECT_EQ(finding.kind, ZELCHECK_FILE_UNREADABLE) << level;
            EXPECT_EQ(finding.reason, loop) << level;
            EXPECT_EQ(finding.params, std::vector<std::string>{*finding.name}) << level;
        }
    }
    const ZELUnitFiles files = ZELListUnitFiles(inst.toc(), inst.dir().c_str(), "P").value();
    ASSERT_EQ(files.files.size(), 2u);
    EXPECT_EQ(files.files[0].state, ZELLISTED_UNREADABLE);
    EXPECT_EQ(files.files[1].state, ZELLISTED_UNREADABLE);
}

} // namespace
