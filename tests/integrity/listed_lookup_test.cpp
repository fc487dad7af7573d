// How the check looks up listed paths beneath a unit's base directory when the system is
// busy or unhelpful: renames elsewhere racing with the lookup, paths longer than a path may
// be, directories it may not search. The verdict is the file's, never the race's, and a
// path that leads out is outside whatever lies there.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "platform/beneath.h"
#include "support/deep_tree.h"
#include "zeltoc/check_result.h"
#include "zeltoc/unit_files.h"

namespace {

namespace fs = std::filesystem;

using integtest::Installation;
using integtest::ScopedEnv;
using integtest::StopGuard;
using integtest::Unit;

// Each finding of a check in one comparable line: key, name, and the reason it carries.
std::string Told(const ZELCheckResult& result) {
    std::string told;
    for (const ZELCheckFindingValue& finding : result.findings) {
        told += finding.key + " " + finding.name.value_or("-") + " (" +
                finding.reason.value_or("-") + ")\n";
    }
    return told;
}

ZELCheckResult CheckOf(Installation& inst, int level) {
    ZELUnicodeString message;
    return ZELCheckIntegrityWithFindings(inst.toc(), message, inst.dir().c_str(), level, 0);
}

// Renames a directory back and forth, somewhere no check looks, until it is stopped.
class RenameLoop {
  public:
    explicit RenameLoop(const std::string& dir)
        : a_(dir + "/a"), b_(dir + "/b"), thread_([this] { Run(); }) {}
    ~RenameLoop() {
        stop_ = true;
        thread_.join();
    }
    RenameLoop(const RenameLoop&) = delete;
    RenameLoop& operator=(const RenameLoop&) = delete;

    long renames() const { return renames_.load(); }
    // Waits until the loop has renamed count times (a generous deadline bounds the wait).
    bool Reached(long count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (renames_.load() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return renames_.load() >= count;
    }

  private:
    void Run() {
        fs::create_directories(a_);
        while (!stop_) {
            if (std::rename(a_.c_str(), b_.c_str()) == 0 &&
                std::rename(b_.c_str(), a_.c_str()) == 0) {
                renames_ += 2;
            }
        }
    }

    std::string a_;
    std::string b_;
    std::atomic<bool> stop_{false};
    std::atomic<long> renames_{0};
    std::thread thread_;
};

class ListedLookup : public ::testing::Test {
  protected:
    void TearDown() override {
        zel::testing::DisableOpenat2(false);
        ZELCheckSetJobs(1);
    }
    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};
    StopGuard guard;
};

// 200 files reached through links that climb with "..", and paths that lead out to a file
// that exists and to one that does not, checked again and again while a rename runs
// elsewhere: the kernel's lookup then answers "try again", which is no finding; the paths
// that lead out are outside every time.
TEST_F(ListedLookup, ARenameElsewhereChangesNoVerdict) {
    Installation inst("root/inst");
    const auto& scratch = inst.scratch();
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "U")});
    scratch.Write("outside/secret", "abc");
    std::vector<std::string> lines = {".\\inst\\control\\U"};
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        scratch.Write("root/data/f" + n, "abc");
        fs::create_directories(inst.Path("links/x"));
        fs::create_symlink("../../../data/f" + n, inst.Path("links/x/l" + n));
        lines.push_back(".\\inst\\links\\x\\l" + n + " 294");
    }
    fs::create_symlink("../../outside/secret", inst.Path("out-there"));
    fs::create_symlink("../../outside/none", inst.Path("out-none"));
    for (const char* listed :
         {".\\..\\outside\\secret 294", ".\\..\\outside\\none 294", ".\\inst\\out-there 294",
          ".\\inst\\out-none 294", ".\\inst\\links\\..\\..\\..\\outside\\secret 294",
          ".\\inst\\links\\..\\..\\..\\outside\\none 294"}) {
        lines.push_back(listed);
    }
    inst.Control("U", lines);
    inst.Load();
    const std::string base = scratch.File("root");
    std::string expected;
    for (const char* shown :
         {"/../outside/secret", "/../outside/none", "/inst/out-there", "/inst/out-none",
          "/inst/links/../../../outside/secret", "/inst/links/../../../outside/none"}) {
        expected += "outsideInstall " + base + shown + " (-)\n";
    }
    const RenameLoop loop(scratch.File("elsewhere"));
    ASSERT_TRUE(loop.Reached(1000));
    const long before = loop.renames();
    struct Mode {
        bool walked;
        int jobs;
    };
    int runs = 0;
    int flapped = 0;
    for (const Mode mode : {Mode{false, 1}, Mode{false, 4}, Mode{true, 1}}) {
        zel::testing::DisableOpenat2(mode.walked);
        ZELCheckSetJobs(mode.jobs);
        for (int run = 0; run < 8; ++run) {
            for (const int level : {1, 2}) {
                const ZELCheckResult result = CheckOf(inst, level);
                ++runs;
                flapped += Told(result) == expected ? 0 : 1;
                EXPECT_EQ(Told(result), expected)
                    << "level " << level << " jobs " << mode.jobs << (mode.walked ? " walked" : "");
                EXPECT_EQ(result.filesChecked, static_cast<std::uint64_t>(kFiles + 7));
            }
        }
    }
    EXPECT_EQ(flapped, 0) << "of " << runs << " runs";
    // The renames did run beside the checks.
    EXPECT_GT(loop.renames(), before);
}

