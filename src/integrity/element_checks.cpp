/*
 * Compares the files that a unit's control text lists with those on disk and reports the
 * differences. CheckUnitFiles has PlaceText find the base directory, then hands each listed line
 * to ExamineLine, which looks at the file and reports nothing, and the outcome to TellOutcome,
 * which does the reporting. InstallRoot keeps one UnitBase per depth, and a UnitBase holds both
 * the resolved directory used for access and the caller's spelling used in messages. The
 * ZELINSInstToc members at the end wrap these and the control-text functions for callers with
 * plain arguments, and let no exception out of their bodies.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "integrity/byte_sum.h"
#include "integrity/control_file.h"
#include "integrity/element_core.h"
#include "integrity/findings.h"
#include "integrity/listed_path.h"
#include "integrity/path_seal.h"
#include "integrity/seal_pass.h"
#include "integrity/text_file.h"
#include "platform/path.h"
#include "platform/split.h"
#include "zeltoc/checksum.h"
#include "zeltoc/inst_toc.h"

namespace zel::integrity {

namespace {

// A path that ends in a separator has an empty file name; one without any separator is its own
// file name.
std::string_view FileName(std::string_view path) {
    const std::size_t last = LastSeparator(path);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A computed checksum against the listed text; an unreadable file has none.
enum class Verdict { Match, Unreadable, SumIsOne, Mismatch };

// The comparison is between texts, not numbers: a sum of 7 matches "7" but neither "07" nor "+7".
// The test for 1 comes first, so a listed "1" does not match either.
Verdict JudgeSum(std::optional<uint32_t> sum, std::string_view checkSumText) {
    if (!sum) {
        return Verdict::Unreadable;
    }
    // 1 is what a control file's writer leaves for a file it cannot read: such a file never
    // matches, and counts as unreadable.
    if (*sum == 1) {
        return Verdict::SumIsOne;
    }
    // A 32-bit sum has at most ten digits, so the conversion cannot run out of room. It writes no
    // terminator, hence the length taken from the end pointer.
    char digits[16];
    const auto converted = std::to_chars(digits, digits + sizeof digits, *sum);
    return std::string_view(digits, static_cast<std::size_t>(converted.ptr - digits)) ==
                   checkSumText
               ? Verdict::Match
               : Verdict::Mismatch;
}

// reason: why the system refused to open the file, when it said so.
void TellVerdict(Reporter& report, Verdict verdict, const std::string& filePath, ZELINSType type,
                 const std::string& reason = std::string()) {
    switch (verdict) {
    case Verdict::Match:
        return;
    case Verdict::Unreadable:
        report.Problem(ZELCHECK_FILE_UNREADABLE, type, filePath.c_str(), nullptr, nullptr,
                       reason.c_str());
        return;
    case Verdict::SumIsOne:
        report.Problem(ZELCHECK_FILE_UNREADABLE, type, filePath.c_str(), nullptr, kSumIsOne);
        return;
    case Verdict::Mismatch:
        report.Problem(ZELCHECK_CHECKSUM_MISMATCH, type, filePath.c_str());
        return;
    }
}

} // namespace

SkipList::SkipList(std::string text) : text_(std::move(text)) {
    // The entries are the texts between two consecutive colons: exactly the e for which
    // ":" e ":" occurs, as long as e holds no colon itself.
    std::size_t colon = text_.find(':');
    while (colon != std::string::npos) {
        const std::size_t next = text_.find(':', colon + 1);
        if (next == std::string::npos) {
            break;
        }
        entries_.emplace(text_, colon + 1, next - colon - 1);
        // The closing colon also opens the next entry: ":a:b:c" yields "a" and "b", while "c" has
        // no colon after it and is left out.
        colon = next;
    }
}

// An entry that holds a colon cannot be among the split entries, so it is searched for in the
// whole text: "a:b" is found in ":a:b:c:".
bool SkipList::Holds(std::string_view entry) const {
    if (entry.find(':') != std::string_view::npos) {
        std::string needle(":");
        needle.append(entry).push_back(':');
        return text_.find(needle) != std::string::npos;
    }
    return entries_.find(std::string(entry)) != entries_.end();
}

// The name is looked for between two colons but appended with only the one after it, so the list
// must already end in a colon. From ":" the names X and Y lead to ":X:Y:", and a second X is then
// refused.
bool SeenText::Add(const std::string& name) {
    const std::string needle = ":" + name + ":";
    if (text_.str().find(needle) != std::string::npos) {
        return false;
    }
    text_.Append((name + ":").c_str());
    return true;
}

// Gives true the first time a name comes and false from then on, as SeenText does, but by a set
// lookup instead of a text search.
bool SeenIndex::Add(const std::string& name) {
    return names_.insert(name).second;
}

std::string SpkBaseName(std::string_view name) {
    const std::size_t point = name.rfind('.');
    // Only the first character after the last point decides: "X.3" and "X.3a" both become "X",
    // while "X.sp" and "X." stay whole. "A.1.2" loses just its last part and becomes "A.1".
    if (point != std::string_view::npos && point + 1 < name.size() && name[point + 1] >= '0' &&
        name[point + 1] <= '9') {
        name = name.substr(0, point);
    }
    return std::string(name);
}

int SpkMaximum(const ZELINSInstToc& toc, const std::string& base, ZELINSType type) {
    // IsInstalled answers 0 for a unit that is installed. Only then is the inventory asked for the
    // highest level; otherwise the levels are probed by name.
    if (toc.IsInstalled(base.c_str(), type) == 0) {
        return toc.GetMaxSPKLevel(base.c_str(), type);
    }
    int level = 1;
    // The probe stops at the first gap: with levels 1, 2 and 4 installed the result is 2, and with
    // no level 1 it is 0.
    while (toc.IsInstalled((base + "." + std::to_string(level)).c_str(), type) == 0) {
        ++level;
    }
    return level - 1;
}

Verification VerificationOf(bool hasCheckSum, std::string_view checkSumText, int checkLevel,
                            bool skipListLoaded, std::string_view filePath,
                            const SkipList& skipList) {
    // Sums are verified at level 2 exactly, not from level 2 up. This test precedes the skip list,
    // so a file with no sum to verify is None even when the list names it.
    if (!hasCheckSum || checkSumText == "0" || checkLevel != 2) {
        return Verification::None;
    }
    // The list is matched against the last path component alone, so one entry spares files of that
    // name in every directory.
    if (skipListLoaded && skipList.Holds(FileName(filePath))) {
        return Verification::Skipped;
    }
    return Verification::Wanted;
}

// Returns 1 when no sum was taken and 0 when one was attempted. A 0 therefore does not mean a
// match: an unreadable file and a mismatch give it too, and show only in the finding.
int CheckListedFile(Reporter& report, bool hasCheckSum, std::string_view checkSumText,
                    int checkLevel, bool skipListLoaded, const std::string& filePath,
                    const SkipList& skipList, ZELINSType type) {
    switch (
        VerificationOf(hasCheckSum, checkSumText, checkLevel, skipListLoaded, filePath, skipList)) {
    case Verification::None:
        return 1;
    case Verification::Skipped:
        report.Tolerated(ZELCHECK_CHECKSUM_SKIPPED, type, filePath.c_str());
        return 1;
    case Verification::Wanted:
        break;
    }
    const ZELCheckSumValue value = ZELCheckSumOf(filePath.c_str(), 1);
    // A sum counts only with an OK status; any other status becomes an absent sum, which JudgeSum
    // turns into Unreadable.
    const std::optional<uint32_t> sum =
        value.status == ZELCHECKSUM_OK ? std::optional<uint32_t>(value.sum) : std::nullopt;
    TellVerdict(report, JudgeSum(sum, checkSumText), filePath, type);
    return 0;
}

namespace {

// Empty pieces are dropped, so "/a//b/" and "a/b" both give a and b. Callers that care whether the
// path was absolute must keep the original text.
std::vector<std::string> Components(std::string_view path) {
    std::vector<std::string> parts;
    zel::ForEachPiece(path, '/', [&](std::string_view part) {
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        return true;
    });
    return parts;
}

} // namespace

// The resolved directory is the one files are looked up beneath; the other three arguments serve
// only the names shown in messages. An empty textual form means that the caller's spelling cannot
// simply be shortened to name the base.
UnitBase::UnitBase(std::string resolved, std::vector<std::string> climbed, std::string given,
                   std::string textual)
    : beneath_(std::move(resolved)), climbed_(std::move(climbed)), given_(std::move(given)),
      textual_(std::move(textual)) {}

std::string UnitBase::Resolved(std::string_view listed) const {
    // The root contributes nothing because the listed path brings its own slash: "/a/b" beneath
    // "/" gives "/a/b" and not "//a/b".
    std::string path = beneath_.path() == "/" ? std::string() : beneath_.path();
    return path.append(listed);
}

// Picks the spelling closest to what the caller passed in: the given directory when nothing was
// climbed, then its shortened form, then the given directory followed by "..". The resolved path
// serves only where the listed path does not begin with a slash.
std::string UnitBase::Shown(std::string_view listed) const {
    const auto joined = [listed](const std::string& head) {
        std::string shown;
        shown.reserve(head.size() + listed.size());
        return shown.append(head).append(listed);
    };
    if (climbed_.empty()) {
        return joined(given_);
    }
    if (!textual_.empty()) {
        return joined(textual_);
    }
    if (listed.empty() || listed.front() != '/') {
        // Glued to the base directory's last name: only the resolved form can say where.
        return Resolved(listed);
    }
    // The listed path usually goes down again through the components the climb left: those
    // cancel out, and the rest hangs below the caller's directory.
    std::size_t cancelled = 0;
    std::string_view rest = listed;
    // Suppose "/link" resolves to "/opt/zel/v5" and the climb is 2, so zel and v5 were climbed.
    // "/zel/v5/bin/x" cancels both and is shown as "/link/bin/x"; "/zel/doc/x" cancels only zel
    // and is shown as "/link/../doc/x".
    while (cancelled < climbed_.size()) {
        std::string_view next = rest;
        while (!next.empty() && next.front() == '/') {
            next.remove_prefix(1);
        }
        const std::size_t end = next.find('/');
        if (next.substr(0, end) != climbed_[cancelled]) {
            break;
        }
        ++cancelled;
        // The rest keeps its leading slash, so it can be appended as it is; it is empty once the
        // listed path is used up.
        rest = end == std::string_view::npos ? std::string_view() : next.substr(end);
    }
    std::string shown = given_;
    // One ".." for each climbed component that the listed path did not go down through again.
    for (std::size_t i = cancelled; i < climbed_.size(); ++i) {
        shown.append("/..");
    }
    return shown.append(rest);
}

InstallRoot::InstallRoot(std::string given) : given_(std::move(given)) {
    // An installation directory that cleaning left empty is the root, as its control
    // directory "/control/" says.
    std::string resolved = given_.empty() ? std::string("/") : zel::ResolvedPath(given_);
    // When resolving yields nothing, the lexical form still supplies components for Place to
    // climb.
    if (resolved.empty()) {
        resolved = zel::LexicalAbsolute(given_);
    }
    components_ = Components(resolved);
}

// Builds the base for a depth once and remembers it, including a null for a climb that is too
// high. With "/opt/zel/v5", depth 2 gives "/opt" and depth 3 gives null. The object belongs to
// bases_, so the pointer must not be deleted or used after this InstallRoot is gone.
const UnitBase* InstallRoot::Place(int depth) {
    depth = depth > 0 ? depth : 0;
    const auto known = bases_.find(depth);
    if (known != bases_.end()) {
        return known->second.get();
    }
    std::unique_ptr<UnitBase> base;
    const std::size_t climb = static_cast<std::size_t>(depth);
    // The root itself is never a unit's base: a climb must leave a component.
    if (climb == 0 || climb < components_.size()) {
        std::string resolved;
        for (std::size_t i = 0; i + climb < components_.size(); ++i) {
            resolved.append("/").append(components_[i]);
        }
        // Happens only when the installation directory is the root itself and nothing is climbed.
        if (resolved.empty()) {
            resolved.push_back('/');
        }
        const std::vector<std::string> climbed(components_.end() - static_cast<long>(climb),
                                               components_.end());
        // The caller's directory less its last components names the base directory when
        // those are the very components climbed and the rest resolves to it.
        std::string textual;
        if (climb > 0) {
            const std::vector<std::string> givenParts = Components(given_);
            // The size test comes first because it keeps the iterator below from being moved
            // before the beginning; it also makes sure that a component is left to name the base.
            if (givenParts.size() > climb &&
                std::equal(climbed.begin(), climbed.end(),
                           givenParts.end() - static_cast<long>(climb))) {
                textual = BaseDirectory(given_, depth);
                // Equal last names are not proof enough. If "/a/v5" is a link to "/opt/zel/v5",
                // climbing 1 leaves "/a" as text but "/opt/zel" in fact, so the short form is
                // dropped and Shown falls back to "..".
                if (!textual.empty() && zel::ResolvedPath(textual) != resolved) {
                    textual.clear();
                }
            }
        }
        // The resolved path is moved from only here, after the comparison above has read it.
        base = std::make_unique<UnitBase>(std::move(resolved), climbed, given_, std::move(textual));
    }
    return bases_.emplace(depth, std::move(base)).first->second.get();
}

// Takes no Reporter: what it finds goes into the outcome, and TellOutcome makes findings of it
// later. The caller's parsed buffer is overwritten on each call, which is why the outcome also
// carries the line itself.
LineOutcome ExamineLine(const UnitBase& base, std::string_view line, const ListedChecks& checks,
                        ListedLine& parsed, const zel::HeldDirectories* held) {
    LineOutcome outcome;
    outcome.line = line;
    ParseListedLine(line, parsed);
    const std::string& listed = parsed.listed;
    outcome.checkSumText = parsed.checkSum;
    // The skip list is looked up by the shown name, of a file whose sum would be verified.
    std::string_view shown;
    // Asked first as if no skip list were loaded, which tells whether a sum would be verified at
    // all. Only then is the shown name worth building; in the other cases the second call returns
    // None before it looks at the empty name.
    if (checks.skipListLoaded &&
        VerificationOf(parsed.hasCheckSum, outcome.checkSumText, checks.checkLevel, false, {},
                       checks.skipList) == Verification::Wanted) {
        // Kept in the outcome so that TellOutcome need not build it again, and so that the view
        // taken next stays valid.
        outcome.shown = base.Shown(listed);
        shown = *outcome.shown;
    }
    outcome.verification =
        VerificationOf(parsed.hasCheckSum, outcome.checkSumText, checks.checkLevel,
                       checks.skipListLoaded, shown, checks.skipList);
    // A file that is spared or has no sum to verify is still looked up below; only its sum is not
    // wanted.
    const bool wanted = outcome.verification == Verification::Wanted;
    zel::UniqueFd fd;
    OpenedListed opened;
    if (checks.seal) {
        // The seal's digest and the sum come from one read of the file.
        ExaminedPath examined;
        ExaminePathForSeal(base, listed, checks.seal->PathOf(base, listed), wanted, examined, held);
        opened = examined.listed;
        outcome.sum = examined.sum;
        outcome.seal = std::move(examined.seal);
    } else {
        // A file whose presence is all that counts is not opened for reading.
        opened = OpenListed(base, listed, wanted, fd, held);
    }
    // Copied before the switch, so that the early returns carry the system's error as well.
    outcome.error = opened.error;
    switch (opened.state) {
    case ZELLISTED_PRESENT:
        break;
    case ZELLISTED_MISSING:
        outcome.found = LineOutcome::Found::Missing;
        return outcome;
    case ZELLISTED_OUTSIDE:
        outcome.found = LineOutcome::Found::Outside;
        return outcome;
    case ZELLISTED_NOT_REGULAR:
        outcome.found = LineOutcome::Found::NotRegular;
        return outcome;
    case ZELLISTED_UNREADABLE:
        outcome.found = LineOutcome::Found::Unreadable;
        return outcome;
    }
    outcome.found = LineOutcome::Found::Present;
    uint32_t value = 0;
    // In the seal branch fd was never filled, so this is passed over and the sum taken there
    // stands. If summing fails, the sum stays absent and the file is later told as unreadable.
    if (wanted && fd && SumOpenFile(fd.get(), opened.size, value)) {
        outcome.sum = value;
    }
    return outcome;
}

void TellOutcome(Reporter& report, const UnitBase& base, const LineOutcome& outcome,
                 ZELINSType type, const ListedChecks& checks) {
    const bool verified = outcome.found == LineOutcome::Found::Present &&
                          outcome.verification == Verification::Wanted;
    // Counting and the seal come before the early return below, so files with nothing to report
    // are included in both.
    NoteFileChecked(report.context(), verified);
    if (outcome.seal && checks.seal) {
        checks.seal->Take(*outcome.seal);
    }
    // A file that was not to be verified is given Match, the verdict that TellVerdict stays silent
    // on.
    const Verdict verdict = verified ? JudgeSum(outcome.sum, outcome.checkSumText) : Verdict::Match;
    // A file there, not spared, and verified if it has to be: nothing to tell, nothing to name.
    if (outcome.found == LineOutcome::Found::Present &&
        outcome.verification != Verification::Skipped && verdict == Verdict::Match) {
        return;
    }
    // The name is built only once something may have to be told. The line is parsed again because
    // the buffer used by ExamineLine may hold another line by now.
    const std::string shown =
        outcome.shown ? *outcome.shown : base.Shown(ParseListedLine(outcome.line).listed);
    const std::string reason = outcome.error != 0 ? zel::ErrorText(outcome.error) : std::string();
    switch (outcome.found) {
    case LineOutcome::Found::Missing:
        CheckMissingFile(report, shown, checks.flags, checks.skipList, type);
        return;
    case LineOutcome::Found::Outside:
        report.Problem(ZELCHECK_OUTSIDE, type, shown.c_str());
        return;
    case LineOutcome::Found::NotRegular:
        report.Problem(ZELCHECK_NOT_REGULAR, type, shown.c_str());
        return;
    case LineOutcome::Found::Unreadable:
        report.Problem(ZELCHECK_FILE_UNREADABLE, type, shown.c_str(), nullptr, nullptr,
                       reason.c_str());
        return;
    case LineOutcome::Found::Present:
        break;
    }
    // Reached only for a file that is there: either the skip list spared it, or its sum is absent,
    // 1 or different.
    if (outcome.verification == Verification::Skipped) {
        report.Tolerated(ZELCHECK_CHECKSUM_SKIPPED, type, shown.c_str());
    } else {
        TellVerdict(report, verdict, shown, type, reason);
    }
}

const UnitBase* PlaceText(Reporter& report, InstallRoot& root, std::string_view text,
                          const std::vector<std::string>& names, const std::string& controlFile,
                          ZELINSType type) {
    std::optional<int> depth;
    // The first name with an own line in the text decides, in the order the caller gave. An
    // optional is needed because 0 is a valid depth and must end the search just as any other
    // does.
    for (const std::string& name : names) {
        depth = FindOwnLineDepth(text, name);
        if (depth) {
            break;
        }
    }
    const UnitBase* base = root.Place(depth.value_or(0));
    // A climb that leaves no directory is told once, against the control file, and the null result
    // has CheckUnitFiles leave the unit's files alone.
    if (!base) {
        report.Problem(ZELCHECK_ROOT_TOO_HIGH, type, controlFile.c_str());
    }
    return base;
}

// The result holds views into the text, which must stay alive and unchanged while they are used.
// Empty lines are dropped here because they name no file.
std::vector<std::string_view> ListedLines(std::string_view text) {
    std::vector<std::string_view> lines = SplitLines(text);
    std::erase_if(lines, [](std::string_view line) { return line.empty(); });
    return lines;
}

void CheckUnitFiles(Reporter& report, InstallRoot& root, const std::string& text,
                    const std::vector<std::string>& ownNames, const std::string& controlFile,
                    ZELINSType type, const ListedChecks& checks) {
    const UnitBase* base = PlaceText(report, root, text, ownNames, controlFile, type);
    if (!base) {
        return;
    }
    const std::vector<std::string_view> lines = ListedLines(text);
    // Below level 2 no file is read: each directory is looked up once, and each file is then
    // one status call in it. (The walk on several threads reads many units ahead and looks
    // each file up whole: held directories of every unit read ahead would take too many
    // descriptors.)
    std::optional<zel::HeldDirectories> held;
    // One buffer for the parts of every line, which keeps its storage.
    ListedLine parsed;
    if (checks.checkLevel < 2 || checks.seal) {
        held.emplace(base->beneath());
        // Starts without a value, so the first line always differs from it, even when its
        // directory is empty. Only neighbouring lines are compared, which spares the parsing for a
        // run of files in one directory.
        std::optional<std::string_view> last;
        for (const std::string_view line : lines) {
            const std::string_view dir = WrittenDirectory(line);
            if (last == dir) {
                continue;
            }
            last = dir;
            ParseListedLine(line, parsed);
            // A listed path without a leading slash is glued to the last name of the base
            // directory, so it names no directory beneath the base that could be held.
            if (!parsed.listed.empty() && parsed.listed.front() == '/') {
                held->Hold(parsed.listed);
            }
        }
    }
    // Null when nothing is held; each file is then looked up by its whole path.
    const zel::HeldDirectories* const dirs = held ? &*held : nullptr;
    for (const std::string_view line : lines) {
        // Each outcome is told before the next line is examined, so findings follow the order of
        // the control text and the shared buffer is free to be filled again.
        TellOutcome(report, *base, ExamineLine(*base, line, checks, parsed, dirs), type, checks);
    }
}

// Tries the excuses for an absent file in turn, language, font, then deliberate deletion, and
// tells the first that applies; only a file with none is reported missing. The language and font
// texts are looked for anywhere in the shown path, not just in the file name.
void CheckMissingFile(Reporter& report, const std::string& filePath, const LanguageFlags& flags,
                      const SkipList& skipList, ZELINSType type) {
    static constexpr std::string_view kFonts[] = {"KANJ.font", "KOHG.font", "SICH.font",
                                                  "SSS4.font", "TRCH.font"};
    const std::string_view path(filePath);
    // The indexes below kFontsFlag are the languages, and a flag of 0 means that the language is
    // absent, which excuses its message catalogs.
    for (std::size_t i = 0; i < kFontsFlag; ++i) {
        if (flags.present[i] == 0 && Contains(path, kLanguageNames[i]) &&
            Contains(path, "msgcatalog")) {
            report.Tolerated(ZELCHECK_ALLOWED_LANGUAGE, type, filePath.c_str());
            return;
        }
    }
    if (flags.present[kFontsFlag] == 0 && Contains(path, "fonts") && Contains(path, "Stroke") &&
        std::any_of(std::begin(kFonts), std::end(kFonts),
                    [&](std::string_view font) { return Contains(path, font); })) {
        report.Tolerated(ZELCHECK_ALLOWED_FONT, type, filePath.c_str());
        return;
    }
    // Deletions share the skip list under a "d*" prefix: "d*old.dll" excuses the absence of
    // old.dll, while a plain "old.dll" only spares its checksum.
    if (skipList.Holds("d*" + std::string(FileName(path)))) {
        report.Tolerated(ZELCHECK_ALLOWED_DELETED, type, filePath.c_str());
        return;
    }
    report.Problem(ZELCHECK_FILE_MISSING, type, filePath.c_str());
}

} // namespace zel::integrity

using zel::integrity::Reporter;

// Returns 0 with the text and 1 without it. A service pack whose base name was already in the seen
// list also gives 1, though without any finding.
int ZELINSInstToc::GetPathnameStr(int spkLevelInst, int spkMax, ZELUnicodeString& seenList,
                                  const char* baseName, ZELINSType type, ZELUnicodeString& message,
                                  int docRecords, int& status, ZELUnicodeString /*scratch*/,
                                  char** controlText, ZELUnicodeString controlPath,
                                  int controlDirLength) {
    try {
        Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
        zel::integrity::SeenText seen(seenList);
        std::string text;
        const std::string& path = controlPath.str();
        // A service pack's files are named beneath the control directory given by its length;
        // a unit's own file is a file of the directory its path names.
        std::size_t dirLength = 0;
        // This is the opposite of the test in ObtainControlText that selects a plain read, and the
        // two must stay in step. In this case the file names come from baseName, and what follows
        // the directory in the path is ignored.
        if (spkLevelInst >= 1 && spkMax >= 1) {
            dirLength = std::min(
                controlDirLength > 0 ? static_cast<std::size_t>(controlDirLength) : 0, path.size());
        } else {
            const std::size_t last = zel::integrity::LastSeparator(path);
            // The separator stays with the directory: "/a/control/X" splits into "/a/control/" and
            // "X".
            dirLength = last == std::string::npos ? 0 : last + 1;
        }
        const zel::integrity::OwningDirectory controlDir(path.substr(0, dirLength));
        if (!zel::integrity::ObtainControlText(*this, report, spkLevelInst, spkMax, seen, baseName,
                                               type, controlDir, path.substr(dirLength), text)) {
            return 1;
        }
        // A caller that passes null learns only whether the text could be obtained. Otherwise it
        // receives an array made with new[] and has to release it with delete[].
        if (controlText) {
            char* copy = new char[text.size() + 1];
            // The extra byte is the terminator. ReadOpened cut the text at its first NUL, so the
            // copy's string length is the length of the whole text.
            std::memcpy(copy, text.c_str(), text.size() + 1);
            *controlText = copy;
        }
        return 0;
    } catch (...) {
        // The unit could not be examined: no proof of its integrity.
        status = 0;
        return 1;
    }
}

