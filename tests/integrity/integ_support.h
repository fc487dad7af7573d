// Test helpers for the integrity check: inventories written to a scratch directory and
// loaded there, installation trees, captured standard error and a recording observer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "zeltoc/check_control.h"
#include "zeltoc/inst_toc.h"

namespace integtest {

namespace fs = std::filesystem;

using zeltest::ScopedEnv;
using zeltest::ScratchDir;
using zeltest::Slurp;

// The byte sum as the checksum format defines it, the slow way.
inline uint32_t ReferenceSum(const std::string& bytes) {
    uint32_t sum = 0;
    for (const char c : bytes) {
        sum += static_cast<unsigned char>(c);
    }
    return sum;
}

// size bytes of every value, the same for the same seed.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

// Lines, each followed by a line feed.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// One PRESENT line: lists are blank-separated names ("A B"), pairs "C/R".
inline std::string Unit(const std::string& type, const std::string& pkg, const std::string& name,
                        const std::string& prereqs = "", const std::string& ifreqs = "",
                        int spkLevel = 0) {
    auto list = [](const std::string& items) { return items.empty() ? items : items + " "; };
    return type + ":" + pkg + ":" + name + "::" + list(prereqs) + ":" + list(ifreqs) +
           ":100:20120101120000:OSA:GA3:" + std::to_string(spkLevel) + ":" + name + " label:";
}

struct Loaded {
    std::unique_ptr<ZELINSInstToc> toc;
    int result = 0;
    std::string message;
};

inline Loaded LoadPresent(const std::string& path) {
    Loaded loaded;
    loaded.toc = std::make_unique<ZELINSInstToc>();
    ZELUnicodeString message;
    loaded.result = loaded.toc->InitInst(path.c_str(), message);
    loaded.message = message.ConvertToChar();
    return loaded;
}

// An installation directory <scratch>/<name> with its control directory.
class Installation {
  public:
    explicit Installation(const std::string& name = "inst") : name_(name) {
        fs::create_directories(scratch_.File(name_ + "/control"));
    }

    const ScratchDir& scratch() const { return scratch_; }
    std::string dir() const { return scratch_.File(name_); }
    std::string Path(const std::string& relative) const { return dir() + "/" + relative; }
    std::string ControlPath(const std::string& unit) const { return Path("control/" + unit); }

    void Present(const std::vector<std::string>& lines) const {
        scratch_.Write(name_ + "/control/PRESENT", Lines(lines));
    }
    void Pcfg() const { scratch_.Write(name_ + "/control/PCFG.list", ""); }
    std::string Control(const std::string& unit, const std::vector<std::string>& lines) const {
        return scratch_.Write(name_ + "/control/" + unit, Lines(lines));
    }
    std::string File(const std::string& relative, const std::string& bytes) const {
        return scratch_.Write(name_ + "/" + relative, bytes);
    }
    void Remove(const std::string& relative) const { scratch_.Remove(name_ + "/" + relative); }

    // Loads control/PRESENT; fails the test when it does not load.
    ZELINSInstToc& Load() {
        loaded_ = LoadPresent(ControlPath("PRESENT"));
        EXPECT_EQ(loaded_.result, 1) << loaded_.message;
        return *loaded_.toc;
    }
    ZELINSInstToc& toc() { return *loaded_.toc; }

    struct Result {
        int status;
        std::string message;
    };
    Result Check(int checkLevel, int docRecords = 0) {
        ZELUnicodeString message;
        const int status =
            loaded_.toc->CheckIntegrity(message, dir().c_str(), checkLevel, docRecords);
        return {status, message.ConvertToChar()};
    }

  private:
    ScratchDir scratch_;
    std::string name_;
    Loaded loaded_;
};

// A finding as the observer heard it, in one comparable line:
// key type unit name [second] (R when reported).
inline std::string Describe(const ZELCheckFinding& f) {
    std::string text = std::string(f.key) + " " + std::to_string(f.type) + " " +
                       (f.unit ? f.unit : "-") + " " + (f.name ? f.name : "-");
    if (f.secondName) {
        text += std::string(" ") + f.secondName;
    }
    return text + (f.reported ? " R" : "");
}

// Installs itself as the observer for its lifetime and records what it is told.
class Recorder {
  public:
    Recorder() {
        const ZELCheckObserver observer{&Recorder::OnEntry, &Recorder::OnFinding, this};
        ZELCheckSetObserver(&observer);
    }
    ~Recorder() { ZELCheckSetObserver(nullptr); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<std::string> entries;
    std::vector<std::string> findings;
    std::vector<ZELCheckFindingKind> kinds;
    // Called at each entry, with its position.
    std::function<void(int)> atEntry;

  private:
    static void OnEntry(void* user, int index, int total, const char* name) {
        auto* self = static_cast<Recorder*>(user);
        self->entries.push_back(std::to_string(index) + "/" + std::to_string(total) + " " + name);
        if (self->atEntry) {
            self->atEntry(index);
        }
    }
    static void OnFinding(void* user, const ZELCheckFinding* finding) {
        auto* self = static_cast<Recorder*>(user);
        self->findings.push_back(Describe(*finding));
        self->kinds.push_back(finding->kind);
    }
};

// Clears any stop request before and after a test.
class StopGuard {
  public:
    StopGuard() { ZELCheckClearStop(); }
    ~StopGuard() { ZELCheckClearStop(); }
    StopGuard(const StopGuard&) = delete;
    StopGuard& operator=(const StopGuard&) = delete;
};

// Counts the opens of the files it watches.
class OpenWatch {
  public:
    OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { EXPECT_GE(fd_, 0); }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    void Watch(const std::string& path) {
        EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0) << path;
    }
    int Opens() {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return opens;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_;
};

} // namespace integtest
