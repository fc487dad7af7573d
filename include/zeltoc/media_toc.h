/// @file
/// The TOC of an installation medium: entries with a medium mark, a sequence number and
/// a media size each, the lookups on them, and the planners.
#pragma once

#include <cstdint>
#include <memory>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/result.h"
#include "zeltoc/toc.h"

class ZELINSInstToc;
struct ZELINSPlan;
struct ZELINSPlanRequest;

/// What a medium's line carries before its entry.
struct ZEL_EXPORT ZELINSMediaPrefix {
    char mark;          ///< the medium mark; '\0' when the line gives none
    int seq;            ///< the sequence number: the order of installation
    uint64_t mediaSize; ///< the unit's size on the medium, in bytes
};

/// The TOC of an installation medium: each entry with its prefix (mark, sequence number,
/// media size), the lookups on them, and the planners that decide what to install from it
/// onto an installation and how much room that takes.
///
/// Threads: different media may be used on several threads at once, and one medium read on
/// several at once (its const operations: lookups, GetPlan) while no thread changes it
/// (InitMedia, Remove, assignment, the non-const operations). GetPlan writes nothing outside
/// its value; GetSize and the other planners append to the information message, which is
/// one for the process (zeltoc/toc.h).
class ZEL_EXPORT ZELINSMediaToc : public ZELINSToc {
  public:
    /// An empty medium's TOC: nothing loaded.
    ZELINSMediaToc();
    /// A deep copy, prefixes and indexes included.
    ZELINSMediaToc(const ZELINSMediaToc& other);
    /// Replaces this TOC by a deep copy of other.
    ZELINSMediaToc& operator=(const ZELINSMediaToc& other);
    ~ZELINSMediaToc() override;

    /// 1 loaded; -1 with message set and nbToc -1.
    int InitMedia(const char* path, ZELUnicodeString& message);

    /// Prefix record i, or null outside the entries.
    const ZELINSMediaPrefix* GetPrefix(int i) const;

    /// nbPrereq of the documentation unit of that name, or -1.
    int GetNbPrereqOf(const char* name);
    /// Copies prerequisite i of the documentation unit into out (48 bytes); 0, or -1
    /// (out untouched) when there is no such unit or position.
    int GetIiemePrereqOf(const char* name, int i, char* out);
    /// 0 with line set to the text form of the first entry of that name; -1 when none.
    int GetUnitToc(ZELUnicodeString& line, const char* name);
    /// Copies into out, in order, the names of the count names that are code units of
    /// package kind PRD or SLT on the medium, and sets *outCount to their number; nothing
    /// when out or outCount is null. out must hold count names.
    void GetTabCFGPRDToInstall(const _TabcharNameLength* names, int count, _TabcharNameLength* out,
                               int* outCount);

    /// Plans an installation; all bits set on failure. Messages go to the information
    /// message. The caller releases tabName and *tabMedia with delete[], and the
    /// on-media names and array with free.
    uint64_t GetSize(const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                     int mediaSizeFlag, uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                     ZELINSInstToc* inst, char** tabMedia = nullptr, uint64_t* nbOnMedia = nullptr,
                     char*** tabOnMedia = nullptr);
    /// Plans a fresh installation of a GA level: none of the names may be installed
    /// ("GetSize.Msg_AlreadyInstalled"); the request is closed over prerequisites. The total
    /// is the plain sum of the sizes; all bits set on failure or for nothing to install.
    /// Messages go to message; outputs owned as with GetSize.
    uint64_t GetSizeGA(const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                       uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                       ZELUnicodeString& message, ZELINSInstToc* inst, char** tabMedia = nullptr);
    /// Plans one service pack: the unit itself and the units its if-requisite pairs call
    /// for on inst. Total, messages and outputs as GetSizeGA.
    uint64_t GetSizeSPK(const char* name, ZELINSType type, uint64_t* nbToInstall,
                        _TabcharNameLength*& tabName, ZELUnicodeString& message,
                        ZELINSInstToc* inst, char** tabMedia = nullptr);
    /// The size of the hot-fix unit name: the size of the first entry carrying its sequence
    /// number. All bits set on failure, with its message in message.
    uint64_t GetSizeHFX(const char* name, ZELINSType type, ZELUnicodeString& message);

    /// The plan that request.planner makes for the request, from one run, as a value
    /// (zeltoc/plan.h): the same units, totals and messages as the planner itself, which
    /// writes nothing here (no information message, no trace). A refusal is a plan (its
    /// status says so); an error only when no plan could be made (OutOfMemory).
    ZELResult<ZELINSPlan> GetPlan(const ZELINSPlanRequest& request) const;

    /// All bits set, with a message in the information message and maxSize 0, when the
    /// total would not fit in 64 bits.
    uint64_t GetSizeFilesToRemove(int excludeMask, uint64_t nbNames,
                                  const _TabcharNameLength* names, uint64_t& maxSize) const;
    /// The largest size among the named units of the medium; 0 when none is found.
    uint64_t GetMaxSizeCaf(uint64_t nbNames, const _TabcharNameLength* names) const;

    /// The private implementation: the prefix table and its indexes. Defined inside the
    /// library only, so that their form is no part of the class layout.
    struct Impl;

  protected:
    void EntryRemoved(int index) override;

  private:
    /// Indexes the prefix table by sequence number and the entries by name.
    void RebuildMediaIndexes();
    int GetIndexI(int seq) const;
    /// The first entry in file order with that name, any type, or -1.
    int GetIndexAnyType(const char* name) const;

    std::unique_ptr<Impl> impl_;
};
