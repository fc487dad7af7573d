// A TOC file in memory: raw lines, entries, header levels, "PCFG.list" visibility,
// and the library-wide information message.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/trace.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/stock_name.h"
#include "zeltoc/unit_toc.h"

class ZEL_EXPORT ZELINSToc {
  public:
    ZELINSToc();
    ZELINSToc(const ZELINSToc& other);
    ZELINSToc& operator=(const ZELINSToc& other);
    virtual ~ZELINSToc();

    const char* GetOS() const { return os; }
    const char* GetGALevel() const { return gaLevel; }
    // selector 1: the current service-pack level; otherwise the one before it.
    int GetSPKLevel(int selector) const { return selector == 1 ? spkLevel : previousSpkLevel; }
    int GetHFXLevel() const { return hfxLevel; }
    const char* GetHFXName() const { return hfxName; }
    int GetNbToc() const { return nbToc; }
    const char* GetTocFileName() const { return tocFileName.c_str(); }
    // Entry i in file order, or null outside 0..nbToc-1.
    const ZELINSUnitToc* GetEntry(int i) const;

    // Sets the time stamp of the first entry to the local time now.
    void SetTimestamp();

    // Package and dependency queries.
    void GetPackage(ZELINSPkg pkg, ZELINSType type, ZELINSStockName* list, int visibleOnly) const;
    void GetPackageOPT(const _TabcharNameLength* names, int nbNames, ZELINSStockName* list,
                       int allEntries) const;
    void GetPackageIncludingExtra(const char* name, ZELINSStockName* list) const;
    // 1 when the entry was removed, 0 when there is none (message set).
    int Remove(const char* name, ZELINSType type, ZELUnicodeString& message);

    // The information message, to which queries and planners append.
    static void sResetInfoMsg();
    static void sClearInfoMsg();
    static ZELUnicodeString& sGetInfoMsg();
    // A narrow copy of the information message, valid until the next call.
    static void sGetInfoMsg(char** out);
    // Appends to the information message when it exists.
    static void sAppendInfoMsg(const ZELUnicodeString& text);

  protected:
    int Init(const char* path, ZELUnicodeString& message);
    int SetOS(ZELUnicodeString& message);
    int SetOS();
    int SetGALevel(ZELUnicodeString& message);
    int SetGALevel();
    void SetSPKLevel();
    void SetHFXLevel();
    int SetHFXName();
    // The first entry in file order with that name and type, or -1.
    int GetIndex(const char* name, ZELINSType type) const;

    int IsVisible(const char* name) const;
    int GetOneSuperseding(const char* name, ZELINSType type) const;
    void GetSuperseding(const char* name, ZELINSType type, ZELINSStockIndex* list) const;
    void GetPrerequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const;
    void GetIfrequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const;

    // Rebuilds the name index after the entries were parsed or changed.
    void RebuildIndex();
    // Prints a trace line when the trace is on.
    void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    std::string tocFileName;
    int nbToc = -1;
    int maxLineSize = 0;
    std::vector<ZELUnicodeString> lines;
    std::vector<ZELINSUnitToc> entries;
    char os[zel::kOSField] = {};
    char gaLevel[zel::kGALevelField] = {};
    int spkLevel = 0;
    int previousSpkLevel = 0;
    int hfxLevel = 0;
    char hfxName[zel::kNameField] = {};
    std::vector<std::array<char, zel::kNameField>> visibleNames;
    int nbVisible = 0;
    ZELTrace trace;
    int traceOn = 0;
    int allVisible = 1;

  private:
    // name + '\0' + type digit -> first index in file order.
    std::unordered_map<std::string, int> index_;
};
