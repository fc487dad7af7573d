// zeltoc check DIR [UNIT...] [--level 0|1|2] [--records] [--quiet] [--jobs N]
// [--metrics FILE]: the integrity check of an installation whose inventory is
// DIR/control/PRESENT, or of some of its units. The library hands back the findings as
// values; check_render.cpp turns them into the problem lines, the summary and the JSON
// document, check_metrics.cpp into the metrics file. A progress line runs on a terminal;
// SIGINT and SIGTERM stop the check cleanly.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "check_dir.h"
#include "check_metrics.h"
#include "check_render.h"
#include "cli.h"
#include "errors.h"
#include "seal_verify.h"
#include "text_escape.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

struct CheckOptions {
    std::string install;
    std::string dir;
    std::vector<std::string> units;
    int level = 2;
    bool records = false;
    bool quiet = false;
    bool changed = false;
    bool null = false;
    int jobs = 1;
    std::string skipList;
    std::string metrics;
    bool seal = false;
    std::string sealFile;
    bool sealTimes = false;
};

// The signal that asked the check to stop; only the handler writes it.
volatile std::sig_atomic_t gCaughtSignal = 0;

extern "C" void OnStopSignal(int signalNumber) {
    gCaughtSignal = signalNumber;
    ZELCheckRequestStop(signalNumber);
}

// SIGINT and SIGTERM ask the check to stop for the duration of the command. No SA_RESTART:
// a call that blocks (a slow read, a write to a stopped terminal) returns at once, so the
// check reaches its stop promptly. SA_RESETHAND: a second signal ends the process as usual.
// A signal that the tool was started ignoring (a background job) stays ignored.
class StopOnSignals {
  public:
    StopOnSignals() {
        ZELCheckClearStop();
        gCaughtSignal = 0;
        Install(SIGINT, previousInt_);
        Install(SIGTERM, previousTerm_);
    }
    ~StopOnSignals() {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        ZELCheckClearStop();
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    static void Install(int signalNumber, struct sigaction& previous) {
        ::sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signalNumber, &action, nullptr);
    }

    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

std::size_t TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
        return size.ws_col;
    }
    return 0;
}

// The progress line on standard error while the check runs, when that is a terminal.
class Progress {
  public:
    Progress() : shown_(::isatty(STDERR_FILENO) == 1) {
        if (shown_) {
            const ZELCheckObserver observer{&Progress::OnEntry, nullptr, this};
            ZELCheckSetObserver(&observer);
        }
    }
    ~Progress() {
        if (shown_) {
            ZELCheckSetObserver(nullptr);
            // The line is blanked (with the "^C" the terminal echoed after it) unless the
            // terminal holds its output (Ctrl-S): a blanking that waited would wait for good.
            pollfd out{STDERR_FILENO, POLLOUT, 0};
            const std::string clear = line_.Clear(gCaughtSignal != 0);
            if (!clear.empty() && ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0) {
                Write(clear);
            }
        }
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

  private:
    static void OnEntry(void* user, int index, int total, const char* name) {
        auto& self = *static_cast<Progress*>(user);
        const ProgressLine before = self.line_;
        // A write that a stop signal cut short before it wrote anything showed nothing new:
        // the line stays what it was, so that the end blanks exactly what is on screen.
        if (Write(self.line_.Update(index, total, name ? name : "", TerminalColumns())) == 0) {
            self.line_ = before;
        }
    }
    // The bytes written, straight to the descriptor: no retry after a signal, so that the
    // check reaches its stop; SIZE_MAX when all were.
    static std::size_t Write(const std::string& text) {
        std::fflush(stderr);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n <= 0) {
                return done;
            }
            done += static_cast<std::size_t>(n);
        }
        return SIZE_MAX;
    }

    bool shown_;
    ProgressLine line_;
};

