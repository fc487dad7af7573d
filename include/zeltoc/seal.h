/// @file
/// Seals of installations: strong digests and attributes of every file the control files
/// list, kept in the mtree format (mtree(5)) beside the control files, or wherever the
/// administrator keeps it, so that tampering that keeps a byte sum is found, and peers such
/// as BSD's mtree or libarchive's bsdtar can verify the same seal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zeltoc/check_result.h"
#include "zeltoc/export.h"
#include "zeltoc/inst_toc.h"

/// The SHA-256 digest of a file, or why there is none.
struct ZELSha256Value {
    /// 64 lower-case hexadecimal digits when status is ZELCHECKSUM_OK; else empty.
    std::string hex;
    int status = 0; ///< a ZELCheckSumStatus
    int error = 0;  ///< the system's errno of the failure; 0 when there is none to tell

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELSha256Value&) const;
};

/// The SHA-256 digest of the regular file at path ('\\' or '/', as ZELCheckSumOf takes it;
/// null or empty: not found). Any thread.
ZEL_EXPORT ZELSha256Value ZELSha256Of(const char* path);

/// What a seal entry describes.
enum ZELSealEntryType {
    ZELSEAL_FILE = 0, ///< a regular file
    ZELSEAL_LINK = 1, ///< a symbolic link, by its target
    ZELSEAL_DIR = 2,  ///< a directory
};

/// One path of a seal, its attributes as they stood when sealed.
struct ZELSealEntry {
    /// The path relative to the seal's root ("linux64/code/bin/libGEOM.so"), unescaped.
    std::string path;
    int type = ZELSEAL_FILE;       ///< a ZELSealEntryType
    unsigned mode = 0;             ///< the permission bits (07777); files and directories
    unsigned uid = 0;              ///< files and directories
    unsigned gid = 0;              ///< files and directories
    std::uint64_t size = 0;        ///< files
    std::int64_t mtimeSeconds = 0; ///< files: the modification time, seconds
    long mtimeNanoseconds = 0;     ///< files: and nanoseconds
    /// Files: the SHA-256 digest in hexadecimal.
    std::string sha256;
    /// Links: the target as the link holds it.
    std::string link;

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELSealEntry&) const;
};

/// What a seal or its verification found about one path.
enum ZELSealFindingKind {
    // A path listed but not sealed: it is told as the check tells it.
    ZELSEALF_MISSING = 0,     ///< listed, not there
    ZELSEALF_OUTSIDE = 1,     ///< listed, leads out of its base directory
    ZELSEALF_NOT_REGULAR = 2, ///< listed, a device, a FIFO or a socket
    ZELSEALF_UNREADABLE = 3,  ///< listed, the system refused to look it up or read it
    // Differences against a seal.
    ZELSEALF_DIGEST = 10, ///< the content's SHA-256
    ZELSEALF_SIZE = 11,
    ZELSEALF_TYPE = 12,
    ZELSEALF_MODE = 13,
    ZELSEALF_OWNER = 14,
    ZELSEALF_GROUP = 15,
    ZELSEALF_LINK = 16,       ///< a link's target
    ZELSEALF_TIME = 17,       ///< the modification time (asked for only)
    ZELSEALF_NOT_LISTED = 18, ///< the seal holds it, no control file lists it now
    ZELSEALF_UNSEALED = 19,   ///< listed (and there), the seal does not hold it
    ZELSEALF_GONE = 20,       ///< the seal holds it, its file is gone
};

/// One finding of a seal, as a value.
struct ZELSealFinding {
    int kind = ZELSEALF_MISSING; ///< a ZELSealFindingKind
    /// The path relative to the seal's root; for a path outside, as the check names it.
    std::string path;
    /// A difference: the sealed value, as the seal writes it.
    std::string expected;
    /// A difference: the value found, written as the seal writes it.
    std::string actual;
    /// Why the system refused the path (unreadable); empty otherwise.
    std::string reason;

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELSealFinding&) const;
};

