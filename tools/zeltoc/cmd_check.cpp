// zeltoc check DIR [--level 0|1|2] [--records]: the integrity check of an installation
// whose inventory is DIR/control/PRESENT. One problem a line, then a summary that counts
// each kind of finding apart; a progress line on a terminal; Ctrl-C stops the check
// through the library's stop request.
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

struct CheckOptions {
    std::string dir;
    int level = 2;
    bool records = false;
};

constexpr int kKinds = ZELCHECK_INTERRUPTED + 1;

// Stable names of the kinds, for the JSON document, and the summary's texts.
struct KindText {
    const char* id;
    const char* key;
    const char* label;
};
constexpr std::array<KindText, kKinds> kKindTexts = {{
    {"pcfg-missing", "zeltoc.Sum_PcfgMissing", "Missing PCFG.list"},
    {"control-missing", "zeltoc.Sum_ControlMissing", "Missing control files"},
    {"control-unreadable", "zeltoc.Sum_ControlUnreadable", "Unreadable control files"},
    {"file-missing", "zeltoc.Sum_FileMissing", "Missing files"},
    {"file-unreadable", "zeltoc.Sum_FileUnreadable", "Unreadable files"},
    {"checksum-mismatch", "zeltoc.Sum_ChecksumMismatch", "Checksum mismatches"},
    {"alone-framework", "zeltoc.Sum_AloneFwk", "Frameworks nothing requires"},
    {"alone-fsp", "zeltoc.Sum_AloneFsp", "Framework service packs no SPK requires"},
    {"prerequisite", "zeltoc.Sum_Prereq", "Missing prerequisites"},
    {"corequisite", "zeltoc.Sum_Coreq", "Missing co-requisites"},
    {"allowed-language", "zeltoc.Sum_AllowedLanguage", "Allowed missing: absent languages"},
    {"allowed-font", "zeltoc.Sum_AllowedFont", "Allowed missing: language-indexed fonts"},
    {"allowed-deleted", "zeltoc.Sum_AllowedDeleted", "Allowed missing: deleted (skip list)"},
    {"checksum-skipped", "zeltoc.Sum_ChecksumSkipped", "Checksums skipped (skip list)"},
    {"interrupted", "zeltoc.Sum_Interrupted", "Interrupted"},
}};

std::string Str(const char* text) {
    return text ? text : "";
}

// A finding kept past the observer's call, with where its message ends in the string.
struct Finding {
    ZELCheckFindingKind kind;
    std::string key;
    int type = 0;
    std::string unit;
    std::string name;
    std::string secondName;
    bool hasUnit = false;
    bool hasName = false;
    bool hasSecondName = false;
    bool reported = false;
    std::size_t messageEnd = 0;
    std::string message;
};

struct Observed {
    const ZELUnicodeString* message = nullptr;
    std::vector<Finding> findings;
    int entriesSeen = 0;
    int entriesTotal = 0;
    bool progress = false;
    std::size_t progressWidth = 0;
};

void ClearProgress(Observed& observed) {
    if (observed.progress && observed.progressWidth > 0) {
        std::fprintf(stderr, "\r%s\r", std::string(observed.progressWidth, ' ').c_str());
        std::fflush(stderr);
        observed.progressWidth = 0;
    }
}

extern "C" void OnEntry(void* user, int index, int total, const char* name) {
    auto& observed = *static_cast<Observed*>(user);
    observed.entriesSeen = index;
    observed.entriesTotal = total;
    if (!observed.progress) {
        return;
    }
    std::string line =
        "checking " + std::to_string(index) + "/" + std::to_string(total) + " " + Str(name);
    const std::size_t width = line.size();
    if (width < observed.progressWidth) {
        line += std::string(observed.progressWidth - width, ' ');
    }
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    observed.progressWidth = std::max(observed.progressWidth, width);
}

