// Findings of the integrity check as values, and the one place that turns them into the
// caller's messages or raw records and tells the observer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zeltoc/check_control.h"
#include "zeltoc/check_result.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/unit_toc.h"

namespace zel::integrity {

// How a kind reaches the caller's string.
enum class Form {
    // throwError: a raw record for documentation units when docRecords is set, else the
    // catalog message.
    Report,
    // Always the catalog message.
    Catalog,
    // Nothing: tolerated, the observer alone hears of it.
    Silent,
};

struct KindInfo {
    const char* shortKey;
    const char* catalogKey;
    const char* defaultFormat;
    Form form;
};

// The keys and default text of a kind. A control file that cannot be read is told by one of
// three short keys ("statFailed", "rOpenFailed", "readFailed"): shortKey picks it.
const KindInfo& Describe(ZELCheckFindingKind kind, const char* shortKey = nullptr);

// The default format with its "%s" replaced in turn by the parameters ("" past the last).
std::string FormatParams(const char* format, const std::vector<std::string>& params);
// The same with first and second (null counts as "").
std::string FormatNames(const char* format, const char* first, const char* second);
// The catalog message of key from the formatted default.
ZELUnicodeString CatalogMessage(const char* key, const char* format, const char* first,
                                const char* second);
// shortKey|first[|second] and a line feed.
std::string RawRecord(const char* shortKey, const char* first, const char* second);

// What throwError puts into the message string: the raw record of a documentation unit when
// docRecords is set, else the catalog message.
void AppendReport(ZELINSType type, const char* shortKey, const char* firstName,
                  const char* secondName, const char* defaultFormat, const char* catalogKey,
                  ZELUnicodeString& message, int docRecords);

// A finding as the check makes it. The texts are valid while it is told.
struct FindingFacts {
    ZELCheckFindingKind kind = ZELCHECK_PCFG_MISSING;
    const char* shortKey = nullptr;
    // Null for the tolerated kinds.
    const char* messageKey = nullptr;
    ZELINSType type = ZELINS_code;
    const char* name = nullptr;
    const char* secondName = nullptr;
    std::vector<std::string> params;
    bool reported = false;
    // What the finding put into the caller's string.
    std::string_view message;
};

// Whether a kind concerns units rather than a path.
bool IsUnitKind(ZELCheckFindingKind kind);

// Tells the installed observer and the collector of the check (if any).
void NotifyFinding(const FindingFacts& facts);
void NotifyEntry(int index, int total, const char* name);
// Tells the collector of the check that it stopped on request, and the signal named.
void NoteInterrupted(int signalNumber);
// Tells the collector of the check what became of the skip list.
void NoteSkipList(ZELCheckSkipListState state, const std::string& path);
// Tells the collector of the check that the walk examined a listed file, and whether it
// computed the file's checksum.
void NoteFileChecked(bool verified);

// The entry the walk examines, named in the findings told meanwhile.
class UnitScope {
  public:
    explicit UnitScope(const char* unit);
    ~UnitScope();
    UnitScope(const UnitScope&) = delete;
    UnitScope& operator=(const UnitScope&) = delete;

  private:
    const char* previous_;
};

// The entry the walk examines now; null outside the walk.
const char* CurrentUnit();

// Runs check with a collector installed: the findings told meanwhile go into the result,
// whose status is what check answers (0 when it throws). entriesTotal starts the result.
ZELCheckResult CollectFindings(int entriesTotal, const std::function<int()>& check);

// The units a check is narrowed to; none while no selection stands: every unit then.
const std::unordered_set<std::string>* CurrentSelection();

// A check narrowed to units for as long as it lives.
class SelectionScope {
  public:
    explicit SelectionScope(const std::unordered_set<std::string>& units);
    ~SelectionScope();
    SelectionScope(const SelectionScope&) = delete;
    SelectionScope& operator=(const SelectionScope&) = delete;

  private:
    const std::unordered_set<std::string>* previous_;
};

// Whether a finding belongs to the units: a finding of the walk to the entry it was made
// for, a finding about units (alone framework or service pack, prerequisite, co-requisite)
// to the units it names, any other (configuration list, "NLS.txt", the skip list, a stop, a
// pass that failed) to the whole installation and so to every selection.
bool Concerns(const std::unordered_set<std::string>& units, ZELCheckFindingKind kind,
              const char* unit, const char* name, const char* secondName);

// True when a stop is requested; signalNumber receives its number.
bool StopRequested(int& signalNumber);

// Delivers the findings of one check: sets the status, puts the message or raw record into
// the caller's string and tells the observer.
class Reporter {
  public:
    using ThrowError = void (ZELINSInstToc::*)(ZELINSType, const char*, const char*, const char*,
                                               const char*, const char*, ZELUnicodeString&, int);

    Reporter(ZELINSInstToc& toc, ThrowError throwError, ZELUnicodeString& message, int docRecords,
             int& status)
        : toc_(&toc), throwError_(throwError), message_(message), docRecords_(docRecords),
          status_(status) {}
    // Reports as throwError does, for the library's readers outside the inventory's own
    // operations.
    Reporter(ZELUnicodeString& message, int docRecords, int& status)
        : message_(message), docRecords_(docRecords), status_(status) {}

    // A problem: status 0 (2 for a co-requisite), then the message. shortKey selects among
    // the short keys of the control-file kind.
    void Problem(ZELCheckFindingKind kind, ZELINSType type, const char* first,
                 const char* second = nullptr, const char* shortKey = nullptr);
    // A problem about path whose message takes params, in order (at most four); its raw
    // record names path and the first parameter.
    void ProblemWithParams(ZELCheckFindingKind kind, ZELINSType type, const char* path,
                           const std::vector<std::string>& params);
    // A tolerated finding: the observer alone hears of it.
    void Tolerated(ZELCheckFindingKind kind, ZELINSType type, const char* name);

    ZELUnicodeString& message() { return message_; }

  private:
    ZELINSInstToc* toc_ = nullptr;
    ThrowError throwError_ = nullptr;
    ZELUnicodeString& message_;
    int docRecords_;
    int& status_;
};

} // namespace zel::integrity
