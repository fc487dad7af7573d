// What a TOC container keeps outside its class layout: the lookup indexes, the visible
// names, and what its last load found and read.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/position_table.h"
#include "platform/regular_file.h"
#include "zeltoc/toc.h"

struct ZELINSToc::Impl {
    // The indexes hold positions, not pointers, so a copy of them is true for a copy of the
    // entries. They are ordered by a key's type, then the hash of its name (NameHash), then
    // the name: a lookup compares numbers and only reads names where the hashes meet.
    // byName: entry positions in key order, then position, so the first of a run is the
    // first entry in file order; byNameHash: the hash of each one's name.
    std::vector<int> byName;
    std::vector<std::uint64_t> byNameHash;
    // Per relation, each (entry, item) that lists a name, in key order of the listed name
    // then entry, an entry listing a name twice posted once; ids: the entries of postings
    // in the same order, for handing out a run of them.
    struct Posting {
        int entry;
        int item;
        std::uint64_t hash;
    };
    struct Postings {
        std::vector<Posting> postings;
        std::vector<int> ids;
        void Clear() {
            postings.clear();
            ids.clear();
        }
    };
    Postings superseding;
    Postings prerequing;
    Postings ifrequing;
    // RebuildIndex asks for the indexes (indexWanted); the first lookup after it builds them
    // (EnsureIndex in toc.cpp), so a load that nothing looks up in pays nothing for them.
    // indexValid once built; without them (not asked for, or no memory to build them) the lookups
    // scan the entries, with the same answers.
    bool indexWanted = false;
    bool indexValid = false;
    // The lookups are const and may run on several threads at once: the first one builds the
    // indexes under the mutex, and settled (set once the build is done or not wanted) lets
    // the later ones pass without it. A copy starts with its own mutex.
    struct IndexBuild {
        std::mutex mutex;
        std::atomic<bool> settled{false};
        IndexBuild() = default;
        IndexBuild(const IndexBuild& other) : settled(other.settled.load()) {}
        IndexBuild& operator=(const IndexBuild& other) {
            settled.store(other.settled.load());
            return *this;
        }
    };
    IndexBuild indexBuild;
    // The positions of visibleNames, for IsVisible.
    zel::PositionTable visibleTable;

    // The last load: why it failed, its warnings, and the line of a header mismatch.
    ZELINSLoadError loadError = ZELINS_LoadOk;
    int loadErrorLine = 0;
    int loadErrorSystem = 0;
    std::vector<ZELINSLoadWarning> warnings;
    // A last line without a line feed: told after every warning of the lines before it.
    bool unterminated = false;
    ZELINSLoadWarning unterminatedWarning;
    int mismatchLine = 0;
    // The file the last successful load read: its state then, and its resolved path.
    bool loaded = false;
    zel::FileIdentity identity;
    std::string resolvedPath;

    void ClearIndex() {
        byName.clear();
        byNameHash.clear();
        superseding.Clear();
        prerequing.Clear();
        ifrequing.Clear();
        indexValid = false;
        indexBuild.settled.store(false);
    }
};
