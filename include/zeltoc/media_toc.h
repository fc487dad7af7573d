// The TOC of an installation medium: entries with a medium mark, a sequence number and
// a media size each, the lookups on them, and the planners.
#pragma once

#include <cstdint>
#include <memory>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/toc.h"

class ZELINSInstToc;
struct ZELINSPlan;
struct ZELINSPlanRequest;

struct ZEL_EXPORT ZELINSMediaPrefix {
    char mark;
    int seq;
    uint64_t mediaSize;
};

class ZEL_EXPORT ZELINSMediaToc : public ZELINSToc {
  public:
    ZELINSMediaToc();
    ZELINSMediaToc(const ZELINSMediaToc& other);
    ZELINSMediaToc& operator=(const ZELINSMediaToc& other);
    ~ZELINSMediaToc() override;

    // 1 loaded; -1 with message set and nbToc -1.
    int InitMedia(const char* path, ZELUnicodeString& message);

    // Prefix record i, or null outside the entries.
    const ZELINSMediaPrefix* GetPrefix(int i) const;

    // nbPrereq of the documentation unit of that name, or -1.
    int GetNbPrereqOf(const char* name);
    // Copies prerequisite i of the documentation unit into out (48 bytes); 0, or -1
    // (out untouched) when there is no such unit or position.
    int GetIiemePrereqOf(const char* name, int i, char* out);
    // 0 with line set to the text form of the first entry of that name; -1 when none.
    int GetUnitToc(ZELUnicodeString& line, const char* name);
    void GetTabCFGPRDToInstall(const _TabcharNameLength* names, int count, _TabcharNameLength* out,
                               int* outCount);

    // Plans an installation; all bits set on failure. Messages go to the information
    // message. The caller releases tabName and *tabMedia with delete[], and the
    // on-media names and array with free.
    uint64_t GetSize(const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                     int mediaSizeFlag, uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                     ZELINSInstToc* inst, char** tabMedia = nullptr, uint64_t* nbOnMedia = nullptr,
                     char*** tabOnMedia = nullptr);
    uint64_t GetSizeGA(const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                       uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                       ZELUnicodeString& message, ZELINSInstToc* inst, char** tabMedia = nullptr);
    uint64_t GetSizeSPK(const char* name, ZELINSType type, uint64_t* nbToInstall,
                        _TabcharNameLength*& tabName, ZELUnicodeString& message,
                        ZELINSInstToc* inst, char** tabMedia = nullptr);
    uint64_t GetSizeHFX(const char* name, ZELINSType type, ZELUnicodeString& message);

    // The plan that request.planner makes for the request, from one run, as a value
    // (zeltoc/plan.h): the same units, totals and messages as the planner itself, which
    // writes nothing here (no information message, no trace).
    ZELINSPlan GetPlan(const ZELINSPlanRequest& request) const;

    // All bits set, with a message in the information message and maxSize 0, when the
    // total would not fit in 64 bits.
    uint64_t GetSizeFilesToRemove(int excludeMask, uint64_t nbNames,
                                  const _TabcharNameLength* names, uint64_t& maxSize) const;
    uint64_t GetMaxSizeCaf(uint64_t nbNames, const _TabcharNameLength* names) const;

    // The private implementation: the prefix table and its indexes. Defined inside the
    // library only, so that their form is no part of the class layout.
    struct Impl;

  protected:
    void EntryRemoved(int index) override;

  private:
    // Indexes the prefix table by sequence number and the entries by name.
    void RebuildMediaIndexes();
    int GetIndexI(int seq) const;
    // The first entry in file order with that name, any type, or -1.
    int GetIndexAnyType(const char* name) const;

    std::unique_ptr<Impl> impl_;
};
