// The planners of ZELINSMediaToc: each makes its plan value once and hands it to the
// caller's arrays, all or nothing.

#include "media/plan_handout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "media/media_toc_impl.h"
#include "media/plan_engine.h"
#include "platform/message.h"
#include "toc/fields.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/platform/unicode_string.h"

namespace zel {

namespace {

// Turns a finished plan into return values, messages and arrays the caller owns. The public
// methods that return arrays create a PlanAllocator and call a Plan function, which fills a
// PlanInput, gets the plan from MakePlan, passes on its messages and lets HandOut allocate
// everything before it writes the first output. GetSize sends messages to
// ZELINSToc::sAppendInfoMsg, the others to the caller's string. GetSizeHFX has no arrays and reads
// the plan directly. Failures, exceptions included, come back as ZELINS_PLAN_FAILED.
enum class HandOutFault { None, Names, Marks, OnMedia };

// The on-media array being built: every block and the array go back with free unless
// handed over.
struct OnMediaBlocks {
    char** array = nullptr;
    // How many leading slots of array hold a block. The slots after them are uninitialised memory
    // and must not be passed to free.
    std::size_t made = 0;
    OnMediaBlocks() = default;
    // Not copyable, since two owners of one array would free it twice.
    OnMediaBlocks(const OnMediaBlocks&) = delete;
    OnMediaBlocks& operator=(const OnMediaBlocks&) = delete;
    ~OnMediaBlocks() {
        if (!array) {
            return;
        }
        for (std::size_t i = 0; i < made; ++i) {
            std::free(array[i]);
        }
        std::free(array);
    }
    // Clearing array makes the destructor do nothing, so from here the receiver must free each
    // block and then the array.
    char** Release() {
        char** handed = array;
        array = nullptr;
        made = 0;
        return handed;
    }
};

// The outputs the caller asked for.
struct Outputs {
    uint64_t* nbToInstall = nullptr;
    // The one output that must not be null: HandOut writes through it without a test, while it
    // checks the others first.
    _TabcharNameLength** tabName = nullptr;
    char** tabMedia = nullptr;
    // Also governs tabOnMedia: without a place for the count, the on-media array is neither built
    // nor handed out.
    uint64_t* nbOnMedia = nullptr;
    char*** tabOnMedia = nullptr;
};

HandOutFault MakeOnMedia(const std::vector<std::string>& names, PlanAllocator& allocator,
                         OnMediaBlocks& blocks) {
    // The array goes into blocks at once, so a later failure leaves the clean-up to the destructor
    // of the caller's object. Names must not be empty: malloc may answer null for zero bytes,
    // which would read as a fault.
    blocks.array = static_cast<char**>(allocator.Block(names.size() * sizeof(char*)));
    if (!blocks.array) {
        return HandOutFault::OnMedia;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        char* block = static_cast<char*>(allocator.Block(kNameField));
        // If the third block fails, made is still 2, so the destructor frees two blocks and the
        // array.
        if (!block) {
            return HandOutFault::OnMedia;
        }
        CopyName(block, names[i]);
        blocks.array[i] = block;
        // Raised only after the slot is filled, so made never covers an unset pointer.
        blocks.made = i + 1;
    }
    return HandOutFault::None;
}

// Hands a planned plan to the caller's outputs: on a fault nothing is written and nothing
// is left allocated.
HandOutFault HandOut(const ZELINSPlan& plan, const Outputs& out, PlanAllocator& allocator) {
    // Works in three stages: allocate into local owners, fill those arrays, then release them to
    // the caller. A return during the first stage frees what was made so far.
    const std::size_t n = plan.units.size();
    std::unique_ptr<_TabcharNameLength[]> names(allocator.Names(n));
    if (!names) {
        return HandOutFault::Names;
    }
    std::unique_ptr<char[]> marks;
    // The marks array is made only on request; the fill loop below tests the pointer for the same
    // reason.
    if (out.tabMedia) {
        marks.reset(allocator.Marks(n));
        if (!marks) {
            return HandOutFault::Marks;
        }
    }
    OnMediaBlocks blocks;
    const std::size_t m = plan.onMedia.size();
    // With no names on the medium nothing is allocated; the caller then gets a count of 0 and its
    // tabOnMedia pointer stays as it was.
    if (out.nbOnMedia && out.tabOnMedia && m != 0 &&
        MakeOnMedia(plan.onMedia, allocator, blocks) != HandOutFault::None) {
        return HandOutFault::OnMedia;
    }

    for (std::size_t i = 0; i < n; ++i) {
        CopyName(names[i], plan.units[i].name);
        if (marks) {
            marks[i] = plan.units[i].mark;
        }
    }
    // From here on there are only assignments and ownership transfers, none of which can fail, so
    // the caller never sees a partly written result.
    if (out.nbToInstall) {
        *out.nbToInstall = n;
    }
    *out.tabName = names.release();
    if (out.tabMedia) {
        *out.tabMedia = marks.release();
    }
    // The count is given even when the caller did not ask for the array itself.
    if (out.nbOnMedia) {
        if (out.tabOnMedia && m != 0) {
            *out.tabOnMedia = blocks.Release();
        }
        *out.nbOnMedia = m;
    }
    return HandOutFault::None;
}

ZELUnicodeString MsgErrorAlloc(const char* planner) {
    return ZELUnicodeString(
        CatalogMessage("GetSize.ErrorAlloc", {},
                       Format("ZELINSMediaToc::%s : Allocation failed", planner))
            .text);
}

// Copies the pointers, not the names or the installation, so both must outlive the MakePlan call.
// The media-size flag, on-media flag, traces and strings keep their defaults for the caller to
// set.
PlanInput InputOf(ZELINSPlanner planner, const _TabcharNameLength* names, uint64_t nbNames,
                  ZELINSType type, const ZELINSInstToc* inst) {
    PlanInput input;
    input.planner = planner;
    input.fields = names;
    input.nbNames = nbNames;
    input.type = type;
    input.inst = inst;
    return input;
}

// GetSizeGA's and GetSizeSPK's hand-out; their messages go to the caller's string.
uint64_t HandOutToMessage(const ZELINSPlan& plan, const Outputs& out, ZELUnicodeString& message,
                          const char* planner, PlanAllocator& allocator) {
    // Messages go out before the status is tested, so the caller also learns why a plan was
    // refused.
    ApplyMessages(plan, message);
    // An empty plan sets the count to 0 but still returns the failure value below, whereas
    // PlanGetSize answers 0 for it.
    if (plan.status == ZELINS_PLAN_NOTHING && out.nbToInstall) {
        *out.nbToInstall = 0;
    }
    if (plan.status != ZELINS_PLAN_PLANNED) {
        return ZELINS_PLAN_FAILED;
    }
    // The kind of fault makes no difference here: each one gives the same allocation message.
    if (HandOut(plan, out, allocator) != HandOutFault::None) {
        message.Append(MsgErrorAlloc(planner));
        return ZELINS_PLAN_FAILED;
    }
    return plan.total;
}

} // namespace

// The nothrow form reports exhaustion as null, which HandOut turns into a fault with its own
// message; an exception would end in the catch-all without one.
_TabcharNameLength* PlanAllocator::Names(std::size_t n) {
    return new (std::nothrow) _TabcharNameLength[n];
}

char* PlanAllocator::Marks(std::size_t n) {
    return new (std::nothrow) char[n];
}

// Must stay malloc, because OnMediaBlocks gives its memory back with free.
void* PlanAllocator::Block(std::size_t bytes) {
    return std::malloc(bytes);
}

uint64_t PlanGetSize(const ZELINSMediaToc& media, const _TabcharNameLength* names, uint64_t nbNames,
                     ZELINSType type, int mediaSizeFlag, uint64_t* nbToInstall,
                     _TabcharNameLength*& tabName, const ZELINSInstToc* inst, char** tabMedia,
                     uint64_t* nbOnMedia, char*** tabOnMedia, PlanAllocator& allocator) {
    // No exception leaves this function: a failed string or vector allocation, or the logic_error
    // Examine throws for an entry without its prefix, becomes the failure value.
    try {
        PlanInput input = InputOf(ZELINS_PLANNER_SIZE, names, nbNames, type, inst);
        input.mediaSizeFlag = mediaSizeFlag;
        input.onMedia = nbOnMedia != nullptr;
        const ZELINSPlan plan = MakePlan(media, input);
        // Sent for successful plans too, since GetSize can skip an installed name with a message
        // and still plan the rest.
        for (const ZELINSPlanMessage& message : plan.messages) {
            ZELINSToc::sAppendInfoMsg(ZELUnicodeString(message.text));
        }
        // Nothing to install is a valid answer with size 0; tabName and the other arrays are left
        // untouched.
        if (plan.status == ZELINS_PLAN_NOTHING) {
            if (nbToInstall) {
                *nbToInstall = 0;
            }
            return 0;
        }
        if (plan.status != ZELINS_PLAN_PLANNED) {
            return ZELINS_PLAN_FAILED;
        }
        switch (HandOut(plan, Outputs{nbToInstall, &tabName, tabMedia, nbOnMedia, tabOnMedia},
                        allocator)) {
        case HandOutFault::None:
            return plan.total;
        case HandOutFault::Names:
            ZELINSToc::sAppendInfoMsg(" ZELInsMediaToc =  Allocation TabName  failed \n");
            return ZELINS_PLAN_FAILED;
        case HandOutFault::Marks:
            ZELINSToc::sAppendInfoMsg(" ZELInsMediaToc =  Allocation TabMedia  failed \n");
            return ZELINS_PLAN_FAILED;
        case HandOutFault::OnMedia:
            ZELINSToc::sAppendInfoMsg(ZELUnicodeString(MsgErrorNbToInstall().text));
            return ZELINS_PLAN_FAILED;
        }
        return ZELINS_PLAN_FAILED;
    } catch (...) {
        return ZELINS_PLAN_FAILED;
    }
}

uint64_t PlanGetSizeGA(const ZELINSMediaToc& media, const _TabcharNameLength* names,
                       uint64_t nbNames, ZELINSType type, uint64_t* nbToInstall,
                       _TabcharNameLength*& tabName, ZELUnicodeString& message,
                       const ZELINSInstToc* inst, char** tabMedia, PlanAllocator& allocator) {
    try {
        ZELINSMediaToc::Impl::Trace(media, "%s", "ZELINSMediaToc::GetSizeGA: BEGIN \n");
        // The cast matches %llu on platforms where uint64_t is unsigned long.
        ZELINSMediaToc::Impl::Trace(media, "ZELINSMediaToc::GetSizeGA nbtoscan= %llu\n",
                                    static_cast<unsigned long long>(nbNames));
        PlanInput input = InputOf(ZELINS_PLANNER_GA, names, nbNames, type, inst);
        // Turns on the engine's own trace lines for each pass; the Trace calls in this function do
        // not depend on it.
        input.traces = true;
        const ZELINSPlan plan = MakePlan(media, input);
        const uint64_t total =
            HandOutToMessage(plan, Outputs{nbToInstall, &tabName, tabMedia, nullptr, nullptr},
                             message, "GetSizeGA", allocator);
        // The comparison is unambiguous because Results refuses a plan whose total would equal the
        // failure value.
        if (total == ZELINS_PLAN_FAILED) {
            // Traced only now because HandOutToMessage has put the plan's messages, and a possible
            // allocation error, into the string.
            ZELINSMediaToc::Impl::Trace(media, "ZELINSMediaToc::GetSizeGA Erreur = %s\n",
                                        message.ConvertToChar());
            ZELINSMediaToc::Impl::Trace(media, "%s", "ZELINSMediaToc::GetSizeGA ----END  KO \n");
            return ZELINS_PLAN_FAILED;
        }
        ZELINSMediaToc::Impl::Trace(media, "ZELINSMediaToc::GetSizeGA %d products to install\n ",
                                    static_cast<int>(plan.units.size()));
        for (const ZELINSPlanUnit& unit : plan.units) {
            ZELINSMediaToc::Impl::Trace(media, "%s ", unit.name.c_str());
        }
        ZELINSMediaToc::Impl::Trace(media, "\nZELINSMediaToc::GetSizeGA total = %llu bytes \n",
                                    static_cast<unsigned long long>(total));
        ZELINSMediaToc::Impl::Trace(media, "%s", "ZELINSMediaToc::GetSizeGA ----END \n");
        return total;
    } catch (...) {
        return ZELINS_PLAN_FAILED;
    }
}

uint64_t PlanGetSizeSPK(const ZELINSMediaToc& media, const char* name, ZELINSType type,
                        uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                        ZELUnicodeString& message, const ZELINSInstToc* inst, char** tabMedia,
                        PlanAllocator& allocator) {
    try {
        // Tested before the vector is built, since making a std::string from a null pointer is
        // undefined.
        if (!name) {
            return ZELINS_PLAN_FAILED;
        }
        // The input keeps only a pointer to this vector, so it has to live until MakePlan returns.
        const std::vector<std::string> names{name};
        PlanInput input = InputOf(ZELINS_PLANNER_SPK, nullptr, 1, type, inst);
        input.strings = &names;
        // The temporary plan lives until the end of the full expression, so HandOutToMessage can
        // safely take it by reference.
        return HandOutToMessage(MakePlan(media, input),
                                Outputs{nbToInstall, &tabName, tabMedia, nullptr, nullptr}, message,
                                "GetSizeSPK", allocator);
    } catch (...) {
        return ZELINS_PLAN_FAILED;
    }
}

} // namespace zel

