// The private part of a medium: its prefix table and the indexes on it, and the way of
// the planners (and of the tests) to the private lookups.
#pragma once

#include <vector>

#include "platform/position_table.h"
#include "zeltoc/media_toc.h"

struct ZELINSMediaToc::Impl {
    std::vector<ZELINSMediaPrefix> prefixes;
    // bySeq holds the first entry in file order carrying each sequence number, byName the
    // first entry with each name, any type. They hold positions, so a copy of them is true
    // for a copy of the entries.
    zel::PositionTable bySeq;
    zel::PositionTable byName;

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
