/// @file
/// A TOC file in memory: raw lines, entries, header levels, "PCFG.list" visibility,
/// and the library-wide information message.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/trace.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/stock_name.h"
#include "zeltoc/unit_toc.h"

/// Why the last load of a container failed, as a value: callers need not read the message.
enum ZELINSLoadError : int {
    ZELINS_LoadOk = 0,         ///< loaded, or nothing loaded yet
    ZELINS_LoadNotFound = 1,   ///< no file at the path
    ZELINS_LoadDirectory = 2,  ///< a directory where the file is expected
    ZELINS_LoadNotRegular = 3, ///< a device, a FIFO or a socket: never read
    ZELINS_LoadUnreadable = 4, ///< the file cannot be opened or read (permission and the like)
    ZELINS_LoadEmpty = 5,      ///< no line ended by a line feed: no entry (no message)
    ZELINS_LoadNulByte = 6,    ///< a line holds a NUL byte
    ZELINS_LoadBadLine = 7,    ///< a line does not read as an entry
    /// An inventory's line that does not read as an entry but reads as a medium's line: the
    /// file looks like a medium's TOC.
    ZELINS_LoadMediumLine = 8,
    /// A medium's line that does not read as one but reads as an inventory's line.
    ZELINS_LoadInventoryLine = 9,
    ZELINS_LoadHeader = 10,  ///< an operating system or GA level other than the first line's
    ZELINS_LoadContent = 11, ///< a duplicate entry, a full table, a service pack without framework
    ZELINS_LoadNoMemory = 12 ///< the load ran out of memory
};

/// A TOC file in memory: its raw lines, one ZELINSUnitToc entry a line, the levels read from
/// the entries and the names "PCFG.list" beside it makes visible. The base of the installed
/// inventory (ZELINSInstToc) and of the medium's TOC (ZELINSMediaToc), which load it; on its
/// own it holds nothing. Copies are deep: a copy owns its lines, entries and indexes.
///
/// Threads: different TOCs may be used on several threads at once; one TOC may be read on
/// several at once (its const operations, whose indexes are built under a lock at the first
/// lookup) while no thread changes it.
class ZEL_EXPORT ZELINSToc {
  public:
    /// An empty container: no file, GetNbToc() -1.
    ZELINSToc();
    /// A deep copy, load state and warnings included.
    ZELINSToc(const ZELINSToc& other);
    /// Replaces this container by a deep copy of other.
    ZELINSToc& operator=(const ZELINSToc& other);
    virtual ~ZELINSToc();

    /// The operating system code of the first entry (7 characters at most); "" before a load.
    const char* GetOS() const { return os; }
    /// The GA level of the first entry ("GA5"); "" before a load.
    const char* GetGALevel() const { return gaLevel; }
    /// selector 1: the current service-pack level; otherwise the one before it.
    int GetSPKLevel(int selector) const { return selector == 1 ? spkLevel : previousSpkLevel; }
    /// The hot-fix level of the last hot-fix entry in file order; 0 when there is none.
    int GetHFXLevel() const { return hfxLevel; }
    /// The name of the first hot-fix entry in file order; "" when there is none.
    const char* GetHFXName() const { return hfxName; }
    /// The number of entries (one a line); -1 when no file was loaded.
    int GetNbToc() const { return nbToc; }
    /// The path the last load was given, as given; "" before any.
    const char* GetTocFileName() const { return tocFileName.c_str(); }
    /// Entry i in file order, or null outside 0..nbToc-1.
    const ZELINSUnitToc* GetEntry(int i) const;

    /// Why the last load failed; ZELINS_LoadOk after one that succeeded, and before any.
    ZELINSLoadError GetLoadError() const;
    /// The line (counted from 1) that the failure concerns; 0 when it concerns none.
    int GetLoadErrorLine() const;
    /// The system's errno of a load that could not open or read its file
    /// (ZELINS_LoadNotFound, ZELINS_LoadUnreadable); 0 when the failure has none.
    int GetLoadErrorSystem() const;
    /// What the last load accepted but told about (ZELINSLoadWarning), in line order.
    int GetNbLoadWarnings() const;
    /// Warning i, or null outside 0..GetNbLoadWarnings()-1.
    const ZELINSLoadWarning* GetLoadWarning(int i) const;

    /// Sets the time stamp of the first entry to the local time now.
    void SetTimestamp();