int ZELINSInstToc::GetControleTotalStr(ZELUnicodeString primaryPath, const char* baseName,
                                       ZELUnicodeString secondaryPath, ZELINSType type,
                                       ZELUnicodeString& message, int docRecords, int& status,
                                       ZELUnicodeString& result) {
    try {
        Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
        // Each control file is a file of the directory its path names.
        const auto split = [](const std::string& path) {
            const std::size_t last = zel::integrity::LastSeparator(path);
            const std::size_t cut = last == std::string::npos ? 0 : last + 1;
            return std::make_pair(zel::integrity::OwningDirectory(path.substr(0, cut)),
                                  path.substr(cut));
        };
        // The directories are named locals because the merge receives pointers to them, which must
        // stay valid until it returns.
        const auto [primaryDir, primaryName] = split(primaryPath.str());
        const auto [secondaryDir, secondaryName] = split(secondaryPath.str());
        std::string merged;
        if (!zel::integrity::MergeControlTexts(*this, report, {&primaryDir, primaryName}, baseName,
                                               {&secondaryDir, secondaryName}, type, merged)) {
            return 1;
        }
        // Assigned only after the merge succeeded, so on a failure the caller's result keeps its
        // former value.
        result = ZELUnicodeString(std::move(merged));
        return 0;
    } catch (...) {
        status = 0;
        return 1;
    }
}