extern "C" void OnFinding(void* user, const ZELCheckFinding* finding) {
    auto& observed = *static_cast<Observed*>(user);
    Finding kept;
    kept.kind = finding->kind;
    kept.key = Str(finding->key);
    kept.type = finding->type;
    kept.hasUnit = finding->unit != nullptr;
    kept.unit = Str(finding->unit);
    kept.hasName = finding->name != nullptr;
    kept.name = Str(finding->name);
    kept.hasSecondName = finding->secondName != nullptr;
    kept.secondName = Str(finding->secondName);
    kept.reported = finding->reported != 0;
    // A finding is told once its message is in the string: its end marks where it ends.
    kept.messageEnd = static_cast<std::size_t>(observed.message->GetLengthInChar());
    observed.findings.push_back(std::move(kept));
}

extern "C" void OnInterrupt(int signalNumber) {
    ZELCheckRequestStop(signalNumber);
}

// Ctrl-C (and a termination request) asks the check to stop for the duration of the check;
// a second Ctrl-C ends the process as usual.
class StopOnSignals {
  public:
    StopOnSignals() {
        ZELCheckClearStop();
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(SIGINT, &action, &previousInt_);
        ::sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~StopOnSignals() {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        ZELCheckClearStop();
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// The observer is installed for one check only.
class ObserverScope {
  public:
    explicit ObserverScope(Observed& observed) {
        const ZELCheckObserver observer{OnEntry, OnFinding, &observed};
        ZELCheckSetObserver(&observer);
    }
    ~ObserverScope() { ZELCheckSetObserver(nullptr); }
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;
};

// The problems one a line: the message string cut where each reported finding ended;
// whatever follows the last one (the interruption's message) is a line of its own.
std::vector<std::string> ProblemLines(const std::string& message, std::vector<Finding>& findings) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    bool aligned = true;
    for (Finding& finding : findings) {
        if (!finding.reported) {
            continue;
        }
        if (finding.messageEnd <= from || finding.messageEnd > message.size()) {
            aligned = false;
            break;
        }
        finding.message = Text(ZELUnicodeString(message.substr(from, finding.messageEnd - from)));
        from = finding.messageEnd;
    }
    if (!aligned) {
        for (Finding& finding : findings) {
            finding.message.clear();
        }
        return Lines(message);
    }
    for (const Finding& finding : findings) {
        if (finding.reported) {
            for (const std::string& line : Lines(finding.message)) {
                lines.push_back(line);
            }
        }
    }
    for (const std::string& line : Lines(message.substr(from))) {
        lines.push_back(line);
    }
    return lines;
}

Json NullableText(bool present, const std::string& text) {
    return present ? Json(text) : Json(nullptr);
}

int RunCheck(const Context& ctx, const CheckOptions& opts) {
    const std::string present = PresentOf(opts.dir);
    std::string error;
    std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(present, error);
    if (!inventory) {
        return Fail(ctx, "check", error, kExitUsage);
    }

    ZELUnicodeString message;
    Observed observed;
    observed.message = &message;
    observed.progress = ::isatty(STDERR_FILENO) == 1;
    int status = 1;
    int stopSignal = 0;
    bool interrupted = false;
    {
        StopOnSignals stop;
        ObserverScope observer(observed);
        status =
            inventory->CheckIntegrity(message, opts.dir.c_str(), opts.level, opts.records ? 1 : 0);
        interrupted = ZELCheckStopRequested(&stopSignal) == 1;
    }
    ClearProgress(observed);

    const std::vector<std::string> lines = ProblemLines(message.str(), observed.findings);
    std::array<int, kKinds> counts{};
    for (const Finding& finding : observed.findings) {
        if (finding.kind >= 0 && finding.kind < kKinds) {
            ++counts[finding.kind];
        }
    }
    const char* result = interrupted   ? "interrupted"
                         : status == 1 ? "ok"
                         : status == 2 ? "corequisite-problems"
                                       : "problems";

    if (ctx.json) {
        Json document = Document("check");
        document["installDir"] = opts.dir;
        document["present"] = present;
        document["level"] = opts.level;
        document["records"] = opts.records;
        document["status"] = status;
        document["result"] = result;
        document["interrupted"] = interrupted;
        document["signal"] = interrupted && stopSignal != 0 ? Json(stopSignal) : Json(nullptr);
        document["entries"] = {{"checked", observed.entriesSeen}, {"total", inventory->GetNbToc()}};
        Json findings = Json::array();
        for (const Finding& finding : observed.findings) {
            findings.push_back({
                {"kind", kKindTexts[finding.kind].id},
                {"key", finding.key},
                {"type", TypeName(static_cast<ZELINSType>(finding.type))},
                {"unit", NullableText(finding.hasUnit, finding.unit)},
                {"name", NullableText(finding.hasName, finding.name)},
                {"secondName", NullableText(finding.hasSecondName, finding.secondName)},
                {"reported", finding.reported},
                {"message",
                 NullableText(finding.reported && !finding.message.empty(), finding.message)},
            });
        }
        document["findings"] = std::move(findings);
        Json countJson = Json::object();
        for (int k = 0; k < kKinds; ++k) {
            countJson[kKindTexts[k].id] = counts[k];
        }
        document["counts"] = std::move(countJson);
        document["messages"] = lines;
        EmitJson(document);
    } else {
        for (const std::string& line : lines) {
            std::cout << line << '\n';
        }
        std::cout << Message("zeltoc.Msg_CheckHead", "Check of %s at level %s: %s of %s entries",
                             {opts.dir, std::to_string(opts.level),
                              std::to_string(observed.entriesSeen),
                              std::to_string(inventory->GetNbToc())})
                  << '\n';
        std::size_t width = 0;
        std::vector<std::string> labels;
        for (int k = 0; k < kKinds - 1; ++k) {
            labels.push_back(Message(kKindTexts[k].key, kKindTexts[k].label));
            width = std::max(width, DisplayWidth(labels.back()));
        }
        for (int k = 0; k < kKinds - 1; ++k) {
            std::cout << "  " << PadRight(labels[k], width + 2) << counts[k] << '\n';
        }
        std::string verdict;
        if (interrupted) {
            verdict = stopSignal != 0
                          ? Message("zeltoc.Msg_CheckInterruptedSignal",
                                    "Result: interrupted (signal %s)", {std::to_string(stopSignal)})
                          : Message("zeltoc.Msg_CheckInterrupted", "Result: interrupted");
        } else if (status == 1) {
            verdict = Message("zeltoc.Msg_CheckOk", "Result: no problem found (status 1)");
        } else if (status == 2) {
            verdict =
                Message("zeltoc.Msg_CheckCoreq", "Result: co-requisite problems found (status 2)");
        } else {
            verdict = Message("zeltoc.Msg_CheckProblems", "Result: problems found (status 0)");
        }
        std::cout << verdict << '\n';
    }
    if (interrupted) {
        return kExitInterrupted;
    }
    return status == 1 ? kExitOk : kExitNegative;
}

} // namespace

Command RegisterCheck(CLI::App& app) {
    auto opts = std::make_shared<CheckOptions>();
    CLI::App* sub = app.add_subcommand(
        "check", "The integrity check of an installation (its inventory is DIR/control/PRESENT)");
    sub->add_option("DIR", opts->dir, "Installation directory")->required();
    sub->add_option("--level", opts->level,
                    "0: control files only; 1: and every listed file present; 2: and checksums")
        ->type_name("LEVEL")
        ->check(CLI::Range(0, 2))
        ->capture_default_str();
    sub->add_flag("--records", opts->records,
                  "Problems of documentation units as raw records (key|name|name)");
    return {sub, [opts](const Context& ctx) { return RunCheck(ctx, *opts); }};
}

} // namespace zeltoc_cli