    /// Replaces list with the names of the entries of package kind pkg and of that type
    /// (ZELINS_unknownQ: every type), each once, sorted by name (service packs of FIX
    /// descending), with their labels; visibleOnly 1 keeps the names "PCFG.list" makes
    /// visible only. A full list (zel::kMaxNames) stops the gathering and appends a message
    /// to the information message; a name whose entry cannot be found appends
    /// "GetPackage.Error" and leaves the list empty. A null list is ignored.
    void GetPackage(ZELINSPkg pkg, ZELINSType type, ZELINSStockName* list, int visibleOnly) const;
    /// Replaces list with the extras of the code entries of the nbNames names (allEntries 0),
    /// leaving out the given names themselves, or with the extras of every entry (allEntries
    /// 1); each once, sorted by name, labelled from the code entries.
    void GetPackageOPT(const _TabcharNameLength* names, int nbNames, ZELINSStockName* list,
                       int allEntries) const;
    /// Replaces list with the code entries whose extras list name, sorted, labelled.
    void GetPackageIncludingExtra(const char* name, ZELINSStockName* list) const;
    /// 1 when the entry was removed, 0 when there is none (message set).
    int Remove(const char* name, ZELINSType type, ZELUnicodeString& message);

    /// The information message, to which queries and planners append. Reset releases it
    /// and its narrow copy and creates an empty one; Clear releases both and leaves none.
    /// Threads: the message is one for the process. The library's own appends, resets and
    /// copies may come from several threads at once (their texts then interleave); the
    /// string that sGetInfoMsg() hands out is read or changed while no other thread uses
    /// the message.
    static void sResetInfoMsg();
    /// Releases the information message and its narrow copy; appends are then dropped.
    static void sClearInfoMsg();
    /// The information message; an empty scratch string when none exists (what is put
    /// into that scratch string is lost).
    static ZELUnicodeString& sGetInfoMsg();
    /// *out receives the library's narrow copy of the information message, made afresh
    /// when the message exists and is not empty (else the previous copy, or null). The
    /// copy stays valid until the next sGetInfoMsg(char**), sResetInfoMsg or sClearInfoMsg;
    /// the caller never releases it. Without memory for the copy, *out receives null.
    static void sGetInfoMsg(char** out);
    /// Appends to the information message when it exists.
    static void sAppendInfoMsg(const ZELUnicodeString& text);

  protected:
    /// Reads the file into `lines` (nbToc of them, one a line feed) and makes nbToc empty
    /// `entries`, and reads "PCFG.list" beside the file. The derived loader then parses
    /// each line into its entry and MUST call RebuildIndex() before any lookup or query.
    /// 1 when read; -1 with message replaced ("ZELINSToc.Error_Init3" no file,
    /// "ZELINSToc.Error_Directory", "ZELINSToc.Error_Read", "ZELINSToc.Error_Allocate") and
    /// the load error set.
    int Init(const char* path, ZELUnicodeString& message);
    /// Takes the operating system of the first entry and checks that every code entry has
    /// it. 1 when they agree (or there is no entry); 0 on the first that differs, with
    /// message replaced by "SetOS.Error" (line, file, expected, found) and its line kept for
    /// GetMismatchLine().
    int SetOS(ZELUnicodeString& message);
    /// SetOS(message), appending the message to the information message on a mismatch.
    int SetOS();
    /// Takes the GA level of the first entry and checks that every entry has it: 1, or 0
    /// with message replaced by "SetGALevel.Error" (line, file, expected, found).
    int SetGALevel(ZELUnicodeString& message);
    /// SetGALevel(message), appending the message to the information message on a mismatch.
    int SetGALevel();
    /// Sets the service-pack levels from the SPK and HFX entries: the highest, and the one
    /// it replaced in file order (GetSPKLevel(1) and GetSPKLevel(0)).
    void SetSPKLevel();
    /// Sets the hot-fix level from the last HFX entry in file order (0 when none).
    void SetHFXLevel();
    /// Sets the hot-fix name from the first HFX entry in file order ("" when none); 1.
    int SetHFXName();
    /// The first entry in file order with that name and type, or -1.
    int GetIndex(const char* name, ZELINSType type) const;

    /// 1 when name is visible: listed in "PCFG.list", or every name when there is no such
    /// list; 0 otherwise.
    int IsVisible(const char* name) const;
    /// The first entry in file order of that type whose extras list name, or -1.
    int GetOneSuperseding(const char* name, ZELINSType type) const;
    /// Replaces list with the positions, in file order and each once, of the entries of that
    /// type whose extras name name. A full list stops there and appends a message to the
    /// information message; a null list is ignored.
    void GetSuperseding(const char* name, ZELINSType type, ZELINSStockIndex* list) const;
    /// GetSuperseding for the entries whose prerequisites name name.
    void GetPrerequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const;
    /// GetSuperseding for the entries whose if-requisite pairs require name.
    void GetIfrequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const;

