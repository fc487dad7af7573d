// Findings of the integrity check as values, and the one place that turns them into the
// caller's messages or raw records and tells the observer.
#pragma once

#include <functional>
#include <optional>
#include <span>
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
// three short keys ("statFailed", "rOpenFailed", "readFailed"): shortKey picks it. A listed
// file whose bytes sum to 1 keeps the key of an unreadable one, since 1 is what tells a
// control file that a file cannot be read, with a text that tells the true cause:
// kSumIsOne picks it.
inline constexpr const char* kSumIsOne = "sumIsOne";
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
    // Why the system refused to open or look up the file; null or "" when it did not say.
    const char* reason = nullptr;
};

// Whether a kind concerns units rather than a path.
bool IsUnitKind(ZELCheckFindingKind kind);

// What one check (or one reading of control files) keeps while it runs. Each call owns
// its own and hands it down to every pass, so that checks on several threads at once
// share nothing but the stop request.
class SealPass;

struct CheckContext {
    // Told of each entry and finding; copied when the call starts.
    ZELCheckObserver observer{nullptr, nullptr, nullptr};
    // The result the findings go into; none for the specified operations alone.
    ZELCheckResult* collector = nullptr;
    // The units the check is narrowed to; none: every unit.
    const std::unordered_set<std::string>* selection = nullptr;
    // The entry the walk examines now, named in the findings told meanwhile.
    const char* unit = nullptr;
    // The threads the walk may use, the caller's included.
    int jobs = 1;
    // Where the skip list is (a file, or directories as ZELReffilesPath names them); none:
    // ZELReffilesPath.
    std::optional<std::string> skipList;
    // Whether the check has told of its interruption: once is enough.
    bool interruptionTold = false;
    // The seal verified in the same pass; none: no seal.
    SealPass* seal = nullptr;

    // The defaults of the flat functions: the observer ZELCheckSetObserver installed and
    // the threads ZELCheckSetJobs set, as they stand now.
    static CheckContext Installed();
    // Those defaults with what options set instead.
    static CheckContext For(const ZELCheckOptions& options);
};

// Tells the context's observer and collector (if any).
void NotifyFinding(CheckContext& context, const FindingFacts& facts);
void NotifyEntry(CheckContext& context, int index, int total, const char* name);
// Tells the collector that the check stopped on request, and the signal named.
void NoteInterrupted(CheckContext& context, int signalNumber);
// Tells the collector what became of the skip list.
void NoteSkipList(CheckContext& context, ZELCheckSkipListState state, const std::string& path);
// Tells the collector that the walk examined a listed file, and whether it computed the
// file's checksum.
void NoteFileChecked(CheckContext& context, bool verified);

// The entry the walk examines, named in the findings told meanwhile.
class UnitScope {
  public:
    UnitScope(CheckContext& context, const char* unit);
    ~UnitScope();
    UnitScope(const UnitScope&) = delete;
    UnitScope& operator=(const UnitScope&) = delete;

  private:
    CheckContext& context_;
    const char* previous_;
};

// Runs check with the context collecting into a new result: the findings told meanwhile go
// into it, whose status is what check answers (0 when it throws). entriesTotal starts it.
ZELCheckResult CollectFindings(CheckContext& context, int entriesTotal,
                               const std::function<int()>& check);

// Whether a finding belongs to the units: a finding of the walk to the entry it was made
// for, a finding about units (alone framework or service pack, prerequisite, co-requisite)
// to the units it names, any other (configuration list, "NLS.txt", the skip list, a stop, a
// pass that failed) to the whole installation and so to every selection.
bool Concerns(const std::unordered_set<std::string>& units, ZELCheckFindingKind kind,
              const char* unit, const char* name, const char* secondName);

// The entries of an inventory, in file order.
inline std::span<const ZELINSUnitToc> EntriesOf(const ZELINSToc& toc) {
    const int count = toc.GetNbToc();
    return count > 0
               ? std::span<const ZELINSUnitToc>(toc.GetEntry(0), static_cast<std::size_t>(count))
               : std::span<const ZELINSUnitToc>();
}

