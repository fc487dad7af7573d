// An installation compared with its seal path by path, as the paths are examined: by the
// check's own walk, which reads each file once for its sum and its digest, and then by a
// pass over what the walk did not look at (control files, the inventory, units passed over).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "integrity/element_core.h"
#include "platform/position_table.h"
#include "zeltoc/seal.h"

namespace zel::integrity {

// The sealed entries, and the differences of what is taken against them.
class SealComparer {
  public:
    SealComparer(std::vector<ZELSealEntry> sealed, bool times);

    // Whether the path (relative to the seal's root) was taken already.
    bool Taken(const std::string& path) const;
    // What examining one path found now; a path taken before is passed over. An entry the
    // seal does not hold is unsealed; a listed path gone is a finding only if it was sealed;
    // one outside or unreadable is the check's to tell.
    void Take(const PathSeal& now);
    // The differences, in path order; complete: every listed path was taken, so the sealed
    // ones left are no longer listed.
    std::vector<ZELSealFinding> Finish(bool complete);

  private:
    void Differ(int kind, const std::string& path, std::string expected, std::string actual);
    std::size_t Find(const std::string& path) const;

    std::vector<ZELSealEntry> sealed_;
    zel::PositionTable index_;
    std::vector<bool> taken_;
    // The listed paths taken that the seal does not hold.
    std::unordered_set<std::string> unsealed_;
    std::vector<ZELSealFinding> found_;
    bool times_;
};

// The check's side of a seal verified in its pass: where each listed path stands relative to
// the seal's root, what the walk found there, and the units whose own lines it examined.
class SealPass {
  public:
    SealPass(std::string root, SealComparer& comparer)
        : root_(std::move(root)), comparer_(comparer) {}

    const std::string& root() const { return root_; }
    // The listed path (ParseListedLine's) beneath base, relative to the root ("../" before
    // it for one above the root, which the seal cannot hold). Any thread.
    std::string PathOf(const UnitBase& base, const std::string& listed) const;
    // On the walk's thread, as each outcome is told.
    void Take(const PathSeal& now) { comparer_.Take(now); }
    // Every line of unit's own control text was examined (on the walk's thread).
    void Cover(const std::string& unit) { covered_.insert(unit); }
    const std::unordered_set<std::string>& covered() const { return covered_; }
    SealComparer& comparer() { return comparer_; }

  private:
    std::string root_;
    SealComparer& comparer_;
    std::unordered_set<std::string> covered_;
};

// The listed path (ParseListedLine's) beneath base, relative to root as SealRelative tells it.
std::string SealPathOf(const UnitBase& base, const std::string& listed, const std::string& root);

// A seal's text read, on up to jobs threads when it is large; installation, when given,
// receives the installation directory its header names relative to the root ("." without
// one).
ZELSealParsed ParseSeal(std::string_view text, std::string* installation, int jobs);

// path (absolute, lexically normal) relative to root: "." for the root itself, "../" for each
// level above it.
std::string SealRelative(const std::string& path, const std::string& root);

} // namespace zel::integrity
