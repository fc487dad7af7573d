#include "zeltoc/reverse_deps.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/current_error.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/toc.h"

namespace {

using NameSet = std::unordered_set<std::string>;

// The entries of one type of a TOC by name, with the names that count as gone.
class TypeView {
  public:
    TypeView(const ZELINSToc& toc, ZELINSType type, const NameSet& absent)
        : toc_(toc), type_(type), absent_(absent) {
        for (int i = 0; i < toc.GetNbToc(); ++i) {
            const ZELINSUnitToc* entry = toc.GetEntry(i);
            if (entry->GetType() == type) {
                first_.emplace(entry->GetName(), i);
            }
        }
    }

    const ZELINSToc& toc() const { return toc_; }
    ZELINSType type() const { return type_; }
    bool Gone(const std::string& name) const { return absent_.count(name) != 0; }
    bool Present(const std::string& name) const {
        return !Gone(name) && first_.find(name) != first_.end();
    }
    // The package kind of the first entry of that name; nullopt when there is none.
    std::optional<ZELINSPkg> PkgOf(const std::string& name) const {
        const auto found = first_.find(name);
        if (found == first_.end()) {
            return std::nullopt;
        }
        return toc_.GetEntry(found->second)->GetPkg();
    }

  private:
    const ZELINSToc& toc_;
    ZELINSType type_;
    const NameSet& absent_;
    std::unordered_map<std::string, int> first_;
};

// Appends a need of entry; the entry's own needs start at first, and a unit that lists the
// same name twice needs it once (only its own needs are looked at, so the cost stays that of
// the entry's lists, whatever the number of units that need the name).
void AddNeed(std::vector<ZELINSNeed>& needs, std::size_t first, const ZELINSUnitToc& entry,
             ZELINSNeedKind kind, const std::string& needed, const std::string& condition,
             int depth) {
    ZELINSNeed need{entry.GetName(), entry.GetPkg(), kind, needed, condition, depth};
    const auto own = needs.begin() + static_cast<std::ptrdiff_t>(first);
    if (std::find(own, needs.end(), need) == needs.end()) {
        needs.push_back(std::move(need));
    }
}

// Appends every way in which entry needs a unit of frontier (any unit when frontier is null);
// true when it needs one.
bool NeedsOf(const TypeView& view, const ZELINSUnitToc& entry, const NameSet* frontier,
             int serviceLevel, int depth, std::vector<ZELINSNeed>& needs) {
    const auto wanted = [frontier](const std::string& name) {
        return frontier == nullptr || frontier->count(name) != 0;
    };
    const std::size_t before = needs.size();
    for (int p = 0; p < entry.GetNbPrereq(); ++p) {
        if (wanted(entry.GetPrereq(p))) {
            AddNeed(needs, before, entry, ZELINSNeedKind::Prerequisite, entry.GetPrereq(p), "",
                    depth);
        }
    }
    // A service pack below the installation's level is superseded: its pairs no longer hold.
    const bool superseded = entry.GetPkg() == ZELINS_SPK && entry.GetSPKLevel() < serviceLevel;
    for (int q = 0; q < entry.GetNbIfreq() && !superseded; ++q) {
        const ZELINSIfreq* pair = entry.GetIfreq(q);
        if (!wanted(pair->required) || !view.Present(pair->condition)) {
            continue;
        }
        const bool listsFsp =
            entry.GetPkg() == ZELINS_SPK && view.PkgOf(pair->required) == ZELINS_FSP;
        AddNeed(needs, before, entry,
                listsFsp ? ZELINSNeedKind::ServicePack : ZELINSNeedKind::IfRequisite,
                pair->required, pair->condition, depth);
    }
    if (entry.GetPkg() == ZELINS_FSP) {
        const std::string framework = entry.BaseName();
        if (wanted(framework)) {
            AddNeed(needs, before, entry, ZELINSNeedKind::Framework, framework, "", depth);
        }
    }
    return needs.size() > before;
}

// What the units of start need, breadth first: each unit's needs once, at the depth where
// it is first reached; a needed unit that the TOC lacks needs nothing further.
std::vector<ZELINSNeed> NeedsFrom(const TypeView& view, const std::string& start, int serviceLevel,
                                  bool recursive) {
    std::vector<ZELINSNeed> needs;
    NameSet reached{start};
    NameSet frontier{start};
    for (int depth = 1; !frontier.empty(); ++depth) {
        const std::size_t before = needs.size();
        for (int i = 0; i < view.toc().GetNbToc(); ++i) {
            const ZELINSUnitToc& entry = *view.toc().GetEntry(i);
            if (entry.GetType() == view.type() && frontier.count(entry.GetName()) != 0) {
                NeedsOf(view, entry, nullptr, serviceLevel, depth, needs);
            }
        }
        if (!recursive) {
            break;
        }
        NameSet next;
        for (std::size_t n = before; n < needs.size(); ++n) {
            if (reached.insert(needs[n].needed).second) {
                next.insert(needs[n].needed);
            }
        }
        frontier = std::move(next);
    }
    return needs;
}

// The units that need those of start, breadth first; units named in the view's absent set
// neither need nor hold a pair in force.
std::vector<ZELINSNeed> NeededBy(const TypeView& view, const NameSet& start, int serviceLevel,
                                 bool recursive) {
    std::vector<ZELINSNeed> needs;
    NameSet reached = start;
    NameSet frontier = start;
    for (int depth = 1; !frontier.empty(); ++depth) {
        NameSet next;
        for (int i = 0; i < view.toc().GetNbToc(); ++i) {
            const ZELINSUnitToc& entry = *view.toc().GetEntry(i);
            const std::string name = entry.GetName();
            if (entry.GetType() != view.type() || view.Gone(name) || reached.count(name) != 0 ||
                next.count(name) != 0) {
                continue;
            }
            if (NeedsOf(view, entry, &frontier, serviceLevel, depth, needs)) {
                next.insert(name);
            }
        }
        if (!recursive) {
            break;
        }
        reached.insert(next.begin(), next.end());
        frontier = std::move(next);
    }
    return needs;
}

// The inventory as a removal would leave it, checked with the load's own header checks.
// Of the load's other checks, none can fail on what a removal leaves of a loaded
// inventory: its lines are written by the formatter the parser inverts, and a subset of
// names holds no duplicate and fills no table further. The framework of each framework
// service pack is the one relation a removal can cut; the needs of kind Framework tell it.
class RemovalProbe : public ZELINSInstToc {
  public:
    explicit RemovalProbe(const ZELINSInstToc& inventory) : ZELINSInstToc(inventory) {}

