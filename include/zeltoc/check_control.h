/// @file
/// Control of a running integrity check (ZELINSInstToc::CheckIntegrity): a stop request that a
/// signal handler may set, and an observer told of each entry the walk reaches and of each
/// finding, as a value, so that a caller can show progress and count findings by kind. The
/// messages that the check puts into the caller's string are the same with or without them.
#pragma once

#include "zeltoc/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/// Asks a running check to stop: the walk stops before its next entry with the message
/// "CheckIntegrity.Interrupted" (naming signalNumber when it is not 0), and the prerequisite
/// and co-requisite pass is skipped. The request stays until ZELCheckClearStop, so a check
/// started while it stands stops before its first entry. Async-signal-safe. Threads: any
/// thread, at any time; the request is one for the process, as a signal is: it stops every
/// check that runs, on whatever thread.
ZEL_EXPORT void ZELCheckRequestStop(int signalNumber);
/// Withdraws the request. Async-signal-safe; any thread, at any time.
ZEL_EXPORT void ZELCheckClearStop(void);
/// 1 when a stop is requested, with *signalNumber (when not null) set to its signal number;
/// 0 otherwise. Any thread, at any time.
ZEL_EXPORT int ZELCheckStopRequested(int* signalNumber);

/// The kinds of findings. Problems put a message (or a raw record) into the caller's string;
/// the ZELCHECK_ALLOWED_* and ZELCHECK_CHECKSUM_SKIPPED kinds are tolerated and put nothing.
typedef enum ZELCheckFindingKind {
    ZELCHECK_PCFG_MISSING = 0,       ///< "PcfgMissing": the control directory lacks "PCFG.list"
    ZELCHECK_CONTROL_MISSING = 1,    ///< "FilenotFound": a unit's control file is missing
    ZELCHECK_CONTROL_UNREADABLE = 2, ///< "statFailed", "rOpenFailed", "readFailed": control file
    ZELCHECK_FILE_MISSING = 3,       ///< "FilenotFound": a listed file is missing
    ZELCHECK_FILE_UNREADABLE = 4,    ///< "rOpenFailed": a listed file's checksum cannot be made
    ZELCHECK_CHECKSUM_MISMATCH = 5,  ///< "CheckSumMisMatch"
    ZELCHECK_ALONE_FWK = 6,          ///< "Alonefwk": a framework that nothing requires
    ZELCHECK_ALONE_FSP = 7,          ///< "Alonefsp": a framework service pack no SPK requires
    ZELCHECK_PREREQ = 8,             ///< "Prereq": a prerequisite is not installed
    ZELCHECK_COREQ = 9,              ///< "Coreq": a co-requisite is not installed
    ZELCHECK_ALLOWED_LANGUAGE = 10,  ///< "AllowedLanguage": a missing catalog of an absent language
    ZELCHECK_ALLOWED_FONT = 11,      ///< "AllowedFont": a missing language-indexed font
    ZELCHECK_ALLOWED_DELETED = 12,   ///< "AllowedDeleted": missing, listed as "d*" in the skip list
    ZELCHECK_CHECKSUM_SKIPPED = 13,  ///< "CheckSumSkipped": checksum not verified (skip list)
    ZELCHECK_INTERRUPTED = 14,       ///< "Interrupted": the walk stopped on request
    ZELCHECK_NOT_REGULAR = 15,       ///< "notRegular": a device, FIFO, socket or directory where a
                                     /// file is read (reported 0 for "NLS.txt" and the skip list)
    ZELCHECK_OUTSIDE = 16,           ///< "outsideInstall": a listed path leads out of the base,
                                     /// a control file or "PCFG.list" out of the control
                                     /// directory, "NLS.txt" out of the installation directory
                                     /// (the skip list out of its own: reported 0)
    ZELCHECK_ROOT_TOO_HIGH = 17,     ///< "rootTooHigh": an own line climbs past the first component
    ZELCHECK_CHECK_FAILED = 18,      ///< "checkFailed": a pass could not finish (no memory)
    ZELCHECK_BAD_UNIT_NAME = 19,     ///< "badUnitName": an entry's name holds a separator or is
                                     /// "." or "..": it names no control file
    ZELCHECK_LINE_TOO_LONG = 20      ///< "lineTooLong": a control file's line longer than any
                                     /// path and its checksum: left out, told by its number
} ZELCheckFindingKind;

