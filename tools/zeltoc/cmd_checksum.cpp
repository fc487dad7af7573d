// zeltoc checksum FILE... and zeltoc add-checksums OLD [NEW]: ZELCalcCheckSum and
// ZELAddCheckSum. A rewritten control file replaces the old one atomically.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

int RunChecksum(const Context& ctx, const std::vector<std::string>& files) {
    Json entries = Json::array();
    bool failed = false;
    for (const std::string& file : files) {
        const uint32_t sum = ZELCalcCheckSum(file.c_str());
        // 1 is the library's failure answer; a file whose bytes sum to 1 cannot be told apart.
        if (sum == 1) {
            failed = true;
            const std::string error =
                Message("zeltoc.Error_NoChecksum", "%s: cannot be read whole; no checksum", {file});
            PrintError(error);
            entries.push_back({{"path", file}, {"checksum", nullptr}, {"error", error}});
            continue;
        }
        entries.push_back({{"path", file}, {"checksum", sum}});
        if (!ctx.json) {
            std::cout << sum << "  " << file << '\n';
        }
    }
    if (ctx.json) {
        Json document = Document("checksum");
        document["files"] = std::move(entries);
        EmitJson(document);
    }
    return failed ? kExitUsage : kExitOk;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes a written file or a directory to the disk.
bool Sync(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The mode a new file gets from the umask.
mode_t DefaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int RunAddChecksums(const Context& ctx, const std::string& oldPath, const std::string& newArg) {
    const std::string target = newArg.empty() ? oldPath : newArg;
    if (!std::ifstream(oldPath)) {
        return Fail(ctx, "add-checksums",
                    Message("zeltoc.Error_OldUnreadable", "%s: cannot be read; %s not written",
                            {oldPath, target}),
                    kExitUsage);
    }
    const std::string dir = DirectoryOf(target);

    // The new content goes to a temporary file beside the target, which is then renamed
    // over it: a failure at any point leaves the target as it was.
    std::string temp = dir + "/.zeltoc-checksums-XXXXXX";
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    const int fd = ::mkstemp(templ.data());
    if (fd < 0) {
        return Fail(ctx, "add-checksums",
                    Message("zeltoc.Error_TempFile", "%s: cannot create a file in %s: %s",
                            {target, dir, std::strerror(errno)}),
                    kExitUsage);
    }
    ::close(fd);
    temp = templ.data();

    const int result = ZELAddCheckSum(oldPath.c_str(), temp.c_str());
    if (result != 1) {
        ::unlink(temp.c_str());
        // 0: the library has told why on standard error.
        const std::string message =
            result == 0 ? Message("zeltoc.Error_NotWritten", "%s: not written", {target})
                        : Message("zeltoc.Error_BadControl",
                                  "%s: cannot be read, or a line carries a malformed checksum; "
                                  "nothing written",
                                  {oldPath});
        return Fail(ctx, "add-checksums", message, kExitUsage);
    }

    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : DefaultMode();
    if (::chmod(temp.c_str(), mode) != 0 || !Sync(temp, O_RDONLY) ||
        ::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail(ctx, "add-checksums",
                    Message("zeltoc.Error_Replace", "%s: cannot be replaced: %s", {target, reason}),
                    kExitUsage);
    }
    Sync(dir, O_RDONLY | O_DIRECTORY);

    if (ctx.json) {
        Json document = Document("add-checksums");
        document["old"] = oldPath;
        document["new"] = target;
        document["written"] = true;
        EmitJson(document);
    } else {
        std::cout << Message("zeltoc.Msg_ChecksumsAdded", "%s: checksums added", {target}) << '\n';
    }
    return kExitOk;
}

} // namespace

Command RegisterChecksum(CLI::App& app) {
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App* sub = app.add_subcommand(
        "checksum", "The checksum of each file (the sum of its bytes modulo 2^32)");
    sub->add_option("FILE", *files, "Files")->required();
    return {sub, [files](const Context& ctx) { return RunChecksum(ctx, *files); }};
}

Command RegisterAddChecksums(CLI::App& app) {
    auto oldPath = std::make_shared<std::string>();
    auto newPath = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand(
        "add-checksums", "Writes the control file NEW (default OLD, replaced atomically) from "
                         "OLD with a checksum for every listed file that has none");
    sub->add_option("OLD", *oldPath, "Existing control file")->required();
    sub->add_option("NEW", *newPath, "Control file to write (default: OLD)");
    return {sub, [oldPath, newPath](const Context& ctx) {
                return RunAddChecksums(ctx, *oldPath, *newPath);
            }};
}

} // namespace zeltoc_cli
