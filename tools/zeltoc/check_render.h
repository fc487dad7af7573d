// The rendering of an integrity check, from the values the library hands back: the problem
// lines, the summary with its verdict, the JSON document, the notice of an unusable skip
// list, the progress line and the exit status.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli.h"
#include "zeltoc/check_result.h"
#include "zeltoc/seal.h"

namespace zeltoc_cli {

// A check as the command ran it.
struct CheckReport {
    std::string installDir;
    std::string present;
    int level = 2;
    bool records = false;
    ZELCheckResult result;
    // The units the check was narrowed to; empty for the whole installation.
    std::vector<std::string> units;
    // The files of control/ that no inventory entry names.
    std::vector<std::string> strayControlFiles;
    // The differences against the seal, when one was verified.
    std::optional<std::vector<ZELSealFinding>> sealFindings;
};

// The paths of the listed files that fail, each once, in the order of the findings: missing,
// unreadable, changed, not regular, outside the installation.
std::vector<std::string> ChangedPaths(const std::vector<ZELCheckFindingValue>& findings);

// The problem lines: each reported finding's text, one line a line, empty lines dropped.
std::vector<std::string> CheckProblemLines(const std::vector<ZELCheckFindingValue>& findings);
// The same as a reader is shown them: a file the system refused to open also tells the
// system's reason ("X: unable to open this file in reading mode (Permission denied)"), except
// in a raw record.
std::vector<std::string> CheckShownLines(const CheckReport& report);

// The problem lines as text output shows them: each reported finding's text on one line, its
// control bytes escaped (a line feed inside included), empty ones dropped.
std::vector<std::string> CheckProblemText(const std::vector<ZELCheckFindingValue>& findings);

// The problem lines, then the summary: one row a kind (its count, or "not checked" when the
// check did not run at that level or was skipped by a stop) and the verdict in words.
void RenderCheckText(std::ostream& out, const CheckReport& report);
Json CheckJson(const CheckReport& report);

// The stable name of the result: "ok", "problems", "corequisite-problems", "interrupted".
const char* CheckResultId(const ZELCheckResult& result);
// The count of each kind of finding that the check looked for, under its stable name, in
// the order of the summary; the kinds it did not look for are left out.
std::vector<std::pair<std::string, int>> CheckedKindCounts(const CheckReport& report);

// What standard error tells of a skip list that ZELReffilesPath names but that cannot serve.
std::optional<std::string> SkipListNotice(const ZELCheckSkipList& skipList);
// What standard error tells of an inventory whose last line has no line feed.
std::optional<std::string> UnterminatedLineNotice(const std::string& present,
                                                  const ZELINSToc& inventory);

// 0 nothing wrong, 1 problems; a stop by a signal, or a signal caught while the command
// ran (caughtSignal, 0 when none), gives 128 and its number, as a shell reports it.
int CheckExitStatus(const ZELCheckResult& result, int caughtSignal);

// The progress line on a terminal, redrawn in place: never wider than its columns less one,
// so that it never wraps, and blanked where a longer one stood before.
class ProgressLine {
  public:
    // The bytes that show "checking index/total name" on a terminal of columns columns
    // (0: unknown, taken as 80).
    std::string Update(int index, int total, const std::string& name, std::size_t columns);
    // The bytes that blank the line out; empty when nothing is shown. After a Ctrl-C
    // (echoed), also the "^C" that the terminal wrote after the line.
    std::string Clear(bool echoed = false);

  private:
    std::size_t shown_ = 0;
    std::size_t room_ = 0;
};

} // namespace zeltoc_cli
