// zeltoc seal -i DIR [--output FILE]: the seal of an installation, in the mtree format,
// written atomically under the writers' lock; and the check's verification against it.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check_dir.h"
#include "cli.h"
#include "errors.h"
#include "seal_verify.h"
#include "text_escape.h"

namespace zeltoc_cli {

// Trailing slashes are cut first, so "/opt/app//" gives "/opt/app/control/SEAL.mtree". The size
// test stops the loop at one character, which keeps a plain "/" from being cut down to nothing.
std::string DefaultSealOf(const std::string& installDir) {
    std::string dir = installDir;
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir + "/control/SEAL.mtree";
}

// Works from the path alone: the seal is looked for beside the state file, and the directory to
// name in the hint is one level further up. For "/opt/app/control/PRESENT" that is
// "/opt/app/control/SEAL.mtree" and "/opt/app". The result is empty when there is no seal to go
// stale.
std::optional<std::string> StaleSealNotice(const std::string& stateFile) {
    const std::size_t slash = stateFile.find_last_of("/\\");
    const std::string control = slash == std::string::npos ? "." : stateFile.substr(0, slash);
    const std::string seal = (control.empty() ? std::string("/") : control + "/") + "SEAL.mtree";
    // F_OK asks only whether the seal can be found, not whether it can be read; an unreadable seal
    // is stale all the same.
    if (::access(seal.c_str(), F_OK) != 0) {
        return std::nullopt;
    }
    const std::size_t up = control.find_last_of('/');
    // When the only slash is the leading one, as in "/control", one character is kept so that the
    // directory is "/" and not an empty string.
    const std::string dir = up == std::string::npos ? "." : control.substr(0, up == 0 ? 1 : up);
    return Message("zeltoc.Notice_SealStale",
                   "zeltoc: notice: %s is stale now; renew it: zeltoc seal -i %s",
                   {EscapeControls(seal), EscapeControls(dir)});
}

namespace {

// A listed path that is not sealed, told as the check tells it.
std::string NotSealedLine(const ZELSealFinding& finding) {
    std::string what;
    switch (finding.kind) {
    case ZELSEALF_OUTSIDE:
        what = "outside the installation";
        break;
    case ZELSEALF_NOT_REGULAR:
        what = "not a regular file";
        break;
    // Takes every kind not named above. RunSeal filters out ZELSEALF_MISSING before it calls, so a
    // missing file is not told as unreadable.
    default:
        what = "unreadable";
        break;
    }
    if (!finding.reason.empty()) {
        what += " (" + finding.reason + ")";
    }
    return Message("zeltoc.Notice_SealSkipped", "zeltoc: seal: %s: %s, not sealed",
                   {EscapeControls(finding.path), what});
}

// Shared by the seal's own report and by SealJson. Optional keys are left out rather than written
// empty, but "sealed" and "found" come as a pair: one filled side is enough to write both.
Json FindingJson(const ZELSealFinding& finding) {
    Json item = {{"key", ZELSealFindingKey(finding.kind)}, {"path", finding.path}};
    if (!finding.expected.empty() || !finding.actual.empty()) {
        item["sealed"] = finding.expected;
        item["found"] = finding.actual;
    }
    if (!finding.reason.empty()) {
        item["reason"] = finding.reason;
    }
    return item;
}

// Refuses a wrong directory or inventory before any file is digested, then seals, tells the
// problems, writes and reports. Problems with single files do not stop the writing; they only turn
// the exit status to kExitNegative at the end. output is taken by value because the default is
// filled in here.
int RunSeal(const Context& ctx, const std::string& dir, std::string output, int jobs) {
    if (const std::optional<std::string> wrong = NotAnInstallation(dir, InstallForms("seal"))) {
        return Fail(ctx, "seal", *wrong, kExitUsage);
    }
    std::string error;
    const std::unique_ptr<ZELINSInstToc> inventory =
        LoadInventory(PresentOf(dir), InstallForms("seal"), error);
    if (!inventory) {
        return Fail(ctx, "seal", error, kExitUsage);
    }
    if (output.empty()) {
        output = DefaultSealOf(dir);
    }
    const ZELSeal seal = ZELSealInstallation(*inventory, dir.c_str(), jobs);
    // A control file that cannot be read leaves its unit's files unsealed: as much a problem
    // of the seal as a file it cannot read.
    bool unsealed = false;
    for (const ZELCheckFindingValue& finding : seal.controlFindings) {
        // Findings not marked as reported are passed over in silence and leave the exit status
        // alone.
        if (finding.reported) {
            unsealed = true;
            // A message may span several lines; splitting it first gives each line its own prefix.
            for (const std::string& line : Lines(finding.message)) {
                PrintError("zeltoc: seal: " + EscapeControls(line));
            }
        }
    }
    // A missing file is the check's to tell (a language not installed may lack its
    // catalogs); what is there and cannot be sealed is a problem of the seal.
    for (const ZELSealFinding& finding : seal.findings) {
        if (finding.kind != ZELSEALF_MISSING) {
            PrintError(NotSealedLine(finding));
            unsealed = true;
        }
    }
    // Tested before the write, so a run that could seal nothing leaves an earlier seal at the
    // output path in place.
    if (seal.entries.empty()) {
        return Fail(ctx, "seal",
                    Message("zeltoc.Error_SealEmpty", "zeltoc: seal: %s: nothing to seal", {dir}),
                    kExitUsage);
    }
    // Only a return of 1 counts as written; error then carries the reason into the message
    // otherwise.
    if (ZELSealWrite(output.c_str(), ZELSealText(seal), error) != 1) {
        return Fail(ctx, "seal",
                    Message("zeltoc.Error_SealWrite", "zeltoc: seal: %s cannot be written: %s",
                            {output, error}),
                    kExitUsage);
    }
    if (ctx.json) {
        Json document = Document("seal");
        document["output"] = output;
        document["root"] = seal.root;
        document["entries"] = seal.entries.size();
        Json findings = Json::array();
        // Every finding goes into the JSON, missing files included, although those are neither
        // told as errors above nor counted in the exit status.
        for (const ZELSealFinding& finding : seal.findings) {
            findings.push_back(FindingJson(finding));
        }
        document["notSealed"] = std::move(findings);
        EmitJson(document);
    } else {
        std::cout << Message("zeltoc.Info_Sealed", "sealed %s paths in %s",
                             {std::to_string(seal.entries.size()), EscapeControls(output)})
                  << '\n';
        std::cout.flush();
    }
    // The seal is already on disk here. A report that could not be written to standard output
    // still fails the command, and this outranks the status for unsealed files.
    if (!std::cout) {
        return kExitUsage;
    }
    return unsealed ? kExitNegative : kExitOk;
}

// Reads the seal whole, a regular file only; why not when it cannot, else empty.
std::string ReadSeal(const std::string& file, std::string& text) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type test
    // below then turns it away. O_CLOEXEC keeps the descriptor out of any program started
    // meanwhile.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat st {};
    std::string failed;
    // Asks the open descriptor, not the path, so the file tested is the very one that is read,
    // even if the path is replaced in between.
    if (::fstat(fd, &st) != 0) {
        failed = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        failed = "it is not a regular file";
    }
    char buffer[65536];
    // Skipped when the tests above failed, so that each outcome still reaches the close below. A
    // file of 150000 bytes may come as 65536, 65536 and 18928 bytes, and then a read of 0 ends the
    // loop; shorter reads are fine too.
    while (failed.empty()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure: the same read is tried again, with
        // nothing lost.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = std::strerror(errno);
        } else if (got == 0) {
            break;
        } else {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return failed;
}

} // namespace

// Text read before a failure is dropped, so the caller gets the whole seal or nothing. An empty
// regular file is a success with an empty string, not nullopt; judging the content is left to the
// verification.
std::optional<std::string> ReadSealFile(const std::string& file, std::string& error) {
    std::string text;
    if (const std::string failed = ReadSeal(file, text); !failed.empty()) {
        error =
            Message("zeltoc.Error_SealUnreadable", "zeltoc: check: the seal %s cannot be read: %s",
                    {EscapeControls(file), failed});
        return std::nullopt;
    }
    return text;
}

// A sealLine of 0 means that no line of the seal is to blame, so the message speaks of the seal as
// a whole; any other value is named as the damaged line.
std::string SealNotVerified(const std::string& file, const ZELSealedCheck& sealed) {
    if (sealed.sealLine == 0) {
        return Message("zeltoc.Error_SealNotVerified",
                       "zeltoc: check: the seal %s cannot be verified: %s",
                       {EscapeControls(file), sealed.sealError});
    }
    return Message("zeltoc.Error_SealDamaged",
                   "zeltoc: check: the seal %s is damaged: "
                   "line %s: %s",
                   {EscapeControls(file), std::to_string(sealed.sealLine), sealed.sealError});
}

// One line of text per finding, such as "KEY: lib/a (sealed X, found Y)", with the bracket only
// when there is a value to compare. The finding's reason is not part of it, unlike in FindingJson.
std::string SealFindingLine(const ZELSealFinding& finding) {
    std::string line =
        std::string(ZELSealFindingKey(finding.kind)) + ": " + EscapeControls(finding.path);
    if (!finding.expected.empty() || !finding.actual.empty()) {
        line += " (sealed " + EscapeControls(finding.expected) + ", found " +
                EscapeControls(finding.actual) + ")";
    }
    return line;
}

// Joins the seal's root and the finding's relative path, then puts the directory as the user gave
// it in place of its resolved form. With root and resolvedDir "/srv/app" and shownDir "app",
// "lib/x" becomes "app/lib/x". A root of "/" is dropped first, or the path would begin with two
// slashes.
std::string SealFindingPath(const SealVerdict& verdict, const ZELSealFinding& finding) {
    std::string path = (verdict.root == "/" ? std::string() : verdict.root) + "/" + finding.path;
    const std::string& dir = verdict.resolvedDir;
    // The prefix must end at a path boundary: "/srv/app2/x" begins with "/srv/app", but the next
    // character is "2", so it is returned in full. An empty or "/" resolvedDir is never replaced.
    if (!dir.empty() && dir != "/" && path.compare(0, dir.size(), dir) == 0 &&
        (path.size() == dir.size() || path[dir.size()] == '/')) {
        return verdict.shownDir + path.substr(dir.size());
    }
    return path;
}

// Paths stay relative to the root here, as the findings hold them; a reader joins them with
// "root". SealFindingPath is for display and plays no part.
Json SealJson(const SealVerdict& verdict) {
    Json findings = Json::array();
    for (const ZELSealFinding& finding : verdict.findings) {
        findings.push_back(FindingJson(finding));
    }
    return {{"file", verdict.file},
            {"root", verdict.root},
            {"complete", verdict.complete},
            {"findings", std::move(findings)}};
}

// The parser fills these values after this function has returned, so they live in shared pointers,
// and the returned callback holds copies that keep them alive until the command runs.
Command RegisterSeal(CLI::App& app) {
    auto dir = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto jobs = std::make_shared<int>(OnlineProcessors());
    CLI::App* sub = app.add_subcommand(
        "seal", "Writes the seal of an installation: the SHA-256, size, mode, owners and time "
                "of every file its control files list, in the mtree format (default "
                "DIR/control/SEAL.mtree, replaced atomically)");
    sub->add_option("-i,--install", *dir, "Installation directory")->type_name("DIR")->required();
    sub->add_option("--output", *output,
                    "Write the seal to FILE instead, out of the reach of the installation's "
                    "writers")
        ->type_name("FILE");
    // The range check refuses a given 0 or 1025 while parsing, so RunSeal does not test the number
    // again. Without the option the processor count set above stands.
    sub->add_option("--jobs", *jobs,
                    "Threads that read and digest the files (default: the online processors); "
                    "the seal is the same for any number. 1: one thread")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    sub->footer(
        "Exit status: 0 every listed path there sealed; 1 the seal is written, but "
        "some listed paths there were not sealed (told on standard error); 2 bad usage, DIR is no "
        "installation directory, or the seal cannot be written.");
    // The pointers are followed only when the callback runs; copying the strings here would catch
    // them still empty, before parsing.
    return {sub,
            [dir, output, jobs](const Context& ctx) { return RunSeal(ctx, *dir, *output, *jobs); }};
}

} // namespace zeltoc_cli