// Writes the metrics when they are asked for; false after telling why they are not written.
bool WriteMetrics(const CheckOptions& opts, const CheckReport* report, const CheckTiming& timing) {
    if (opts.metrics.empty()) {
        return true;
    }
    const std::string text =
        CheckMetricsText(MetricsInstallDir(opts.dir), report, timing, opts.level);
    if (const std::optional<std::string> failure = WriteMetricsFile(opts.metrics, text)) {
        PrintError(*failure);
        return false;
    }
    return true;
}

double SecondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The installation directory as the check's findings begin their paths: as given, less its
// trailing separators.
std::string ShownDir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

// The installation directory with its links resolved; empty when it cannot be.
std::string ResolvedDir(const std::string& dir) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(dir, error);
    return error ? std::string() : resolved.string();
}

// A check that cannot run still leaves its metrics, so that the collector does not go on
// showing the last check that could.
int FailCheck(const Context& ctx, const CheckOptions& opts, const std::string& reason) {
    WriteMetrics(opts, nullptr, CheckTiming{0, SecondsSinceEpoch()});
    return Fail(ctx, "check", reason, kExitUsage);
}

int RunCheck(const Context& ctx, CheckOptions opts) {
    // With -i every word is a unit: the first one CLI11 took for DIR is the first unit.
    if (!opts.install.empty() && !opts.dir.empty()) {
        opts.units.insert(opts.units.begin(), opts.dir);
        opts.dir.clear();
        // A word that names the installation again was put where the units go.
        std::error_code unused;
        if (std::filesystem::exists(opts.units.front(), unused)) {
            return FailCheck(ctx, opts,
                             Message("zeltoc.Error_CheckInstallTwice",
                                     "zeltoc: check: %s is a file or directory, not a unit: the "
                                     "installation is the one of -i, %s; the units follow it",
                                     {opts.units.front(), opts.install}));
        }
    }
    {
        std::string error;
        const std::optional<std::string> chosen =
            ChooseInstallation("check", opts.install, opts.dir, error);
        if (!chosen) {
            return FailCheck(ctx, opts, error);
        }
        opts.dir = *chosen;
    }
    const InputForms forms{
        "check", "takes the installation as DIR: the directory that holds control/PRESENT", "",
        [](const std::string& dir) { return "zeltoc check " + dir; }};
    if (const std::optional<std::string> wrong = NotAnInstallation(opts.dir, forms)) {
        return FailCheck(ctx, opts, *wrong);
    }
    const std::string present = PresentOf(opts.dir);
    std::string error;
    std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(present, forms, error);
    if (!inventory) {
        return FailCheck(ctx, opts, error);
    }

    for (const std::string& unit : opts.units) {
        if (!IsEntry(*inventory, unit)) {
            return FailCheck(ctx, opts,
                             Message("zeltoc.Error_CheckNotInstalled",
                                     "zeltoc: check: %s is not installed in %s", {unit, opts.dir}));
        }
    }

    std::optional<std::string> sealText;
    const std::string sealFile = opts.sealFile.empty() ? DefaultSealOf(opts.dir) : opts.sealFile;
    if (opts.seal || !opts.sealFile.empty()) {
        sealText = ReadSealFile(sealFile, error);
        if (!sealText) {
            return FailCheck(ctx, opts, error);
        }
    }

    CheckReport report{opts.dir, present, opts.level, opts.records, {}, opts.units, {}, {}};
    CheckTiming timing;
    int caught = 0;
    bool metricsWritten = true;
    bool sealBroken = false;
    std::optional<SealVerdict> seal;
    {
        const StopOnSignals stop;
        {
            const Progress progress;
            ZELUnicodeString message;
            // The check's own threads and skip list, not process-wide settings.
            ZELCheckOptions options;
            options.jobs = opts.jobs;
            options.skipList = opts.skipList.empty() ? nullptr : opts.skipList.c_str();
            const auto start = std::chrono::steady_clock::now();
            if (sealText) {
                // One pass: each file read once for its sum and its digest.
                ZELSealedCheck sealed = ZELCheckWithSeal(
                    *inventory, message, opts.dir.c_str(), opts.level, opts.records ? 1 : 0,
                    opts.units, options, *sealText, opts.sealTimes);
                if (sealed.sealStatus != 1) {
                    return FailCheck(ctx, opts, SealNotVerified(sealFile, sealed));
                }
                report.result = std::move(sealed.check);
                seal = SealVerdict{
                    sealFile,           std::move(sealed.root), std::move(sealed.findings),
                    ShownDir(opts.dir), ResolvedDir(opts.dir),  !report.result.interrupted};
            } else {
                report.result =
                    ZELCheckUnitsWithFindings(*inventory, message, opts.dir.c_str(), opts.level,
                                              opts.records ? 1 : 0, opts.units, options);
            }
            timing.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            timing.endedAt = SecondsSinceEpoch();
        }
        report.strayControlFiles = StrayControlFiles(opts.dir, *inventory);
        for (const std::string& name : report.strayControlFiles) {
            PrintError(Message("zeltoc.Notice_StrayControlFile",
                               "zeltoc: notice: %s/control/%s is named by no inventory entry "
                               "(left by a removal?)",
                               {opts.dir, name}));
        }
        if (const std::optional<std::string> notice = SkipListNotice(report.result.skipList)) {
            PrintError(*notice);
        }
        if (const std::optional<std::string> notice = UnterminatedLineNotice(present, *inventory)) {
            PrintError(*notice);
        }
        if (!sealText && ::access(DefaultSealOf(opts.dir).c_str(), F_OK) == 0) {
            PrintError(Message("zeltoc.Notice_SealNotVerified",
                               "zeltoc: notice: %s: the seal was not verified (check --seal "
                               "verifies it)",
                               {EscapeControls(DefaultSealOf(opts.dir))}));
        }
        sealBroken = seal && !seal->findings.empty();
        if (seal) {
            report.sealFindings = seal->findings;
        }
        if (ctx.json) {
            Json document = CheckJson(report);
            if (seal) {
                document["seal"] = SealJson(*seal);
            }
            EmitJson(document);
        } else if (opts.changed || opts.null) {
            // Each path once, though the check and the seal, or two of the seal's findings,
            // tell of it.
            std::vector<std::string> paths = ChangedPaths(report.result.findings);
            std::unordered_set<std::string> told(paths.begin(), paths.end());
            for (const ZELSealFinding& finding :
                 seal ? seal->findings : std::vector<ZELSealFinding>{}) {
                std::string path = SealFindingPath(*seal, finding);
                if (told.insert(path).second) {
                    paths.push_back(std::move(path));
                }
            }
            for (const std::string& path : paths) {
                std::cout << (opts.null ? path : EscapeControls(path)) << (opts.null ? '\0' : '\n');
            }
            std::cout.flush();
        } else if (opts.quiet) {
            for (const std::string& line : CheckShownLines(report)) {
                std::cout << line << '\n';
            }
            for (const ZELSealFinding& finding :
                 seal ? seal->findings : std::vector<ZELSealFinding>{}) {
                std::cout << SealFindingLine(finding) << '\n';
            }
            std::cout.flush();
        } else {
            RenderCheckText(std::cout, report);
            if (seal) {
                const std::string file = EscapeControls(seal->file);
                const std::string count = std::to_string(seal->findings.size());
                std::cout << (seal->complete
                                  ? Message("zeltoc.Info_SealFindings", "Seal %s: %s differences",
                                            {file, count})
                                  : Message("zeltoc.Info_SealInterrupted",
                                            "Seal %s: %s differences until the stop; the paths "
                                            "not reached were not compared",
                                            {file, count}))
                          << '\n';
                for (const ZELSealFinding& finding : seal->findings) {
                    std::cout << "  " << SealFindingLine(finding) << '\n';
                }
            }
            std::cout.flush();
        }
        metricsWritten = WriteMetrics(opts, &report, timing);
        caught = gCaughtSignal;
    }
    int status = CheckExitStatus(report.result, caught);
    if (status == kExitOk && sealBroken) {
        status = kExitNegative;
    }
    // A stop keeps its status; otherwise metrics that did not reach their file fail the run.
    return status == kExitOk || status == kExitNegative ? (metricsWritten ? status : kExitUsage)
                                                        : status;
}

} // namespace

