/// @file
/// The integrity check (ZELINSInstToc::CheckIntegrity) with its findings handed back as
/// values: what a caller needs to render them, count them or act on them without reading
/// the message string. The check itself, its status and its message string are the same as
/// with CheckIntegrity alone; an installed observer (check_control.h) is told as usual.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zeltoc/check_control.h"
#include "zeltoc/export.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/platform/unicode_string.h"

/// One finding, as the observer's ZELCheckFinding tells it, with its texts owned.
struct ZELCheckFindingValue {
    ZELCheckFindingKind kind = ZELCHECK_PCFG_MISSING; ///< the kind of finding
    /// The short key ("FilenotFound", "Prereq", ...).
    std::string key;
    /// The catalog key of its message; empty for the tolerated kinds.
    std::string messageKey;
    /// The ZELINSType value of the unit concerned.
    int type = 0;
    /// The inventory entry being examined; none outside the walk.
    std::optional<std::string> unit;
    /// The path or unit the finding is about.
    std::optional<std::string> name;
    /// The requiring unit of a prerequisite or a co-requisite; none otherwise.
    std::optional<std::string> secondName;
    /// The path it concerns; none for findings about units.
    std::optional<std::string> path;
    /// The parameters of its message, in order.
    std::vector<std::string> params;
    /// Whether it put text into the message string.
    bool reported = false;
    /// Exactly the text it put there (the catalog message, or the raw record with its line
    /// feed); empty when it put none.
    std::string message;
    /// Why the system refused to open or look up the file (ZELCheckFinding::reason); none
    /// when it gave no reason.
    std::optional<std::string> reason;

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELCheckFindingValue&) const;
};

/// The skip list as the check found it: its state and the path it looked at (empty when
/// ZELReffilesPath names no directory).
struct ZELCheckSkipList {
    ZELCheckSkipListState state = ZELCHECK_SKIPLIST_UNSET; ///< what became of the list
    std::string path; ///< the file looked at; empty when no directory is named

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELCheckSkipList&) const;
};

/// One integrity check's outcome, as values (ZELCheckIntegrityWithFindings). Like the other
/// structures of this header, a value: copies are independent, one object is changed by one
/// thread at a time.
struct ZELCheckResult {
    /// What CheckIntegrity answers: 1 no problem, 0 problems, 2 co-requisite problems.
    int status = 1;
    /// Every finding, problems and tolerated ones, in the order the check made them.
    std::vector<ZELCheckFindingValue> findings;
    /// Entries the walk reached (a stop ends it early).
    int entriesReached = 0;
    /// Entries of the inventory.
    int entriesTotal = 0;
    /// The listed files the walk examined.
    std::uint64_t filesChecked = 0;
    /// The listed files whose checksum the walk computed.
    std::uint64_t checksumsComputed = 0;
    /// Whether a stop request ended the check.
    bool interrupted = false;
    /// The signal number the stop request named (0: none).
    int signal = 0;
    /// What became of the skip list.
    ZELCheckSkipList skipList;

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELCheckResult&) const;
};

/// How one check runs: what is left at its default comes from the flat settings of
/// check_control.h as they stand when the check starts.
struct ZELCheckOptions {
    /// The threads the check uses, the caller's included, as ZELCheckSetJobs describes them
    /// (below 1 counts as 1, above 1024 as 1024); 0: the number ZELCheckJobs() answers.
    int jobs = 0;
    /// The observer told of this check alone, copied when it starts; null: the one that
    /// ZELCheckSetObserver installed. An observer whose functions are null tells nothing.
    const ZELCheckObserver* observer = nullptr;
    /// Where the skip list is: the file itself, or directories separated by ';' searched for
    /// "CI3SkippedFiles", as "ZELReffilesPath" names them; null: "ZELReffilesPath".
    const char* skipList = nullptr;
};

/// Runs toc.CheckIntegrity(message, installDir, checkLevel, docRecords) and collects its
/// findings. The message string receives what CheckIntegrity puts there; each reported
/// finding's message is its part of it, in order. Nothing is thrown: when the findings
/// cannot be kept (no memory), the result has status 0, as a check that cannot vouch for the
/// installation.
///
/// Threads: checks of different inventories, or of one inventory that no thread changes
/// meanwhile, may run on several threads at once, each with its own message string; each
/// keeps its state to itself. The observer is called on the thread that called the check.
ZEL_EXPORT ZELCheckResult ZELCheckIntegrityWithFindings(ZELINSInstToc& toc,
                                                        ZELUnicodeString& message,
                                                        const char* installDir, int checkLevel,
                                                        int docRecords);
/// The same check with its threads and observer given by options.
ZEL_EXPORT ZELCheckResult ZELCheckIntegrityWithFindings(ZELINSInstToc& toc,
                                                        ZELUnicodeString& message,
                                                        const char* installDir, int checkLevel,
                                                        int docRecords,
                                                        const ZELCheckOptions& options);