/// The seal of an installation as it stands now (ZELSealInstallation).
struct ZELSeal {
    /// 1: every listed path sealed; 0: findings tell what was not (or no control file could
    /// be read at all, or memory ran out).
    int status = 1;
    /// The seal's root: the highest base directory that any unit's own line places,
    /// absolute and resolved.
    std::string root;
    /// The installation directory relative to the root ("." when it is the root).
    std::string installDir;
    /// The entries, sorted by path, each path once.
    std::vector<ZELSealEntry> entries;
    /// The paths not sealed, in the order found.
    std::vector<ZELSealFinding> findings;
    /// Why control files could not be read or their roots placed, as the check tells it.
    std::vector<ZELCheckFindingValue> controlFindings;
};

/// Seals the installation: every path the control files of toc's entries list, every control
/// file, the inventory (control/PRESENT), control/PCFG.list and NLS.txt when present. Files
/// are opened beneath their base directories only, and read on up to jobs threads (below 1
/// counts as 1, above 1024 as 1024); the result is the same for any number. Nothing is thrown.
/// Threads: any thread, on an inventory no thread changes meanwhile.
ZEL_EXPORT ZELSeal ZELSealInstallation(const ZELINSInstToc& toc, const char* installDir,
                                       int jobs = 1);

/// The seal in the mtree format: a header of comments, then one line an entry, its path
/// relative to the root (escaped as mtree(5) says), with its keywords.
ZEL_EXPORT std::string ZELSealText(const ZELSeal& seal);

/// A seal read back from its text.
struct ZELSealParsed {
    /// False when the text is no seal (a line that cannot be read, an unknown type, a value
    /// out of range, no entry at all); error tells what and line where.
    bool ok = false;
    std::string error;                 ///< what is damaged; empty when ok
    int line = 0;                      ///< the line (from 1) it is on; 0 when ok
    std::vector<ZELSealEntry> entries; ///< the entries, in the seal's order; empty unless ok
};

/// Reads a seal's text. Entries marked optional (directories above the listed paths, there
/// for the peers' sake) are left out.
ZEL_EXPORT ZELSealParsed ZELSealParse(std::string_view text);

/// The differences of the installation as it stands (now) against the sealed entries, in
/// path order; times compared only when asked.
ZEL_EXPORT std::vector<ZELSealFinding> ZELSealCompare(const std::vector<ZELSealEntry>& sealed,
                                                      const ZELSeal& now, bool times);

/// A check and the verification of the installation against a seal, in one pass
/// (ZELCheckWithSeal).
struct ZELSealedCheck {
    /// What ZELCheckUnitsWithFindings answers for the same check.
    ZELCheckResult check;
    /// 1: the seal was read and the installation compared with it; 0: the seal is damaged,
    /// or the installation directory cannot be opened (sealError and sealLine tell which), and
    /// nothing was checked.
    int sealStatus = 0;
    std::string sealError; ///< empty when sealStatus is 1
    int sealLine = 0;      ///< the seal's line (from 1) that is damaged; 0 otherwise
    /// The seal's root, to which the findings' paths are relative: as many directories above
    /// the installation directory as the seal's header names (its own when it names none).
    std::string root;
    /// The differences, in path order, as ZELSealCompare answers them; when a stop ended the
    /// check, those found until then, without the sealed paths no longer listed.
    std::vector<ZELSealFinding> findings;

    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELSealedCheck&) const;
};

/// Checks the installation as ZELCheckUnitsWithFindings does (every unit when units is empty)
/// and verifies it against the seal in sealText (ZELSealParse's form) in the same pass: each
/// listed file is read once, for its byte sum and its SHA-256; the paths the check does not
/// look at (control files, the inventory, NLS.txt, units it passes over) are examined after
/// it. The seal is read first: a damaged one checks nothing. Nothing is thrown.
/// Threads: as ZELCheckUnitsWithFindings.
ZEL_EXPORT ZELSealedCheck ZELCheckWithSeal(ZELINSInstToc& toc, ZELUnicodeString& message,
                                           const char* installDir, int checkLevel, int docRecords,
                                           const std::vector<std::string>& units,
                                           const ZELCheckOptions& options,
                                           std::string_view sealText, bool times);

/// Replaces the file at path with content atomically, holding the writers' lock of path. A
/// symbolic link at path is replaced by the file, never written through: a seal's directory
/// may be one that other users write. 1 written; 0 not (error receives why).
ZEL_EXPORT int ZELSealWrite(const char* path, const std::string& content, std::string& error);

/// The short key of a finding's kind ("SealDigest", "NotSealed", ...).
ZEL_EXPORT const char* ZELSealFindingKey(int kind);
