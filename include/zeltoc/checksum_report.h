/// @file
/// The control-file writer (ZELAddCheckSum) with what it has to tell handed back as values
/// instead of printed: each listed file it gave no checksum, the line that made it refuse
/// the whole file, and the messages of a failure, so that a caller renders them itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zeltoc/export.h"

/// What one notice of the writer is about.
typedef enum ZELAddCheckSumNoticeKind {
    /// A listed file that cannot be opened or read whole ("ZELCheckSum.rOpenFailedCksum"):
    /// its line is kept without checksum.
    ZELADDSUM_FILE_UNREADABLE = 0,
    /// A listed path that leads out of the base directory the own line places (".." or a
    /// link): never opened, its line kept without checksum. Its message is the one of a file
    /// that cannot be opened.
    ZELADDSUM_FILE_OUTSIDE = 1,
    /// A line whose checksum field is malformed: nothing is written, result -1, no message.
    ZELADDSUM_MALFORMED_LINE = 2,
    /// The status of the old control file cannot be read: nothing is written, result -1, no
    /// message.
    ZELADDSUM_OLD_STAT_FAILED = 3,
    /// The old control file cannot be read ("ZELCheckSum.rOpenFailedControl"): result 0.
    ZELADDSUM_OLD_UNREADABLE = 4,
    /// The new control file cannot be created ("ZELCheckSum.wOpenFailedControl"): result 0.
    ZELADDSUM_NEW_UNWRITABLE = 5,
    /// Writing the new control file failed ("ZELCheckSum.fputs"): result 0.
    ZELADDSUM_WRITE_FAILED = 6,
    /// Another writer held the new control file's lock past the wait ("ZELCheckSum.locked"):
    /// result 0.
    ZELADDSUM_LOCKED = 7,
    /// The new control file, or its lock file, is what no writer replaces (a directory, a
    /// device, a FIFO, a symbolic link to nothing; a lock file that is a link or has other
    /// names): nothing is written, result 0; the message says which and why.
    ZELADDSUM_NEW_REFUSED = 8,
    /// A line of the old control file too long for any path ("ZELCheckSum.lineTooLong"),
    /// never held whole: nothing is written, result 0; line names it.
    ZELADDSUM_LINE_TOO_LONG = 9,
} ZELAddCheckSumNoticeKind;

/// One thing the writer tells.
struct ZELAddCheckSumNotice {
    ZELAddCheckSumNoticeKind kind = ZELADDSUM_FILE_UNREADABLE; ///< what it is about
    /// The path concerned: the path built for a listed file, or the control file's.
    std::string path;
    /// Where a path outside leads, every link resolved as far as the system can tell; empty
    /// when it cannot tell, and for the other kinds.
    std::string target;
    /// The line concerned (1 for the first), for a listed file or a malformed line; 0 else.
    std::uint64_t line = 0;
    /// The text of that line, without its line feed; empty for the kinds without a line.
    std::string text;
    /// The checksum field that a malformed line carries; empty for the other kinds.
    std::string checkSum;
    /// The catalog key of the message that ZELAddCheckSum prints for it; empty for the kinds
    /// it prints nothing for.
    std::string messageKey;
    /// Exactly that message, catalog text or default, with the line feed of its own; empty
    /// when there is none.
    std::string message;

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELAddCheckSumNotice&) const;
};

/// One run of the writer, as values.
struct ZELAddCheckSumReport {
    /// What ZELAddCheckSum answers: 1 written, 0 not written (a message), -1 refused.
    int result = 0;
    /// The checksums the new control file has that the old one lacked; 0 unless written.
    std::uint64_t added = 0;
    /// What there is to tell, in the order the writer met it.
    std::vector<ZELAddCheckSumNotice> notices;

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELAddCheckSumReport&) const;
};

/// ZELAddCheckSum, same arguments, same files written and same result, printing nothing: what
/// it would print, and what it refuses without a message, comes back in the report. Nothing
/// is thrown: without memory, the result is 0 and nothing is written.
ZEL_EXPORT ZELAddCheckSumReport ZELAddCheckSumReported(const char* oldControl,
                                                       const char* newControl);