Command RegisterCheck(CLI::App& app) {
    auto opts = std::make_shared<CheckOptions>();
    opts->jobs = OnlineProcessors();
    CLI::App* sub = app.add_subcommand(
        "check", "The integrity check of an installation (its inventory is DIR/control/PRESENT)");
    sub->add_option("DIR", opts->dir,
                    "Short form of -i DIR (then the words after it are the units)");
    AddInstallOption(*sub, opts->install);
    sub->add_option("UNIT", opts->units,
                    "Check only these units: their control files and files (a service pack's "
                    "with its base unit), the dependency problems that name them, and "
                    "PCFG.list");
    sub->add_option("--level", opts->level,
                    "0: control files only; 1: and every listed file present; 2: and checksums")
        ->type_name("LEVEL")
        ->check(CLI::Range(0, 2))
        ->capture_default_str();
    sub->add_option("--skip-list", opts->skipList,
                    "The skip list CI3SkippedFiles: the file itself, or directories separated "
                    "by ; searched for it (instead of ZELReffilesPath): a name alone there is a "
                    "file whose checksum is not verified, d*NAME one that may be missing")
        ->type_name("PATH");
    sub->add_flag("--records", opts->records,
                  "Problems of documentation units as raw records (key|name|name)");
    CLI::Option* changed =
        sub->add_flag("--changed", opts->changed,
                      "Print only the paths of the listed files that fail (missing, unreadable, "
                      "changed, not regular, outside the installation), one a line, for xargs "
                      "(the exit status is the same)");
    sub->add_flag("-0,--null", opts->null,
                  "With --changed, end each path by a NUL byte instead of a line feed (for "
                  "xargs -0)");
    CLI::Option* quiet =
        sub->add_flag("--quiet,-q", opts->quiet,
                      "Print the problem lines only, and nothing when there is none (the exit "
                      "status is the same)");
    changed->excludes(quiet);
    quiet->excludes(changed);
    sub->add_option("--jobs", opts->jobs,
                    "Threads that open and verify the listed files (default: the online "
                    "processors); the findings and their order are those of one thread. 1: one "
                    "thread")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    sub->add_option("--metrics", opts->metrics,
                    "Also writes the result for the Prometheus node exporter's textfile "
                    "collector to FILE, replaced atomically (name it *.prom, in the collector's "
                    "directory)")
        ->type_name("FILE");
    sub->add_flag("--seal", opts->seal,
                  "Also verify the installation against its seal, DIR/control/SEAL.mtree "
                  "(zeltoc seal): digests, sizes, types, modes, owners and link targets");
    sub->add_option("--seal-file", opts->sealFile,
                    "Verify against the seal in FILE instead (implies --seal)")
        ->type_name("FILE");
    sub->add_flag("--seal-times", opts->sealTimes,
                  "With --seal, modification times that differ from the seal's are findings too");
    sub->footer("SIGINT (Ctrl-C) or SIGTERM stops the check before its next unit; a write "
                "that blocks (to a terminal held by Ctrl-S) is not resumed. The problems found "
                "so far and the summary are written; the rows of checks that did not run read "
                "\"not checked\". A second signal ends the tool at once.\n"
                "Exit status: 0 no problem found; 1 problems found; 2 bad usage, DIR is no "
                "installation directory, a UNIT is not installed, or the metrics cannot be "
                "written; 130 stopped by SIGINT; 143 stopped by SIGTERM.");
    return {sub, [opts](const Context& ctx) { return RunCheck(ctx, *opts); }};
}

} // namespace zeltoc_cli
