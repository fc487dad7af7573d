/// @file
/// The installed inventory of an installation: its PRESENT file as a TOC, with
/// per-type name tables, the installed queries, write-back and the integrity check.
#pragma once

#include <cstdint>
#include <memory>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/stock_name.h"
#include "zeltoc/toc.h"

class ZELINSMediaToc;

/// The inventory "PRESENT" of an installation: a TOC whose entries are the installed
/// units, with one name table a content type, the installed queries, the write-back
/// (UpdatePresent) and the integrity check against the control files.
///
/// Threads: different inventories may be used on several threads at once. One inventory may
/// be read on several threads at once (its const operations, and CheckIntegrity and its
/// passes, which change nothing in it) while no thread changes it (InitInst, Remove,
/// assignment). Operations that append to the information message share it (zeltoc/toc.h).
class ZEL_EXPORT ZELINSInstToc : public ZELINSToc {
  public:
    /// An empty inventory: nothing loaded.
    ZELINSInstToc();
    /// A deep copy, name tables included.
    ZELINSInstToc(const ZELINSInstToc& other);
    /// Replaces this inventory by a deep copy of other.
    ZELINSInstToc& operator=(const ZELINSInstToc& other);
    ~ZELINSInstToc() override;

    /// 1 loaded; -1 with message set and nbToc -1.
    int InitInst(const char* path, ZELUnicodeString& message);

    /// 0 when name is in the table of that type's value, -1 otherwise.
    int IsInstalled(const char* name, ZELINSType type) const;
    /// 0 when name is installed as documentation and so is every prerequisite the medium
    /// lists for it; -1 otherwise (also when the medium does not hold name).
    int IsInstalledLookDocLp(const char* name, ZELINSMediaToc* media) const;
    /// maxSpkLevel of the entry of that name and type; 0 when there is none.
    int GetMaxSPKLevel(const char* name, ZELINSType type) const;
    /// ZELINSToc::GetPackage into a list of the caller's capacity.
    void GetPackageInst(ZELINSPkg pkg, ZELINSType type, ZELINSStockNameInst* list,
                        int visibleOnly) const;
    /// ZELINSToc::GetPackageOPT with allEntries 0, into a list of the caller's capacity.
    void GetPackageInstOPT(const _TabcharNameLength* names, int nbNames,
                           ZELINSStockNameInst* list) const;
    /// Number of names in table t (0..5), and name i of it.
    uint64_t GetNbInstNames(int table) const;
    /// Name i of table t, owned by the inventory; null outside the table.
    const char* GetInstName(int table, int i) const;

    /// Writes the entries back, replacing the file atomically (through a symbolic link, its
    /// target) and keeping the previous version as the file's name followed by "-old". Holds
    /// the file's lock (zeltoc/present_lock.h) while it writes. 1 written; -1 with message
    /// set, "ZELINSInstToc.ErrorLockedPresent" (path, pid) when another writer held the lock
    /// past the wait.
    int UpdatePresent(const char* path, ZELUnicodeString& message);

