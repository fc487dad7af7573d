/*
 * Turns one check's outcome into Prometheus text and writes that text to a file in a single
 * replacement. CheckMetricsText feeds a small builder that holds the growing text and the
 * installation's label, which goes on each sample. Result and kind names come from the check's
 * renderer, so the metrics and the JSON document agree on them. A family's header has to be added
 * before its samples. Without a report the families that need one are left out, and the remaining
 * gauges are still written.
 */
#include "check_metrics.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "errors.h"
#include "zeltoc/platform/replace_file.h"

namespace zeltoc_cli {

namespace {

// The differences a seal's verification tells, in the order of their numbers.
constexpr std::array<int, 11> kSealKinds = {ZELSEALF_DIGEST,   ZELSEALF_SIZE,  ZELSEALF_TYPE,
                                            ZELSEALF_MODE,     ZELSEALF_OWNER, ZELSEALF_GROUP,
                                            ZELSEALF_LINK,     ZELSEALF_TIME,  ZELSEALF_NOT_LISTED,
                                            ZELSEALF_UNSEALED, ZELSEALF_GONE};

// The first four are the names CheckResultId can return and the last stands for a null report. A
// result name absent from this list would leave all its series at 0.
constexpr std::array<const char*, 5> kResults = {"ok", "problems", "corequisite-problems",
                                                 "interrupted", "not-run"};

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    // Read as unsigned, since a plain char may be signed and a byte such as 0xE2 would then
    // compare below 0x80.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The range the second byte must lie in; only the leads 0xE0, 0xED, 0xF0 and 0xF4 narrow it.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are left to the last branch: they could only begin an overlong form of an
        // ASCII character.
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a lower second byte would be an overlong form, and after 0xED a higher one a
        // surrogate: ED A0 80 yields 0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // The same for four bytes: 0xF0 excludes overlong forms, 0xF4 anything above U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off by the end of the text is refused before its
    // second byte is read.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The format must take exactly one double; a result over 63 characters is cut.
std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Gathers the exposition text. Sample does not check that its name is that of the family begun
// last, so callers keep the two together.
class Exposition {
  public:
    explicit Exposition(const std::string& installDir)
        : label_("install_dir=\"" + MetricLabelValue(installDir) + "\"") {}

    void Family(const char* name, const char* help) {
        text_.append("# HELP ").append(name).append(" ").append(help).append("\n");
        text_.append("# TYPE ").append(name).append(" gauge\n");
    }
    // A series of the family just begun; extra: another label and its value, or empty.
    void Sample(const char* name, const std::string& value, const char* extraName = nullptr,
                const std::string& extraValue = "") {
        // With a kind of file-missing and a value of 3 the line reads
        // name{install_dir="/opt/app",kind="file-missing"} 3.
        text_.append(name).append("{").append(label_);
        if (extraName) {
            text_.append(",").append(extraName).append("=\"");
            text_.append(MetricLabelValue(extraValue)).append("\"");
        }
        text_.append("} ").append(value).append("\n");
    }
    void Gauge(const char* name, const char* help, const std::string& value) {
        Family(name, help);
        Sample(name, value);
    }
    const std::string& text() const { return text_; }

  private:
    std::string label_;
    std::string text_;
};

} // namespace

// Walks the text one character at a time, so that an invalid byte costs only itself: "a", 0xFF,
// "b" becomes "a", U+FFFD, "b".
std::string MetricLabelValue(const std::string& text) {
    std::string value;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            value.append("\\\\");
        } else if (c == '"') {
            value.append("\\\"");
        } else if (c == '\n') {
            value.append("\\n");
        } else if (const std::size_t length = Utf8Length(text, i); length > 1) {
            // A multi-byte sequence is copied whole and stepped over here, past the single step at
            // the loop's end.
            value.append(text, i, length);
            i += length;
            continue;
        } else if (length == 1) {
            value.push_back(c);
        } else {
            // U+FFFD in UTF-8, once for each byte that starts no sequence: E2 82 at the end of the
            // text gives two of them.
            value.append("\xEF\xBF\xBD");
        }
        ++i;
    }
    return value;
}