// On success with units planned, the caller owns the results: tabName and the marks come from
// new[] and need delete[], while the on-media array and each of its blocks come from malloc and
// need free.
uint64_t ZELINSMediaToc::GetSize(const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                                 int mediaSizeFlag, uint64_t* nbToInstall,
                                 _TabcharNameLength*& tabName, ZELINSInstToc* inst, char** tabMedia,
                                 uint64_t* nbOnMedia, char*** tabOnMedia) {
    zel::PlanAllocator allocator;
    return zel::PlanGetSize(*this, names, nbNames, type, mediaSizeFlag, nbToInstall, tabName, inst,
                            tabMedia, nbOnMedia, tabOnMedia, allocator);
}

uint64_t ZELINSMediaToc::GetSizeGA(const _TabcharNameLength* names, uint64_t nbNames,
                                   ZELINSType type, uint64_t* nbToInstall,
                                   _TabcharNameLength*& tabName, ZELUnicodeString& message,
                                   ZELINSInstToc* inst, char** tabMedia) {
    zel::PlanAllocator allocator;
    return zel::PlanGetSizeGA(*this, names, nbNames, type, nbToInstall, tabName, message, inst,
                              tabMedia, allocator);
}

uint64_t ZELINSMediaToc::GetSizeSPK(const char* name, ZELINSType type, uint64_t* nbToInstall,
                                    _TabcharNameLength*& tabName, ZELUnicodeString& message,
                                    ZELINSInstToc* inst, char** tabMedia) {
    zel::PlanAllocator allocator;
    return zel::PlanGetSizeSPK(*this, name, type, nbToInstall, tabName, message, inst, tabMedia,
                               allocator);
}

