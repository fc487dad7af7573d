// What a TOC container keeps outside its class layout: the lookup indexes, the visible
// names, and what its last load found and read.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/regular_file.h"
#include "zeltoc/toc.h"

struct ZELINSToc::Impl {
    // The indexes hold positions, not pointers, so a copy of them is true for a copy of the
    // entries. byName: entry positions sorted by (type, name, position), so the first of a
    // run is the first entry in file order.
    std::vector<int> byName;
    // Per relation, each (entry, item) that lists a name, sorted by (entry type, listed
    // name, entry), an entry listing a name twice posted once; ids: the entries of postings
    // in the same order, for handing out a run of them.
    struct Posting {
        int entry;
        int item;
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
    // True once RebuildIndex has indexed the entries; until then (or when it could not
    // build them) the lookups scan the entries, with the same answers.
    bool indexValid = false;
    // The names of visibleNames, for IsVisible.
    std::unordered_set<std::string> visibleSet;

    // The last load: why it failed, its warnings, and the line of a header mismatch.
    ZELINSLoadError loadError = ZELINS_LoadOk;
    int loadErrorLine = 0;
    std::vector<ZELINSLoadWarning> warnings;
    int mismatchLine = 0;
    // The file the last successful load read: its state then, and its resolved path.
    bool loaded = false;
    zel::FileIdentity identity;
    std::string resolvedPath;

    void ClearIndex() {
        byName.clear();
        superseding.Clear();
        prerequing.Clear();
        ifrequing.Clear();
        indexValid = false;
    }
};