// The whole check of CheckIntegrity within context: the relation passes, the walk of the
// entries, and the prerequisite pass unless a stop came. 1, 0 or 2 as CheckIntegrity.
int RunCheck(const ZELINSInstToc& toc, CheckContext& context, ZELUnicodeString& message,
             const char* installDir, int checkLevel, int docRecords);

// ZELCheckUnitsWithFindings (every unit when units is empty), with a seal verified in the same
// pass when seal is given.
ZELCheckResult CheckUnits(const ZELINSInstToc& toc, ZELUnicodeString& message,
                          const char* installDir, int checkLevel, int docRecords,
                          const std::vector<std::string>& units, const ZELCheckOptions& options,
                          SealPass* seal);

// True when a stop is requested; signalNumber receives its number.
bool StopRequested(int& signalNumber);

// Delivers the findings of one check: sets the status, puts the message or raw record into
// the caller's string and tells the observer.
class Reporter {
  public:
    using ThrowError = void (ZELINSInstToc::*)(ZELINSType, const char*, const char*, const char*,
                                               const char*, const char*, ZELUnicodeString&, int);

    // For an operation of the inventory called on its own: the flat functions' observer.
    Reporter(ZELINSInstToc& toc, ThrowError throwError, ZELUnicodeString& message, int docRecords,
             int& status)
        : own_(CheckContext::Installed()), context_(own_), toc_(&toc), throwError_(throwError),
          message_(message), docRecords_(docRecords), status_(status) {}
    // Reports as throwError does, within the check or reading that owns context.
    Reporter(CheckContext& context, ZELUnicodeString& message, int docRecords, int& status)
        : context_(context), message_(message), docRecords_(docRecords), status_(status) {}
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // A problem: status 0 (2 for a co-requisite), then the message. shortKey selects among
    // the short keys of the control-file kind. reason: the system's, which the finding
    // carries beside its message and never into it.
    void Problem(ZELCheckFindingKind kind, ZELINSType type, const char* first,
                 const char* second = nullptr, const char* shortKey = nullptr,
                 const char* reason = nullptr);
    // A problem about path whose message takes params, in order (at most four); its raw
    // record names path and the first parameter.
    void ProblemWithParams(ZELCheckFindingKind kind, ZELINSType type, const char* path,
                           const std::vector<std::string>& params);
    // A tolerated finding: the observer alone hears of it.
    void Tolerated(ZELCheckFindingKind kind, ZELINSType type, const char* name);

    // A finding kept to be told later, in its place among the others.
    struct Deferred {
        bool problem = true;
        ZELCheckFindingKind kind = ZELCHECK_PCFG_MISSING;
        ZELINSType type = ZELINS_code;
        std::optional<std::string> first;
        std::optional<std::string> second;
        // One of the short keys' own texts.
        const char* shortKey = nullptr;
        // The system's reason, when there is one.
        std::optional<std::string> reason;
        // A problem whose message takes these parameters (ProblemWithParams).
        bool withParams = false;
        std::vector<std::string> params;
    };
    // While into is set, findings are kept there instead of told; null tells them again.
    void Defer(std::vector<Deferred>* into) { deferred_ = into; }
    // Tells findings kept before, in their order, as they would have been told then.
    void Replay(const std::vector<Deferred>& findings);

    ZELUnicodeString& message() { return message_; }
    CheckContext& context() { return context_; }

  private:
    // Whether a finding reaches the caller: a narrowed check hears of its units only.
    bool Selected(ZELCheckFindingKind kind, const char* first, const char* second) const;

    CheckContext own_;
    CheckContext& context_;
    std::vector<Deferred>* deferred_ = nullptr;
    ZELINSInstToc* toc_ = nullptr;
    ThrowError throwError_ = nullptr;
    ZELUnicodeString& message_;
    int docRecords_;
    int& status_;
};

} // namespace zel::integrity