uint64_t ZELINSMediaToc::GetSizeHFX(const char* name, ZELINSType type, ZELUnicodeString& message) {
    try {
        Trace("%s", "ZELINSMediaToc::GetSizeHFX: BEGIN \n");
        Trace("ZELINSMediaToc::GetSizeHFX HFXName = %s\n", name ? name : "");
        // A null name is replaced first, so the lookup runs as usual and reports through the
        // message, where PlanGetSizeSPK returns at once.
        const std::vector<std::string> names{name ? name : ""};
        zel::PlanInput input;
        // No installation is set, because RunHotFix never looks at one: a hot fix is sized whether
        // or not it is installed.
        input.planner = ZELINS_PLANNER_HFX;
        input.strings = &names;
        input.nbNames = 1;
        input.type = type;
        const ZELINSPlan plan = zel::MakePlan(*this, input);
        zel::ApplyMessages(plan, message);
        if (plan.status != ZELINS_PLAN_PLANNED) {
            return ZELINS_PLAN_FAILED;
        }
        Trace("\nZELINSMediaToc::GetSizeHFX total = %llu bytes \n",
              static_cast<unsigned long long>(plan.total));
        Trace("%s", "ZELINSMediaToc::GetSizeHFX ----END \n");
        return plan.total;
    } catch (...) {
        return ZELINS_PLAN_FAILED;
    }
}
