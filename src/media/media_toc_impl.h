// The private part of a medium: its prefix table and the indexes on it, and the way of
// the planners (and of the tests) to the private lookups.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zeltoc/media_toc.h"

struct ZELINSMediaToc::Impl {
    std::vector<ZELINSMediaPrefix> prefixes;
    // (seq, index) of the first entry in file order carrying each sequence number, by seq.
    std::vector<std::pair<int, int>> bySeq;
    // (hash of the name, index) of every entry, by hash then index: the first entry in file
    // order with a name, any type, is the first of its hash whose name is the one sought.
    std::vector<std::pair<std::uint64_t, int>> byName;

    // The entry that carries a sequence number (the first in file order), or -1.
    static int GetIndexI(const ZELINSMediaToc& media, int seq) { return media.GetIndexI(seq); }
    // The first entry in file order with that name, any type, or -1.
    static int GetIndexAnyType(const ZELINSMediaToc& media, const char* name) {
        return media.GetIndexAnyType(name);
    }
    // The first entry in file order with that name and type, or -1.
    static int GetIndex(const ZELINSMediaToc& media, const char* name, ZELINSType type) {
        return media.GetIndex(name, type);
    }
    // The medium's trace.
    template <class... Args>
    static void Trace(const ZELINSMediaToc& media, const char* format, Args... args) {
        media.Trace(format, args...);
    }
};