    // The service-pack level of what stays, as the load computes it.
    int ServiceLevel() {
        SetSPKLevel();
        return GetSPKLevel(1);
    }
    // The load's message when another entry disagrees with the first one; empty otherwise.
    std::string HeaderMismatch() {
        ZELUnicodeString message;
        if (SetOS(message) != 1 || SetGALevel(message) != 1) {
            return message.str();
        }
        return std::string();
    }
};

void FindBreaks(RemovalProbe& probe, ZELINSRemovalCheck& check) {
    if (check.entriesLeft == 0) {
        check.breaks.push_back({ZELINSLoadBreakKind::Empty, "", "", ""});
        return;
    }
    std::string header = probe.HeaderMismatch();
    if (!header.empty()) {
        check.breaks.push_back({ZELINSLoadBreakKind::HeaderMismatch, "", "", std::move(header)});
    }
    for (const ZELINSNeed& need : check.needs) {
        if (need.kind == ZELINSNeedKind::Framework) {
            check.breaks.push_back({ZELINSLoadBreakKind::NoFramework, need.unit, need.needed, ""});
        }
    }
}

} // namespace

ZELResult<std::vector<ZELINSNeed>> ZELGetNeededBy(const ZELINSToc& toc, const char* name,
                                                  ZELINSType type, bool recursive) {
    try {
        if (!name) {
            return zel::ErrorOf(ZELErrorCode::InvalidArgument, "ZELGetNeededBy", "no name");
        }
        const NameSet none;
        const TypeView view(toc, type, none);
        return NeededBy(view, NameSet{name}, toc.GetSPKLevel(1), recursive);
    } catch (...) {
        return zel::CurrentError("ZELGetNeededBy");
    }
}

ZELResult<std::vector<ZELINSNeed>> ZELGetNeeds(const ZELINSToc& toc, const char* name,
                                               ZELINSType type, bool recursive) {
    try {
        if (!name) {
            return zel::ErrorOf(ZELErrorCode::InvalidArgument, "ZELGetNeeds", "no name");
        }
        const NameSet none;
        const TypeView view(toc, type, none);
        return NeedsFrom(view, name, toc.GetSPKLevel(1), recursive);
    } catch (...) {
        return zel::CurrentError("ZELGetNeeds");
    }
}

namespace {

// A pair only conditions the unit it calls for; every other need holds it in place.
bool Holds(const ZELINSNeed& need) {
    return need.kind != ZELINSNeedKind::IfRequisite;
}

ZELINSRemovalVerdict VerdictOf(const ZELINSRemovalCheck& check) {
    if (!check.notFound.empty()) {
        return ZELINSRemovalVerdict::NotFound;
    }
    if (!check.breaks.empty()) {
        return ZELINSRemovalVerdict::Breaks;
    }
    return std::any_of(check.needs.begin(), check.needs.end(), Holds)
               ? ZELINSRemovalVerdict::Needed
               : ZELINSRemovalVerdict::Allowed;
}

} // namespace

ZELResult<ZELINSRemovalCheck> ZELCheckRemoval(const ZELINSInstToc& inventory,
                                              const std::vector<std::string>& names,
                                              ZELINSType type) {
    try {
        if (inventory.GetNbToc() < 0) {
            return zel::ErrorOf(ZELErrorCode::NotLoaded, "ZELCheckRemoval",
                                "the inventory did not load");
        }
        ZELINSRemovalCheck check;
        RemovalProbe probe(inventory);
        NameSet given;
        for (const std::string& name : names) {
            if (!given.insert(name).second) {
                continue;
            }
            ZELUnicodeString ignored;
            if (probe.Remove(name.c_str(), type, ignored) == 1) {
                check.removed.push_back(name);
            } else {
                check.notFound.push_back(name);
            }
        }
        const NameSet gone(check.removed.begin(), check.removed.end());
        const TypeView view(inventory, type, gone);
        check.needs = NeededBy(view, gone, probe.ServiceLevel(), false);
        check.entriesLeft = probe.GetNbToc();
        FindBreaks(probe, check);
        check.verdict = VerdictOf(check);
        return check;
    } catch (...) {
        return zel::CurrentError("ZELCheckRemoval");
    }
}
