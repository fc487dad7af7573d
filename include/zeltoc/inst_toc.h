/// @file
/// The installed inventory of an installation: its PRESENT file as a TOC, with
/// per-type name tables, the installed queries, write-back and the integrity check.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/stock_name.h"
#include "zeltoc/toc.h"

class ZELINSMediaToc;

class ZEL_EXPORT ZELINSInstToc : public ZELINSToc {
  public:
    ZELINSInstToc();
    ZELINSInstToc(const ZELINSInstToc& other);
    ZELINSInstToc& operator=(const ZELINSInstToc& other);
    ~ZELINSInstToc() override;

    /// 1 loaded; -1 with message set and nbToc -1.
    int InitInst(const char* path, ZELUnicodeString& message);

    /// 0 when name is in the table of that type's value, -1 otherwise.
    int IsInstalled(const char* name, ZELINSType type) const;
    int IsInstalledLookDocLp(const char* name, ZELINSMediaToc* media) const;
    /// maxSpkLevel of the entry of that name and type; 0 when there is none.
    int GetMaxSPKLevel(const char* name, ZELINSType type) const;
    void GetPackageInst(ZELINSPkg pkg, ZELINSType type, ZELINSStockNameInst* list,
                        int visibleOnly) const;
    void GetPackageInstOPT(const _TabcharNameLength* names, int nbNames,
                           ZELINSStockNameInst* list) const;
    /// Number of names in table t (0..5), and name i of it.
    uint64_t GetNbInstNames(int table) const;
    const char* GetInstName(int table, int i) const;

    /// Writes the entries back, replacing the file atomically and keeping PRESENT-old.
    int UpdatePresent(const char* path, ZELUnicodeString& message);

    /// Integrity check: 1 no problem, 0 problems, 2 a co-requisite problem.
    int CheckIntegrity(ZELUnicodeString& message, const char* installDir, int checkLevel,
                       int docRecords);
    void MainChecks(ZELUnicodeString& message, const char* installDir, int checkLevel,
                    int docRecords, int& status);
    void CheckIntegAllTOCElements(ZELUnicodeString& message, const char* installDir, int checkLevel,
                                  int docRecords, int& status);
    /// controlText receives a new narrow string (release with delete[]) when 0 is returned.
    int GetPathnameStr(int spkLevelInst, int spkMax, ZELUnicodeString& seenList,
                       const char* baseName, ZELINSType type, ZELUnicodeString& message,
                       int docRecords, int& status, ZELUnicodeString scratch, char** controlText,
                       ZELUnicodeString controlPath, int controlDirLength);
    int GetControleTotalStr(ZELUnicodeString primaryPath, const char* baseName,
                            ZELUnicodeString secondaryPath, ZELINSType type,
                            ZELUnicodeString& message, int docRecords, int& status,
                            ZELUnicodeString& result);
    int CheckCheckSum(int hasCheckSum, const char* checkSumText, int checkLevel, int skipListLoaded,
                      const char* filePath, ZELUnicodeString skipList, ZELINSType type,
                      ZELUnicodeString& message, int docRecords, int& status);
    void CheckNLSOrFontsOrDeleted(const char* filePath, int french, int german, int italian,
                                  int russian, int japanese, int simplifiedChinese, int korean,
                                  int fonts, ZELUnicodeString skipList, ZELINSType type,
                                  ZELUnicodeString& message, int docRecords, int& status);
    void CheckAllFWKPrerequed(ZELUnicodeString& message, int docRecords, int& status);
    void CheckAllFSPIfrequed(ZELUnicodeString& message, int& status);
    void CheckPrereqIfreq(ZELUnicodeString& message, int docRecords, int& status);
    void GetSPKMaxAndControlNameBase(const char* name, ZELINSType type, int spkLevelInst,
                                     int& spkMax, char* baseName);

  private:
    void throwError(ZELINSType type, const char* shortKey, const char* firstName,
                    const char* secondName, const char* defaultFormat, const char* catalogKey,
                    ZELUnicodeString& message, int docRecords);

    /// Six tables in order of first appearance (table 3 sorted longest first), each
    /// with a set beside it for membership.
    struct NameTable {
        std::vector<std::array<char, zel::kNameField>> names;
        std::unordered_set<std::string> members;

        bool Contains(const char* name) const;
        /// 1 added at the end, 0 already held, -1 full (kMaxNames names).
        int Add(const char* name);
        void Clear();
    };
    /// Fills the six tables from the entries; 1, or -1 with message set.
    int BuildNameTables(const char* path, ZELUnicodeString& message);
    /// Raises the maxSpkLevel of each FSP entry's framework; 1, or -1 with message set.
    int RaiseFrameworkLevels(ZELUnicodeString& message);
    void TraceTable(int table, const char* heading) const;
    void FillPackageInst(ZELINSPkg pkg, ZELINSType type, ZELINSStockNameInst& list,
                         int visibleOnly) const;
    void FillPackageInstOPT(const _TabcharNameLength* names, int nbNames,
                            ZELINSStockNameInst& list) const;

    NameTable instNames[zel::kTypeCount];
};

extern "C" {
/// 1 installed as code, 0 not installed, -1 no answer. The inventory is read from the
/// PRESENT found along the path list (or "ZELInstallPath") and kept until a path list
/// is given again.
ZEL_EXPORT int ZELIsInstalled(const char* name, const char* installPathList);
}