    /// Integrity check: 1 no problem, 0 problems, 2 a co-requisite problem.
    int CheckIntegrity(ZELUnicodeString& message, const char* installDir, int checkLevel,
                       int docRecords);
    /// The walk of CheckIntegrity without its dependency passes: nothing when installDir is
    /// null; otherwise "CheckIntegrity.FilenotFound" for a missing "PCFG.list" (unless the
    /// first entry is documentation), then CheckIntegAllTOCElements. Sets status to 0 on a
    /// problem and appends its message; never sets it to 1.
    void MainChecks(ZELUnicodeString& message, const char* installDir, int checkLevel,
                    int docRecords, int& status);
    /// Every entry's control file and every file it lists: missing files, unreadable
    /// files and, at checkLevel 2, checksums; "NLS.txt" and the skip list "CI3SkippedFiles"
    /// tell what may be missing or go unverified. Status and message as MainChecks.
    void CheckIntegAllTOCElements(ZELUnicodeString& message, const char* installDir, int checkLevel,
                                  int docRecords, int& status);
    /// controlText receives a new narrow string (release with delete[]) when 0 is returned.
    int GetPathnameStr(int spkLevelInst, int spkMax, ZELUnicodeString& seenList,
                       const char* baseName, ZELINSType type, ZELUnicodeString& message,
                       int docRecords, int& status, ZELUnicodeString scratch, char** controlText,
                       ZELUnicodeString controlPath, int controlDirLength);
    /// result receives the service-pack control file at primaryPath merged with its base
    /// control file at secondaryPath (when baseName is installed): every file the base lists
    /// and the service pack does not is added with the base's checksum. 0, or 1 after a
    /// reported problem ("statFailed", "rOpenFailed", "readFailed"; status 0).
    int GetControleTotalStr(ZELUnicodeString primaryPath, const char* baseName,
                            ZELUnicodeString secondaryPath, ZELINSType type,
                            ZELUnicodeString& message, int docRecords, int& status,
                            ZELUnicodeString& result);
    /// Verifies the checksum of a listed file that exists: 1 when it is not verified (no
    /// checksum, checksum "0", checkLevel not 2, or "CheckSumSkipped" by the skip list); 0
    /// when verified, reporting "rOpenFailed" or "CheckSumMisMatch" (status 0) when it fails.
    int CheckCheckSum(int hasCheckSum, const char* checkSumText, int checkLevel, int skipListLoaded,
                      const char* filePath, ZELUnicodeString skipList, ZELINSType type,
                      ZELUnicodeString& message, int docRecords, int& status);
    /// A listed file that is missing: allowed when it is a catalog of a language the flags
    /// leave out, a language-indexed font the fonts flag leaves out, or a file the skip list
    /// marks "d*"; otherwise "FilenotFound" is reported and status set to 0.
    void CheckNLSOrFontsOrDeleted(const char* filePath, int french, int german, int italian,
                                  int russian, int japanese, int simplifiedChinese, int korean,
                                  int fonts, ZELUnicodeString skipList, ZELINSType type,
                                  ZELUnicodeString& message, int docRecords, int& status);
    /// Reports "Alonefwk" (status 0) for each framework before the first documentation
    /// framework that no PRD, SLT or PDO lists as a prerequisite.
    void CheckAllFWKPrerequed(ZELUnicodeString& message, int docRecords, int& status);
    /// Reports "CheckIntegrity.Alonefsp" (status 0) for each framework service pack that no
    /// service pack's if-requisite pair requires.
    void CheckAllFSPIfrequed(ZELUnicodeString& message, int& status);
    /// Reports "Prereq" for each prerequisite that is not installed (status 0) and "Coreq"
    /// for each if-requisite pair in force whose required unit is missing (status 2).
    void CheckPrereqIfreq(ZELUnicodeString& message, int docRecords, int& status);
    /// For an inventory service-pack level above 0: baseName (the caller's 48-byte buffer)
    /// receives name less a final ".NUMBER", and spkMax the maxSpkLevel of that framework.
    /// Nothing is written otherwise.
    void GetSPKMaxAndControlNameBase(const char* name, ZELINSType type, int spkLevelInst,
                                     int& spkMax, char* baseName);

  private:
    void throwError(ZELINSType type, const char* shortKey, const char* firstName,
                    const char* secondName, const char* defaultFormat, const char* catalogKey,
                    ZELUnicodeString& message, int docRecords);

    /// Fills the six tables from the entries; 1, or -1 with message set.
    int BuildNameTables(const char* path, ZELUnicodeString& message);
    /// Raises the maxSpkLevel of each FSP entry's framework; 1, or -1 with message set.
    int RaiseFrameworkLevels(ZELUnicodeString& message);
    void TraceTable(int table, const char* heading) const;
    void FillPackageInst(ZELINSPkg pkg, ZELINSType type, ZELINSStockNameInst& list,
                         int visibleOnly) const;
    void FillPackageInstOPT(const _TabcharNameLength* names, int nbNames,
                            ZELINSStockNameInst& list) const;

    /// The private implementation: six tables in order of first appearance (table 3 sorted
    /// longest first), each with a lookup of its names beside it. Defined inside the library
    /// only, so that their form is no part of the class layout.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

extern "C" {
/// 1 installed as code, 0 not installed, -1 no answer. The inventory is read from the
/// PRESENT found along the path list (or "ZELInstallPath") and kept until a path list
/// is given again. Threads: the held inventory is one for the process: one thread at a
/// time, and not while the level queries (zeltoc/levels.h) run.
ZEL_EXPORT int ZELIsInstalled(const char* name, const char* installPathList);
}