/// One finding. The texts are valid during the call only.
typedef struct ZELCheckFinding {
    ZELCheckFindingKind kind; ///< the kind of finding
    /// The short key of the kind, as in the raw records ("FilenotFound", "CheckSumMisMatch",
    /// "rOpenFailed", "readFailed", "statFailed", "Alonefwk", "Alonefsp", "Prereq", "Coreq",
    /// "PcfgMissing", "AllowedLanguage", "AllowedFont", "AllowedDeleted", "CheckSumSkipped",
    /// "Interrupted", "notRegular", "outsideInstall", "rootTooHigh", "checkFailed",
    /// "badUnitName", "lineTooLong").
    const char* key;
    /// The ZELINSType value of the unit concerned (0 when no unit is: "PCFG.list", interruption).
    int type;
    /// The inventory entry the walk was examining, or null outside the walk.
    const char* unit;
    /// The path or unit name the finding is about (the prerequisite or the required unit for
    /// Prereq and Coreq); null for an interruption.
    const char* name;
    /// The requiring unit for Prereq and Coreq; null otherwise.
    const char* secondName;
    /// 1 when the finding put a message or a raw record into the caller's string; the
    /// observer is told after it is there, so the string's new text is this finding's.
    int reported;
    /// The fields below came later; a caller built before them reads the ones above only.
    /// The catalog key of the finding's message ("CheckIntegrity.FilenotFound", ...); null
    /// for the tolerated kinds, which have no message.
    const char* messageKey;
    /// The path the finding concerns (the same text as name for the kinds about a file);
    /// null for the findings about units (Alonefwk, Alonefsp, Prereq, Coreq) and for an
    /// interruption.
    const char* path;
    /// The number of parameters of the message: the names, or the signal number of an
    /// interruption (none when it has no number).
    int paramCount;
    /// The parameters of the message, in order; paramCount of them.
    const char* const* params;
    /// Exactly the text this finding put into the caller's string: the catalog message or,
    /// in records mode, the raw record with its line feed; "" when it put nothing there.
    const char* message;
    /// Why the system refused to open or look up the file of an "rOpenFailed" finding, in its
    /// words ("Permission denied"; "path too long" for a path longer than it takes); null
    /// when it gave no reason. The message keeps its own text.
    const char* reason;
} ZELCheckFinding;

/// What became of the skip list "CI3SkippedFiles" in the last check (see check_result.h). Only
/// LOADED makes the check skip anything; the others are no problem for the check, which goes
/// on as if the list were empty, but MISSING, UNREADABLE and NOT_REGULAR are worth telling.
typedef enum ZELCheckSkipListState {
    ZELCHECK_SKIPLIST_UNSET = 0,      ///< "ZELReffilesPath" is not set or names no directory
    ZELCHECK_SKIPLIST_LOADED = 1,     ///< read, and not empty
    ZELCHECK_SKIPLIST_EMPTY = 2,      ///< a regular file of no byte
    ZELCHECK_SKIPLIST_MISSING = 3,    ///< no directory of the list holds it
    ZELCHECK_SKIPLIST_UNREADABLE = 4, ///< it exists but cannot be opened or read
    ZELCHECK_SKIPLIST_NOT_REGULAR = 5 // a directory, a device, a FIFO or a socket
} ZELCheckSkipListState;

/// The observer: either function may be null; user is handed back to both.
typedef struct ZELCheckObserver {
    /// Each inventory entry as the walk reaches it: position from 1 to total, and its name.
    void (*entry)(void* user, int index, int total, const char* name);
    /// Each finding, once it is in the caller's string (see ZELCheckFinding::reported).
    void (*finding)(void* user, const ZELCheckFinding* finding);
    void* user; ///< handed back to both functions
} ZELCheckObserver;

/// Installs a copy of observer for the checks that follow; null removes it. It is the default
/// of the process: each check copies it when it starts (a check given its own observer,
/// check_result.h, ignores it). Threads: any thread, at any time; a check that runs keeps
/// the observer it started with. Its functions are called on the thread of the check, and
/// so from several threads at once when checks run on several.
ZEL_EXPORT void ZELCheckSetObserver(const ZELCheckObserver* observer);

/// The threads that the checks that follow use to examine and verify listed files, the
/// caller's included: 1, the default, keeps a check on the caller's thread alone. With more,
/// the control texts of the units are read first and the files of all of them are opened and
/// summed side by side, while the findings, the messages, the observer calls and the status
/// stay exactly those of one thread, in the same order, on the caller's thread; a stop still
/// ends the walk before the next entry. Values
/// below 1 count as 1, above 1024 as 1024. It is the default of the process: each check
/// reads it when it starts (a check given its own number, check_result.h, ignores it).
/// Threads: any thread, at any time.
ZEL_EXPORT void ZELCheckSetJobs(int jobs);
/// The number that ZELCheckSetJobs last set (1 when it was never called). Any thread.
ZEL_EXPORT int ZELCheckJobs(void);

#ifdef __cplusplus
} // extern "C"
#endif