// A path longer than a path may be is found, read and verified like any other; a name
// longer than the system takes is unreadable for that reason, not missing.
TEST_F(ListedLookup, APathLongerThanAPathMayBeIsChecked) {
    Installation inst;
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "U")});
    // The whole path passes PATH_MAX, each listed line stays within what a control file
    // line may hold.
    const int levels = 20;
    const std::string name(203, 'x');
    zeltest::DeepTree deep(inst.dir(), levels, name);
    deep.File("same", "abc");
    deep.File("changed", "abd");
    std::string written = ".";
    for (int i = 0; i < levels; ++i) {
        written += "\\" + name;
    }
    const std::string tooLong(300, 'n');
    inst.Control("U", {written + "\\same 294", written + "\\changed 294", written + "\\gone 294",
                       ".\\" + tooLong + " 294"});
    inst.Load();
    const std::string shown = inst.dir() + deep.relative();
    for (const bool walked : {false, true}) {
        zel::testing::DisableOpenat2(walked);
        EXPECT_EQ(Told(CheckOf(inst, 2)),
                  "CheckSumMisMatch " + shown + "/changed (-)\nFilenotFound " + shown +
                      "/gone (-)\nrOpenFailed " + inst.dir() + "/" + tooLong + " (path too long)\n")
            << walked;
        EXPECT_EQ(Told(CheckOf(inst, 1)), "FilenotFound " + shown + "/gone (-)\nrOpenFailed " +
                                              inst.dir() + "/" + tooLong + " (path too long)\n")
            << walked;
    }
    ZELUnicodeString message;
    inst.toc().CheckIntegrity(message, inst.dir().c_str(), 1, 0);
    // The message keeps its own text; the reason travels beside it.
    EXPECT_EQ(message.str(), shown + "/gone: file not found, possible trouble in case of removal" +
                                 inst.dir() + "/" + tooLong +
                                 ": unable to open this file in reading mode");
}

// What a child process that may not search a directory finds: each finding and reason, the
// message, and the state of each listed file, in one text.
std::string CheckAsOtherUser(Installation& inst) {
    int out[2];
    if (::pipe(out) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        // Root searches any directory: the check runs as nobody.
        if (::geteuid() == 0 &&
            (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(3);
        }
        std::string text;
        for (const int level : {1, 2}) {
            ZELUnicodeString message;
            const ZELCheckResult result =
                ZELCheckIntegrityWithFindings(inst.toc(), message, inst.dir().c_str(), level, 0);
            text += "level " + std::to_string(level) + "\n" + Told(result) + message.str() + "\n";
        }
        for (const ZELListedFile& file :
             ZELListUnitFiles(inst.toc(), inst.dir().c_str(), "U").value().files) {
            text += file.path + " " + std::to_string(file.state) + "\n";
        }
        (void)::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

// A file in a directory the check may not search is not missing: there or not, it cannot
// be told, which is the unreadable finding, with the system's reason beside its text.
TEST_F(ListedLookup, NotAllowedIsNotMissing) {
    Installation inst;
    inst.Pcfg();
    inst.Present({Unit("code", "PRD", "U")});
    inst.File("locked/a.so", "abc");
    inst.File("open/b.so", "abc");
    inst.Control("U",
                 {".\\locked\\a.so 294", ".\\locked\\gone", ".\\open\\b.so 294", ".\\open\\gone"});
    inst.Load();
    // Everyone may reach the installation; the owner alone (or no one) may search "locked".
    fs::permissions(inst.scratch().path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const bool root = ::geteuid() == 0;
    fs::permissions(inst.Path("locked"), root ? fs::perms::owner_all : fs::perms::none);
    const std::string text = CheckAsOtherUser(inst);
    fs::permissions(inst.Path("locked"), fs::perms::owner_all);
    const std::string a = inst.Path("locked/a.so");
    const std::string gone = inst.Path("locked/gone");
    const std::string told = "rOpenFailed " + a + " (Permission denied)\nrOpenFailed " + gone +
                             " (Permission denied)\nFilenotFound " + inst.Path("open/gone") +
                             " (-)\n" + a + ": unable to open this file in reading mode" + gone +
                             ": unable to open this file in reading mode" + inst.Path("open/gone") +
                             ": file not found, possible trouble in case of removal\n";
    EXPECT_EQ(text, "level 1\n" + told + "level 2\n" + told + a + " 4\n" + gone + " 4\n" +
                        inst.Path("open/b.so") + " 0\n" + inst.Path("open/gone") + " 1\n")
        << (root ? "as nobody" : "as the owner of a directory of mode 0");
}

} // namespace
