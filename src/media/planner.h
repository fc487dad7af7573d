// The planners' one pass engine and the values it produces.
//
// GetSize and GetSizeGA run the same passes over the scan list (PlanEngine::Run) under
// two rule sets; GetSizeSPK builds its plan directly. Each planner first computes a plan
// as a value (PlanOutcome) and only then hands it to the caller's arrays (HandOut), so an
// explanation of the plan (ZELExplainPlan) is the same run with another output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toc/fields.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan_reason.h"
#include "zeltoc/platform/unicode_string.h"

namespace zel {

inline constexpr uint64_t kPlanFailed = ~uint64_t{0};

// Catalog messages shared by the planners.
ZELUnicodeString MsgAlreadyInstalled(const std::string& name, ZELINSType type);
ZELUnicodeString MsgPrereqNotfound(const std::string& name, ZELINSType type);
ZELUnicodeString MsgErrorNbToInstall();
extern const char* const kNothingToInstall;

// Where a run's messages go: the information message, a caller's string, or nowhere.
class PlanMessages {
  public:
    static PlanMessages ToInfoMessage() { return PlanMessages(nullptr, true); }
    // Null drops them.
    static PlanMessages To(ZELUnicodeString* target) { return PlanMessages(target, false); }
    void Append(const ZELUnicodeString& text) const;
    void Append(const char* text) const { Append(ZELUnicodeString(text)); }
    // The caller's string, or null.
    ZELUnicodeString* Target() const { return target_; }

  private:
    PlanMessages(ZELUnicodeString* target, bool toInfo) : target_(target), toInfo_(toInfo) {}
    ZELUnicodeString* target_;
    bool toInfo_;
};

enum class PlanRules {
    Size, // GetSize
    GA    // GetSizeGA
};

struct PlanRequest {
    PlanRules rules = PlanRules::Size;
    const _TabcharNameLength* names = nullptr;
    uint64_t nbNames = 0;
    ZELINSType type = ZELINS_code;
    int mediaSizeFlag = 0;
    const ZELINSInstToc* inst = nullptr;
    // Keep the on-media list (GetSize with nbOnMedia given).
    bool onMedia = false;
    // Print GetSizeGA's pass traces.
    bool traces = true;
};

struct PlanReason {
    ZELINSPlanReasonKind kind = ZELINS_REASON_REQUESTED;
    std::string from;
    std::string condition;
    bool operator==(const PlanReason&) const = default;
};

struct PlannedUnit {
    // Of the entry that carries the sequence number.
    std::string name;
    char mark = '\0';
    int seq = 0;
    // What the unit adds to the total: its media size in media-size mode, else its size.
    uint64_t size = 0;
    PlanReason reason;
    bool operator==(const PlannedUnit&) const = default;
};

enum class PlanStatus {
    Planned, // units to install (their sizes may all be 0)
    Nothing, // nothing to install
    Failed   // refused; the messages say why
};

struct PlanOutcome {
    PlanStatus status = PlanStatus::Failed;
    // The planner's total once planned: adjusted by GetSize's size modes, a plain byte
    // sum for the other planners.
    uint64_t total = 0;
    // Ascending sequence numbers.
    std::vector<PlannedUnit> units;
    // GetSize's on-media list when asked for: names in ascending sequence numbers.
    std::vector<std::string> onMedia;
    bool operator==(const PlanOutcome&) const = default;
};

// Makes the arrays that a caller receives; the tests put one in that fails on demand.
class PlanAllocator {
  public:
    virtual ~PlanAllocator() = default;
    // new[]; null on failure.
    virtual _TabcharNameLength* Names(std::size_t n);
    virtual char* Marks(std::size_t n);
    // malloc; null on failure.
    virtual void* Block(std::size_t bytes);
};

enum class HandOutFault { None, Names, Marks, OnMedia };

// A list in insertion order, each element once, with a set beside it for membership.
template <class T> class OrderedList {
  public:
    bool Holds(const T& value) const { return members_.count(value) != 0; }
    // Appends value when absent; true when appended.
    bool Add(const T& value) {
        if (!members_.insert(value).second) {
            return false;
        }
        items_.push_back(value);
        return true;
    }
    std::size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    const std::vector<T>& Items() const { return items_; }
    std::vector<T> TakeItems() {
        std::vector<T> taken = std::move(items_);
        Clear();
        return taken;
    }
    // Fresh containers: clearing a set costs its bucket count, which a pass with a long
    // list would leave behind for every later, short pass.
    void Clear() {
        items_ = std::vector<T>();
        members_ = std::unordered_set<T>();
    }

  private:
    std::vector<T> items_;
    std::unordered_set<T> members_;
};

class PlanEngine {
  public:
    // The passes of GetSize or GetSizeGA over one request.
    PlanEngine(const ZELINSMediaToc& media, const PlanRequest& request, PlanMessages messages);
    PlanOutcome Run();

