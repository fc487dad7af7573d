// A TOC file in memory: raw lines, entries, header levels, "PCFG.list" visibility,
// and the library-wide information message.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/trace.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/stock_name.h"
#include "zeltoc/unit_toc.h"

// Why the last load of a container failed, as a value: callers need not read the message.
enum ZELINSLoadError : int {
    ZELINS_LoadOk = 0,
    ZELINS_LoadNotFound = 1,   // no file at the path
    ZELINS_LoadDirectory = 2,  // a directory where the file is expected
    ZELINS_LoadNotRegular = 3, // a device, a FIFO or a socket: never read
    ZELINS_LoadUnreadable = 4, // the file cannot be opened or read (permission and the like)
    ZELINS_LoadEmpty = 5,      // no line ended by a line feed: no entry (no message)
    ZELINS_LoadNulByte = 6,    // a line holds a NUL byte
    ZELINS_LoadBadLine = 7,    // a line does not read as an entry
    // An inventory's line that does not read as an entry but reads as a medium's line: the
    // file looks like a medium's TOC.
    ZELINS_LoadMediumLine = 8,
    // A medium's line that does not read as one but reads as an inventory's line.
    ZELINS_LoadInventoryLine = 9,
    ZELINS_LoadHeader = 10,  // an operating system or GA level other than the first line's
    ZELINS_LoadContent = 11, // a duplicate entry, a full table, a service pack without framework
    ZELINS_LoadNoMemory = 12
};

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

    // Why the last load failed; ZELINS_LoadOk after one that succeeded, and before any.
    ZELINSLoadError GetLoadError() const;
    // The line (counted from 1) that the failure concerns; 0 when it concerns none.
    int GetLoadErrorLine() const;
    // What the last load accepted but told about (ZELINSLoadWarning), in line order.
    int GetNbLoadWarnings() const;
    // Warning i, or null outside 0..GetNbLoadWarnings()-1.
    const ZELINSLoadWarning* GetLoadWarning(int i) const;

    // Sets the time stamp of the first entry to the local time now.
    void SetTimestamp();

    // Package and dependency queries.
    void GetPackage(ZELINSPkg pkg, ZELINSType type, ZELINSStockName* list, int visibleOnly) const;
    void GetPackageOPT(const _TabcharNameLength* names, int nbNames, ZELINSStockName* list,
                       int allEntries) const;
    void GetPackageIncludingExtra(const char* name, ZELINSStockName* list) const;
    // 1 when the entry was removed, 0 when there is none (message set).
    int Remove(const char* name, ZELINSType type, ZELUnicodeString& message);

    // The information message, to which queries and planners append. Reset releases it
    // and its narrow copy and creates an empty one; Clear releases both and leaves none.
    static void sResetInfoMsg();
    static void sClearInfoMsg();
    // The information message; an empty scratch string when none exists (what is put
    // into that scratch string is lost).
    static ZELUnicodeString& sGetInfoMsg();
    // *out receives the library's narrow copy of the information message, made afresh
    // when the message exists and is not empty (else the previous copy, or null). The
    // copy stays valid until the next sGetInfoMsg(char**), sResetInfoMsg or sClearInfoMsg;
    // the caller never releases it.
    static void sGetInfoMsg(char** out);
    // Appends to the information message when it exists.
    static void sAppendInfoMsg(const ZELUnicodeString& text);

  protected:
    // Reads the file into `lines` (nbToc of them, one a line feed) and makes nbToc empty
    // `entries`, and reads "PCFG.list" beside the file. The derived loader then parses
    // each line into its entry and MUST call RebuildIndex() before any lookup or query.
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

    // Rebuilds the indexes of GetIndex and of the superseding, prerequing and ifrequing
    // queries from entries[0..nbToc-1]. Derived loaders call it once their entries are
    // parsed, and again after any other change to names, types or lists of the entries;
    // Remove keeps the indexes true by itself. Until it is called after Init, the lookups
    // scan the entries: the same answers at a linear cost per lookup.
    void RebuildIndex();
    // Called by Remove after entry index was taken out, so that a derived container can
    // drop what it keeps beside the entries.
    virtual void EntryRemoved(int index);
    // Parses line (the text of an entry as the file holds it, without line end) into entry
    // i, keeping the warnings of its number fields with the line number i + 1. 1, or -1 with
    // error replaced and the load error set to ZELINS_LoadBadLine.
    int ParseEntry(int i, std::string_view line, ZELUnicodeString& error);
    // Records why the load fails (line 0 when it concerns no line).
    void SetLoadError(ZELINSLoadError error, int line = 0);
    void AddLoadWarning(ZELINSLoadWarning warning);
    // The line of the last mismatch that SetOS or SetGALevel found; 0 when none.
    int GetMismatchLine() const;
    // True when path names the file that the last successful load read (the same path, or
    // the same file) and that file changed since (replaced, edited, removed): writing over
    // it would lose what changed. False for any other path.
    bool LoadedFileChanged(const char* path) const;
    // After the container wrote itself to path: when path is the loaded file, its new state
    // becomes the one later writes compare with.
    void LoadedFileWritten(const char* path);
    // Prints a trace line when the trace is on.
    void Trace(const char* format, ...) const ZEL_PRINTF_FORMAT(2, 3);

    // After Init and after Remove, entries.size() == nbToc (0 entries when nbToc is -1);
    // lines keep the file's raw lines and are not moved by Remove.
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
    // The list of an entry that a dependency query looks through.
    enum class Relation { Extra, Prereq, Required };

    // The entries of that type whose list holds name, in file order, each once: from the
    // index, or scanned into scratch while the index is not built.
    std::span<const int> Related(Relation relation, const char* name, ZELINSType type,
                                 std::vector<int>& scratch) const;
    void FillIndexList(const char* area, Relation relation, const char* name, ZELINSType type,
                       ZELINSStockIndex* list) const;
    // Reads "PCFG.list" beside the TOC file at tocPath into the visible names.
    void ReadVisibleNames(const std::string& tocPath);

    // The indexes, the visible names, the load's identity, warnings and error: kept out of
    // the class layout, so that they can change without changing it. A copy owns its own.
    struct Impl;
    class ImplPtr {
      public:
        ImplPtr();
        ImplPtr(const ImplPtr& other);
        ImplPtr& operator=(const ImplPtr& other);
        ~ImplPtr();
        Impl* operator->() const { return impl_.get(); }
        Impl& operator*() const { return *impl_; }

      private:
        std::unique_ptr<Impl> impl_;
    };
    ImplPtr impl_;
};