    /// Rebuilds the indexes of GetIndex and of the superseding, prerequing and ifrequing
    /// queries from entries[0..nbToc-1]. Derived loaders call it once their entries are
    /// parsed, and again after any other change to names, types or lists of the entries;
    /// Remove keeps the indexes true by itself. Until it is called after Init, the lookups
    /// scan the entries: the same answers at a linear cost per lookup.
    void RebuildIndex();
    /// Called by Remove after entry index was taken out, so that a derived container can
    /// drop what it keeps beside the entries.
    virtual void EntryRemoved(int index);
    /// Parses line (the text of an entry as the file holds it, without line end) into entry
    /// i, keeping the warnings of its number fields with the line number i + 1. 1, or -1 with
    /// error replaced and the load error set to ZELINS_LoadBadLine.
    int ParseEntry(int i, std::string_view line, ZELUnicodeString& error);
    /// Records why the load fails (line 0 when it concerns no line).
    void SetLoadError(ZELINSLoadError error, int line = 0);
    /// Keeps a warning of the load, told by GetLoadWarning().
    void AddLoadWarning(ZELINSLoadWarning warning);
    /// The line of the last mismatch that SetOS or SetGALevel found; 0 when none.
    int GetMismatchLine() const;
    /// True when path names the file that the last successful load read (the same path, or
    /// the same file) and that file changed since (replaced, edited, removed): writing over
    /// it would lose what changed. False for any other path.
    bool LoadedFileChanged(const char* path) const;
    /// After the container wrote itself to path: when path is the loaded file, its new state
    /// becomes the one later writes compare with.
    void LoadedFileWritten(const char* path);
    /// Prints a trace line when the trace is on.
    void Trace(const char* format, ...) const ZEL_PRINTF_FORMAT(2, 3);

    /// After Init and after Remove, entries.size() == nbToc (0 entries when nbToc is -1);
    /// lines keep the file's raw lines and are not moved by Remove.
    std::string tocFileName;
    int nbToc = -1;                        ///< the number of lines and entries; -1 before a load
    int maxLineSize = 0;                   ///< the length of the longest line, line feed included
    std::vector<ZELUnicodeString> lines;   ///< the raw lines, without their line feed
    std::vector<ZELINSUnitToc> entries;    ///< the entries, one a line, in file order
    char os[zel::kOSField] = {};           ///< see GetOS()
    char gaLevel[zel::kGALevelField] = {}; ///< see GetGALevel()
    int spkLevel = 0;                      ///< see GetSPKLevel()
    int previousSpkLevel = 0;              ///< see GetSPKLevel()
    int hfxLevel = 0;                      ///< see GetHFXLevel()
    char hfxName[zel::kNameField] = {};    ///< see GetHFXName()
    std::vector<std::array<char, zel::kNameField>> visibleNames; ///< the names of "PCFG.list"
    int nbVisible = 0;                                           ///< the number of visibleNames
    ZELTrace trace;     ///< the container's trace, "ZELINSToc"
    int traceOn = 0;    ///< 1 when the trace is active
    int allVisible = 1; ///< 1 when there is no "PCFG.list": every name is visible

  private:
    /// The list of an entry that a dependency query looks through.
    enum class Relation { Extra, Prereq, Required };

    /// Entry positions borrowed from an index or a scratch vector (what std::span<const int>
    /// would be, in a form C++17 callers of this header accept).
    class Positions {
      public:
        Positions(const int* first, std::size_t count) : first_(first), count_(count) {}
        Positions(const std::vector<int>& all) : Positions(all.data(), all.size()) {}
        const int* begin() const { return first_; }
        const int* end() const { return first_ + count_; }
        bool empty() const { return count_ == 0; }
        int front() const { return *first_; }

      private:
        const int* first_;
        std::size_t count_;
    };
    /// The entries of that type whose list holds name, in file order, each once: from the
    /// index, or scanned into scratch while the index is not built.
    Positions Related(Relation relation, const char* name, ZELINSType type,
                      std::vector<int>& scratch) const;
    void FillIndexList(const char* area, Relation relation, const char* name, ZELINSType type,
                       ZELINSStockIndex* list) const;
    /// Reads "PCFG.list" beside the TOC file at tocPath into the visible names.
    void ReadVisibleNames(const std::string& tocPath);

    /// The indexes, the visible names, the load's identity, warnings and error: kept out of
    /// the class layout, so that they can change without changing it. A copy owns its own.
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