std::string CheckMetricsText(const std::string& installDir, const CheckReport* report,
                             const CheckTiming& timing, int level) {
    Exposition out(installDir);
    const std::string result = report ? CheckResultId(report->result) : "not-run";
    out.Family("zeltoc_check_result",
               "The result of the last integrity check: 1 on the series of the result it had, 0 "
               "on the others.");
    // The results that did not occur are written as 0, so a series from an earlier run drops to 0
    // instead of vanishing.
    for (const char* each : kResults) {
        out.Sample("zeltoc_check_result", result == each ? "1" : "0", "result", each);
    }
    if (report) {
        out.Family("zeltoc_check_findings",
                   "Findings of the last integrity check by kind, tolerated ones included; a "
                   "kind the check did not look for has no series.");
        for (const auto& [kind, count] : CheckedKindCounts(*report)) {
            out.Sample("zeltoc_check_findings", std::to_string(count), "kind", kind);
        }
    }
    // A verified seal without differences has an empty list and gives a 0 for each kind; no list
    // at all gives no family.
    if (report && report->sealFindings) {
        out.Family("zeltoc_check_seal_findings",
                   "Differences of the installation against its seal by kind, when the last "
                   "integrity check verified one (check --seal); no series otherwise.");
        for (const int kind : kSealKinds) {
            const auto count = std::count_if(
                report->sealFindings->begin(), report->sealFindings->end(),
                [kind](const ZELSealFinding& finding) { return finding.kind == kind; });
            out.Sample("zeltoc_check_seal_findings", std::to_string(count), "kind",
                       ZELSealFindingKey(kind));
        }
    }
    // Stands in for the missing result when no check ran, so the gauges below need no case of
    // their own.
    const ZELCheckResult none;
    const ZELCheckResult& values = report ? report->result : none;
    out.Gauge("zeltoc_check_level",
              "The level of the last integrity check: 0 control files, 1 and the listed files' "
              "presence, 2 and their checksums.",
              std::to_string(level));
    out.Gauge("zeltoc_check_entries_checked", "Inventory entries the last integrity check reached.",
              std::to_string(values.entriesReached));
    out.Gauge("zeltoc_check_inventory_entries", "Entries of the inventory.",
              std::to_string(values.entriesTotal));
    out.Gauge("zeltoc_check_files_checked", "Listed files the last integrity check examined.",
              std::to_string(values.filesChecked));
    out.Gauge("zeltoc_check_checksums_computed",
              "Checksums of listed files the last integrity check computed.",
              std::to_string(values.checksumsComputed));
    out.Gauge("zeltoc_check_duration_seconds", "How long the last integrity check took.",
              Number("%.6f", timing.seconds));
    out.Gauge("zeltoc_check_timestamp_seconds",
              "When the last integrity check ended, in seconds since the epoch.",
              Number("%.3f", timing.endedAt));
    return out.text();
}

// Backslashes are turned first, because a POSIX path takes them as ordinary characters:
// "/opt\app/./x/../" becomes "/opt/app/./x/../", then "/opt/app/", then "/opt/app".
std::string MetricsInstallDir(const std::string& dir) {
    std::string slashed = dir;
    for (char& c : slashed) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(slashed, error);
    // A relative path cannot be completed when the current directory is unavailable, for one; the
    // label is then the given path with only its separators changed.
    if (error) {
        return slashed;
    }
    std::string text = path.lexically_normal().string();
    // Normalising keeps a trailing separator, so it is removed here; the root "/" keeps its only
    // one.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::optional<std::string> WriteMetricsFile(const std::string& path, const std::string& text) {
    // Cleared so that an error number left by an earlier call is not told as the reason of this
    // failure.
    errno = 0;
    if (ZELReplaceFile(path.c_str(), text.data(), text.size()) == 0) {
        return std::nullopt;
    }
    return ErrorText(
        "check",
        Message("zeltoc.Error_MetricsNotWritten", "the metrics cannot be written to %s", {path}),
        SystemReason(errno));
}

} // namespace zeltoc_cli
