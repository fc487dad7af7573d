/*
 * Renders a finished check as text lines with a summary, as a JSON document, as short names and
 * counts, and as an exit status. One table of finding kinds drives the summary, the JSON counts
 * and the kind counts, so a kind is looked for, named and ordered alike in them. Its level and
 * stop columns decide between a count and no count, which keeps "none found" apart from "not
 * looked for". Findings marked as not reported are still counted but give no problem line. The
 * progress line is separate and remembers between calls how much of the terminal's line it has
 * covered.
 */
#include "check_render.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace zeltoc_cli {

namespace {

// Stable names of the kinds for the JSON document, the summary's texts, the level from
// which the check looks for them, and whether a stop skips them (the prerequisite and
// co-requisite pass runs after the walk, and not at all once a stop is requested).
struct KindRow {
    ZELCheckFindingKind kind;
    // Goes out in the JSON document and as a metrics label, so a change here reaches whoever reads
    // those; the label below is only the default for a translated text.
    const char* id;
    const char* key;
    const char* label;
    int fromLevel;
    bool skippedByStop;
};
// The order is that of the summary rows and of CheckedKindCounts. The interruption must stay last,
// because RenderCheckText leaves out the last row whatever it is. A new kind needs a row here, or
// it is missing from the counts, and the array's size has to grow with it.
constexpr std::array<KindRow, 21> kRows = {{
    {ZELCHECK_PCFG_MISSING, "pcfg-missing", "zeltoc.Sum_PcfgMissing", "Missing PCFG.list", 0,
     false},
    {ZELCHECK_CONTROL_MISSING, "control-missing", "zeltoc.Sum_ControlMissing",
     "Missing control files", 0, false},
    {ZELCHECK_CONTROL_UNREADABLE, "control-unreadable", "zeltoc.Sum_ControlUnreadable",
     "Unreadable control files", 1, false},
    {ZELCHECK_FILE_MISSING, "file-missing", "zeltoc.Sum_FileMissing", "Missing files", 1, false},
    // From level 1: a file whose lookup the system refuses is unreadable, not missing.
    {ZELCHECK_FILE_UNREADABLE, "file-unreadable", "zeltoc.Sum_FileUnreadable", "Unreadable files",
     1, false},
    {ZELCHECK_CHECKSUM_MISMATCH, "checksum-mismatch", "zeltoc.Sum_ChecksumMismatch",
     "Checksum mismatches", 2, false},
    {ZELCHECK_ALONE_FWK, "alone-framework", "zeltoc.Sum_AloneFwk", "Frameworks nothing requires", 0,
     false},
    {ZELCHECK_ALONE_FSP, "alone-fsp", "zeltoc.Sum_AloneFsp",
     "Framework service packs no SPK requires", 0, false},
    {ZELCHECK_PREREQ, "prerequisite", "zeltoc.Sum_Prereq", "Missing prerequisites", 0, true},
    {ZELCHECK_COREQ, "corequisite", "zeltoc.Sum_Coreq", "Missing co-requisites", 0, true},
    {ZELCHECK_ALLOWED_LANGUAGE, "allowed-language", "zeltoc.Sum_AllowedLanguage",
     "Allowed missing: absent languages", 1, false},
    {ZELCHECK_ALLOWED_FONT, "allowed-font", "zeltoc.Sum_AllowedFont",
     "Allowed missing: language-indexed fonts", 1, false},
    {ZELCHECK_ALLOWED_DELETED, "allowed-deleted", "zeltoc.Sum_AllowedDeleted",
     "Allowed missing: deleted (skip list)", 1, false},
    {ZELCHECK_CHECKSUM_SKIPPED, "checksum-skipped", "zeltoc.Sum_ChecksumSkipped",
     "Checksums skipped (skip list)", 2, false},
    {ZELCHECK_NOT_REGULAR, "not-regular", "zeltoc.Sum_NotRegular", "Not regular files", 0, false},
    {ZELCHECK_OUTSIDE, "outside-installation", "zeltoc.Sum_Outside",
     "Paths outside the installation", 1, false},
    {ZELCHECK_ROOT_TOO_HIGH, "root-too-high", "zeltoc.Sum_RootTooHigh",
     "Roots above the installation path", 1, false},
    {ZELCHECK_BAD_UNIT_NAME, "bad-unit-name", "zeltoc.Sum_BadUnitName",
     "Unit names that name no control file", 0, false},
    {ZELCHECK_LINE_TOO_LONG, "line-too-long", "zeltoc.Sum_LineTooLong",
     "Control-file lines too long", 1, false},
    {ZELCHECK_CHECK_FAILED, "check-failed", "zeltoc.Sum_CheckFailed", "Checks not completed", 0,
     false},
    {ZELCHECK_INTERRUPTED, "interrupted", "zeltoc.Sum_Interrupted", "Interrupted", 0, false},
}};

// Null for a kind without a row; callers have to expect that.
const KindRow* RowOf(ZELCheckFindingKind kind) {
    for (const KindRow& row : kRows) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

// The stable name of a kind; a kind this tool does not know is named by its short key.
std::string KindId(const ZELCheckFindingValue& finding) {
    const KindRow* row = RowOf(finding.kind);
    return row ? row->id : finding.key;
}

// At level 1 a checksum mismatch, looked for from level 2, was not checked. After a stop at level
// 2 the prerequisites were not checked either, while missing files still have a count, of the
// entries reached until then.
bool Checked(const KindRow& row, const CheckReport& report) {
    return report.level >= row.fromLevel && !(row.skippedByStop && report.result.interrupted);
}

// How many findings of the row's kind; none when the check did not look for them.
std::optional<int> CountOf(const KindRow& row, const CheckReport& report) {
    if (!Checked(row, report)) {
        return std::nullopt;
    }
    // Counts unreported findings too, so a number here can exceed the problem lines shown for the
    // kind.
    return static_cast<int>(std::count_if(
        report.result.findings.begin(), report.result.findings.end(),
        [&row](const ZELCheckFindingValue& finding) { return finding.kind == row.kind; }));
}

} // namespace

// An interruption goes before the status, since a stopped check has not seen everything. Status 1
// is "ok", 2 is "corequisite-problems", and any other value counts as "problems". CheckMetricsText
// compares these names with its own list.
const char* CheckResultId(const ZELCheckResult& result) {
    if (result.interrupted) {
        return "interrupted";
    }
    return result.status == 1 ? "ok" : result.status == 2 ? "corequisite-problems" : "problems";
}

// Kinds that were looked for and not found are included with 0. The interruption has level 0 and
// is not skipped by a stop, so it is in the result at any level from 0 up.
std::vector<std::pair<std::string, int>> CheckedKindCounts(const CheckReport& report) {
    std::vector<std::pair<std::string, int>> counts;
    for (const KindRow& row : kRows) {
        if (const std::optional<int> count = CountOf(row, report)) {
            counts.emplace_back(row.id, *count);
        }
    }
    return counts;
}

namespace {

// Takes its cases in the order of CheckResultId, so that the words and the stable name tell the
// same result. Signal 0 means a stop that no signal number is known for.
std::string Verdict(const ZELCheckResult& result) {
    if (result.interrupted) {
        return result.signal != 0
                   ? Message("zeltoc.Msg_CheckInterruptedSignal", "Result: interrupted (signal %s)",
                             {std::to_string(result.signal)})
                   : Message("zeltoc.Msg_CheckInterrupted", "Result: interrupted");
    }
    if (result.status == 1) {
        return Message("zeltoc.Msg_CheckOk", "Result: no problem found");
    }
    if (result.status == 2) {
        return Message("zeltoc.Msg_CheckCoreq", "Result: co-requisite problems found");
    }
    return Message("zeltoc.Msg_CheckProblems", "Result: problems found");
}

// An absent text becomes null, which a reader can tell from a text that is present but empty.
Json Optional(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Holds unreported findings too: their "reported" is false and their message null, so a reader can
// tell why a counted finding has no line under "messages".
Json FindingJson(const ZELCheckFindingValue& finding) {
    Json json = {
        {"kind", KindId(finding)},
        {"key", finding.key},
        {"messageKey", finding.messageKey.empty() ? Json(nullptr) : Json(finding.messageKey)},
        {"type", TypeName(static_cast<ZELINSType>(finding.type))},
        {"unit", Optional(finding.unit)},
        {"name", Optional(finding.name)},
        {"secondName", Optional(finding.secondName)},
        {"path", Optional(finding.path)},
        {"params", finding.params},
        {"reported", finding.reported},
        {"message",
         finding.reported ? Json(Text(ZELUnicodeString(finding.message))) : Json(nullptr)},
    };
    // Only a finding the system gave a reason for has one.
    if (finding.reason) {
        // Left out altogether when absent, unlike the optional fields above, which are then null.
        json["reason"] = *finding.reason;
    }
    return json;
}

const char* SkipListId(ZELCheckSkipListState state) {
    switch (state) {
    case ZELCHECK_SKIPLIST_LOADED:
        return "loaded";
    case ZELCHECK_SKIPLIST_EMPTY:
        return "empty";
    case ZELCHECK_SKIPLIST_MISSING:
        return "missing";
    case ZELCHECK_SKIPLIST_UNREADABLE:
        return "unreadable";
    case ZELCHECK_SKIPLIST_NOT_REGULAR:
        return "not-regular";
    // Leaves the switch rather than returning, so that a value outside the enumeration also ends
    // as "unset".
    case ZELCHECK_SKIPLIST_UNSET:
        break;
    }
    return "unset";
}

// The text cut to at most width columns, UTF-8 sequences kept whole.
std::string CutToWidth(const std::string& text, std::size_t width) {
    // Each code point counts as one column, as in DisplayWidth.
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // Only the first byte of a character can end the text. With "aéb" and a width of 2, "a"
        // and "é" are counted, and the cut falls before "b", after three bytes.
        if (starts && columns++ == width) {
            return text.substr(0, i);
        }
    }
    return text;
}

} // namespace

namespace {

// shownBy: the report whose options decide how the lines are shown to a reader, who is also
// told the system's reason of a file it could not open (a raw record stays as it is);
// null: the lines exactly as the check wrote them.
std::vector<std::string> ProblemLines(const std::vector<ZELCheckFindingValue>& findings) {
    // A message of several lines gives several entries here, with control bytes left as they are;
    // ShownLines makes one escaped line of it instead.
    std::vector<std::string> lines;
    for (const ZELCheckFindingValue& finding : findings) {
        if (!finding.reported) {
            continue;
        }
        for (std::string& line : Lines(finding.message)) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// Each reported finding on one line, its control bytes escaped: a line feed inside it came
// with a name and must not make a line of its own. Shown by a report, the system's reason
// follows, but not after a raw record.
std::vector<std::string> ShownLines(const std::vector<ZELCheckFindingValue>& findings,
                                    const CheckReport* shownBy) {
    std::vector<std::string> lines;
    for (const ZELCheckFindingValue& finding : findings) {
        if (!finding.reported) {
            continue;
        }
        // Line feeds at the end are dropped before the escaping, which would otherwise turn them
        // into visible characters of the line.
        std::string_view text = finding.message;
        while (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (text.empty()) {
            continue;
        }
        std::string line = EscapeControls(text);
        // Raw records are the documentation findings of a report that asked for records; their
        // text is kept free of an added reason.
        const bool record =
            shownBy && shownBy->records && finding.type == static_cast<int>(ZELINS_documentation);
        if (shownBy && !record && finding.reason) {
            // The reason is escaped separately, since the line was escaped before it is joined to
            // it.
            line = Message("zeltoc.Msg_FindingReason", "%s (%s)",
                           {line, EscapeControls(*finding.reason)});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

// The set answers whether a path was already told and the list keeps the order of first
// appearance. A file with two findings therefore appears once, at the place of the first. Findings
// of the tolerated kinds and findings without a path add nothing.
std::vector<std::string> ChangedPaths(const std::vector<ZELCheckFindingValue>& findings) {
    std::vector<std::string> paths;
    std::unordered_set<std::string> told;
    for (const ZELCheckFindingValue& finding : findings) {
        switch (finding.kind) {
        case ZELCHECK_FILE_MISSING:
        case ZELCHECK_FILE_UNREADABLE:
        case ZELCHECK_CHECKSUM_MISMATCH:
        case ZELCHECK_NOT_REGULAR:
        case ZELCHECK_OUTSIDE:
            if (finding.path && told.insert(*finding.path).second) {
                paths.push_back(*finding.path);
            }
            break;
        default:
            break;
        }
    }
    return paths;
}

// Unescaped, as CheckJson puts them under "messages"; text meant for a terminal comes from the two
// functions below.
std::vector<std::string> CheckProblemLines(const std::vector<ZELCheckFindingValue>& findings) {
    return ProblemLines(findings);
}

// Without a report neither the system's reason is added nor a raw record told apart.
std::vector<std::string> CheckProblemText(const std::vector<ZELCheckFindingValue>& findings) {
    return ShownLines(findings, nullptr);
}

std::vector<std::string> CheckShownLines(const CheckReport& report) {
    return ShownLines(report.result.findings, &report);
}

// The labels are gathered in a first pass and printed in a second, because their column can only
// be sized once the longest translated label is known.
void RenderCheckText(std::ostream& out, const CheckReport& report) {
    for (const std::string& line : CheckShownLines(report)) {
        out << line << '\n';
    }
    out << Message("zeltoc.Msg_CheckHead", "Check of %s at level %s: %s of %s entries",
                   {EscapeControls(report.installDir), std::to_string(report.level),
                    std::to_string(report.result.entriesReached),
                    std::to_string(report.result.entriesTotal)})
        << '\n';
    // Every row but the interruption's, which the verdict tells.
    std::vector<std::string> labels;
    // Measured in characters rather than bytes, so that labels with accents still line up;
    // PadRight below counts in the same way.
    std::size_t width = 0;
    for (std::size_t k = 0; k + 1 < kRows.size(); ++k) {
        labels.push_back(Message(kRows[k].key, kRows[k].label));
        width = std::max(width, DisplayWidth(labels.back()));
    }
    const std::string notChecked = Message("zeltoc.Sum_NotChecked", "not checked");
    for (std::size_t k = 0; k + 1 < kRows.size(); ++k) {
        // A check at level 0 shows "not checked" beside the missing files here, not a 0 that would
        // read as a clear result.
        const std::optional<int> count = CountOf(kRows[k], report);
        out << "  " << PadRight(labels[k], width + 2)
            << (count ? std::to_string(*count) : notChecked) << '\n';
    }
    out << Verdict(report.result) << '\n';
}

// Names and messages go in unescaped, as the JSON writer does its own quoting. Optional values
// that are absent appear mostly as null, so the document keeps nearly the same members from one
// run to the next.
Json CheckJson(const CheckReport& report) {
    const ZELCheckResult& result = report.result;
    Json document = Document("check");
    document["installDir"] = report.installDir;
    document["present"] = report.present;
    document["level"] = report.level;
    document["records"] = report.records;
    // Null means the check covered the whole installation, not that it covered no unit.
    document["units"] = report.units.empty() ? Json(nullptr) : Json(report.units);
    document["status"] = result.status;
    document["result"] = CheckResultId(result);
    document["interrupted"] = result.interrupted;
    document["signal"] =
        result.interrupted && result.signal != 0 ? Json(result.signal) : Json(nullptr);
    document["entries"] = {{"checked", result.entriesReached}, {"total", result.entriesTotal}};
    document["skipList"] = {
        {"state", SkipListId(result.skipList.state)},
        {"path", result.skipList.path.empty() ? Json(nullptr) : Json(result.skipList.path)}};
    Json findings = Json::array();
    for (const ZELCheckFindingValue& finding : result.findings) {
        findings.push_back(FindingJson(finding));
    }
    document["findings"] = std::move(findings);
    Json counts = Json::object();
    // Unlike CheckedKindCounts, this names each kind of the table and marks those not looked for
    // with null.
    for (const KindRow& row : kRows) {
        const std::optional<int> count = CountOf(row, report);
        counts[row.id] = count ? Json(*count) : Json(nullptr);
    }
    document["counts"] = std::move(counts);
    document["strayControlFiles"] = report.strayControlFiles;
    document["messages"] = CheckProblemLines(result.findings);
    return document;
}

// Only a list that was named but cannot be used is worth a notice; loaded, empty and unset lists
// give none.
std::optional<std::string> SkipListNotice(const ZELCheckSkipList& skipList) {
    switch (skipList.state) {
    case ZELCHECK_SKIPLIST_MISSING:
        return Message("zeltoc.Notice_SkipListMissing",
                       "zeltoc: notice: skip list %s not found; no file is skipped",
                       {skipList.path});
    case ZELCHECK_SKIPLIST_UNREADABLE:
        return Message("zeltoc.Notice_SkipListUnreadable",
                       "zeltoc: notice: skip list %s cannot be read; no file is skipped",
                       {skipList.path});
    case ZELCHECK_SKIPLIST_NOT_REGULAR:
        return Message("zeltoc.Notice_SkipListNotRegular",
                       "zeltoc: notice: skip list %s is not a regular file; no file is skipped",
                       {skipList.path});
    default:
        return std::nullopt;
    }
}

// Relies on 0 from UnterminatedLastLine meaning that there is no such line.
std::optional<std::string> UnterminatedLineNotice(const std::string& present,
                                                  const ZELINSToc& inventory) {
    const int line = UnterminatedLastLine(inventory);
    if (line == 0) {
        return std::nullopt;
    }
    return Message("zeltoc.Notice_UnterminatedLine",
                   "zeltoc: notice: %s:%s: the last line has no line feed, so it is not an entry "
                   "and is not checked",
                   {present, std::to_string(line)});
}

// A signal the command caught decides first, even when the check itself was completed: signal 2
// gives 130. A stop without a signal number has its own status, and co-requisite problems end like
// other problems.
int CheckExitStatus(const ZELCheckResult& result, int caughtSignal) {
    if (caughtSignal != 0) {
        return 128 + caughtSignal;
    }
    if (result.interrupted) {
        return result.signal != 0 ? 128 + result.signal : kExitInterrupted;
    }
    return result.status == 1 ? kExitOk : kExitNegative;
}

// With 20 columns there is room for 19, so entry 3 of 12 named "abcdef" shows as "checking 3/12
// abcde". The name is escaped before the cut, so a control byte in it can neither move the cursor
// nor upset the count.
std::string ProgressLine::Update(int index, int total, const std::string& name,
                                 std::size_t columns) {
    if (columns == 0) {
        columns = 80;
    }
    // The last column stays free: a line that fills it wraps on many terminals.
    const std::size_t room = columns - 1;
    // Kept for Clear, which is not told the terminal's width.
    room_ = room;
    std::string line = CutToWidth("checking " + std::to_string(index) + "/" +
                                      std::to_string(total) + " " + EscapeControls(name),
                                  room);
    const std::size_t width = DisplayWidth(line);
    // Blanks cover the tail of a longer line: after 30 columns, a line of 20 gets 10 more. The
    // line is never wider than the room, so the subtraction cannot go below zero, even when the
    // terminal has become narrower.
    if (width < shown_) {
        line.append(std::min(shown_, room) - width, ' ');
    }
    // Stays at the widest extent since the last Clear, limited to the present room, rather than
    // shrinking with a shorter line.
    shown_ = std::min(std::max(shown_, width), room);
    return "\r" + line;
}

std::string ProgressLine::Clear(bool echoed) {
    if (shown_ == 0) {
        return "";
    }
    // A CR, blanks over what was shown (and the two columns of an echoed "^C"), a CR.
    const std::size_t blanks = echoed ? std::min(shown_ + 2, room_) : shown_;
    std::string text(blanks + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    // A second Clear without an Update between them returns nothing, so callers may clear more
    // than once.
    shown_ = 0;
    return text;
}

} // namespace zeltoc_cli