    // GetSizeSPK's plan: the service pack and the units its pairs call for.
    static PlanOutcome RunServicePack(const ZELINSMediaToc& media, const std::string& name,
                                      ZELINSType type, const ZELINSInstToc* inst,
                                      ZELUnicodeString& message);

    // The planners with the allocator of their outputs.
    static uint64_t GetSize(const ZELINSMediaToc& media, const _TabcharNameLength* names,
                            uint64_t nbNames, ZELINSType type, int mediaSizeFlag,
                            uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                            const ZELINSInstToc* inst, char** tabMedia, uint64_t* nbOnMedia,
                            char*** tabOnMedia, PlanAllocator& allocator);
    static uint64_t GetSizeGA(const ZELINSMediaToc& media, const _TabcharNameLength* names,
                              uint64_t nbNames, ZELINSType type, uint64_t* nbToInstall,
                              _TabcharNameLength*& tabName, ZELUnicodeString& message,
                              const ZELINSInstToc* inst, char** tabMedia, PlanAllocator& allocator);
    static uint64_t GetSizeSPK(const ZELINSMediaToc& media, const char* name, ZELINSType type,
                               uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                               ZELUnicodeString& message, const ZELINSInstToc* inst,
                               char** tabMedia, PlanAllocator& allocator);
    static uint64_t GetSizeHFX(const ZELINSMediaToc& media, const char* name, ZELINSType type,
                               ZELUnicodeString& message);

    // Hands a planned outcome to the caller's arrays, all or nothing: on a fault nothing
    // is written and nothing is left allocated.
    static HandOutFault HandOut(const PlanOutcome& plan, uint64_t* nbToInstall,
                                _TabcharNameLength*& tabName, char** tabMedia, uint64_t* nbOnMedia,
                                char*** tabOnMedia, PlanAllocator& allocator);

  private:
    struct Pair {
        const ZELINSIfreq* pair;
        // The planned unit that carries it.
        std::string carrier;
    };
    // If-requisite pairs, each once by its two names.
    class PairList {
      public:
        std::size_t Size() const { return items_.size(); }
        const std::vector<Pair>& Items() const { return items_; }
        void Add(const Pair& pair);
        void Clear() {
            items_ = std::vector<Pair>();
            keys_ = std::unordered_set<std::string>();
        }

      private:
        std::vector<Pair> items_;
        std::unordered_set<std::string> keys_;
    };
    enum class Step { Next, Fail };

    // Sorts the sequence numbers and reads the planned units and the total from their
    // entries; byMediaSize counts the media sizes.
    static std::vector<PlannedUnit> Collect(const ZELINSMediaToc& media, std::vector<int> seqs,
                                            const std::unordered_map<int, PlanReason>& reasons,
                                            bool byMediaSize, uint64_t& total);

    bool Compatible();
    Step Examine(const std::string& name, const PlanReason& reason);
    Step Record(const std::string& name);
    Step JudgePairs();
    Step Fail(const ZELUnicodeString& message);
    PlanOutcome Results();
    bool SizeRules() const { return request_.rules == PlanRules::Size; }
    void TraceGA(const char* format, const char* text) const;
    void TraceGA(const char* format, int value) const;

    const ZELINSMediaToc& media_;
    const PlanRequest& request_;
    PlanMessages messages_;

    std::vector<std::string> scan_;
    std::vector<PlanReason> scanReasons_;
    OrderedList<std::string> toScanAfter_;
    std::vector<PlanReason> toScanAfterReasons_;
    OrderedList<std::string> scanned_;
    OrderedList<int> toInstall_;
    OrderedList<int> onMedia_;
    // The if-requisite list. The pairs added in this pass are judged at its end; the
    // pairs carried over from earlier passes can only have become due when their condition
    // was examined in this pass, so they wait indexed by condition instead of being judged
    // again every pass. Slot numbers keep the list's order.
    struct PairSlot {
        Pair pair;
        std::string key;
        std::string condition;
        bool conditionInstalled = false;
    };
    std::vector<PairSlot> pairSlots_;
    std::unordered_set<std::string> pairKeys_;
    std::unordered_map<std::string, std::vector<std::size_t>> waitingByCondition_;
    std::vector<std::size_t> newPairs_;
    std::size_t waitingPairs_ = 0;
    // The names recorded as examined in this pass.
    std::vector<std::string> scannedThisPass_;
    // Why each planned sequence number is planned, and the names planned.
    std::unordered_map<int, PlanReason> reasons_;
    std::unordered_set<std::string> plannedNames_;
    bool firstPass_ = true;
    bool bad_ = false;
};

} // namespace zel