int ZELINSInstToc::CheckCheckSum(int hasCheckSum, const char* checkSumText, int checkLevel,
                                 int skipListLoaded, const char* filePath,
                                 ZELUnicodeString skipList, ZELINSType type,
                                 ZELUnicodeString& message, int docRecords, int& status) {
    try {
        Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
        // A null checksum text becomes an empty one, which equals neither "0" nor the digits of a
        // sum. With hasCheckSum set at level 2, a file that is not skipped therefore cannot match.
        return zel::integrity::CheckListedFile(report, hasCheckSum != 0,
                                               checkSumText ? checkSumText : "", checkLevel,
                                               skipListLoaded != 0, filePath ? filePath : "",
                                               zel::integrity::SkipList(skipList.str()), type);
    } catch (...) {
        // Not verified, and not vouched for either.
        status = 0;
        // Also the answer for a file that needed no sum, so a caller can tell the two apart only
        // by the status.
        return 1;
    }
}

void ZELINSInstToc::CheckNLSOrFontsOrDeleted(const char* filePath, int french, int german,
                                             int italian, int russian, int japanese,
                                             int simplifiedChinese, int korean, int fonts,
                                             ZELUnicodeString skipList, ZELINSType type,
                                             ZELUnicodeString& message, int docRecords,
                                             int& status) {
    try {
        Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
        zel::integrity::LanguageFlags flags;
        // The order is part of the contract with CheckMissingFile: the languages by their index in
        // kLanguageNames, then the fonts at kFontsFlag.
        flags.present = {french, german, italian, russian, japanese, simplifiedChinese,
                         korean, fonts};
        zel::integrity::CheckMissingFile(report, filePath ? filePath : "", flags,
                                         zel::integrity::SkipList(skipList.str()), type);
    } catch (...) {
        // Out of memory: the file goes unreported, so the status must tell.
        status = 0;
    }
}

void ZELINSInstToc::GetSPKMaxAndControlNameBase(const char* name, ZELINSType type, int spkLevelInst,
                                                int& spkMax, char* baseName) {
    try {
        // These returns leave both outputs untouched, so the caller must have set them beforehand.
        // The null test also covers the write to baseName in the handler below.
        if (spkLevelInst <= 0 || !name || !baseName) {
            return;
        }
        const std::string base = zel::integrity::SpkBaseName(name);
        // No unit has a longer name; the caller's buffer holds a name field.
        if (base.size() > zel::kNameMax) {
            return;
        }
        spkMax = zel::integrity::SpkMaximum(*this, base, type);
        std::memcpy(baseName, base.c_str(), base.size() + 1);
    } catch (...) {
        // Out of memory: no maximum rather than the caller's values, which would pass for
        // an answer.
        spkMax = -1;
        baseName[0] = '\0';
    }
}
