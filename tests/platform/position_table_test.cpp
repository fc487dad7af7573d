#include "platform/position_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Hash = std::function<std::uint64_t(const std::string&)>;

// The keys as a caller keeps them, with the table of their positions beside them.
struct Filed {
    std::vector<std::string> keys;
    zel::PositionTable table;
    Hash hash;

    // The position that holds key afterwards.
    std::size_t Insert(const std::string& key) {
        const std::size_t at = table.Insert(
            hash(key), [&](std::size_t p) { return keys[p] == key; }, keys.size());
        if (at == keys.size()) {
            keys.push_back(key);
        }
        return at;
    }
    std::size_t Find(const std::string& key) const {
        return table.Find(hash(key), [&](std::size_t p) { return keys[p] == key; });
    }
};

std::uint64_t Fnv(const std::string& key) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
}

struct HashCase {
    const char* what;
    Hash hash;
};

// Each hash puts the keys where a fault would show: spread, all on one slot, on one slot
// with the same low bits but other high bits, and on a few slots apart.
const HashCase kHashes[] = {
    {"spread", Fnv},
    {"every key one hash", [](const std::string&) { return std::uint64_t{7}; }},
    {"same low bits, high bits apart",
     [](const std::string& key) { return Fnv(key) << 32 | 0x5u; }},
    {"four slots", [](const std::string& key) { return Fnv(key) % 4 * 16; }},
};

std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back("KEY" + std::to_string(i));
    }
    return keys;
}

TEST(PositionTable, InsertsLookupsAndAbsentKeysUnderEveryHash) {
    for (const HashCase& c : kHashes) {
        SCOPED_TRACE(c.what);
        for (const int count : {0, 1, 8, 9, 100, 1000}) {
            SCOPED_TRACE(count);
            Filed filed{{}, {}, c.hash};
            // Without Reset: the table starts small and grows as the keys come.
            for (const std::string& key : Keys(count)) {
                const std::size_t next = filed.keys.size();
                EXPECT_EQ(filed.Insert(key), next) << key;
            }
            EXPECT_EQ(filed.table.Size(), static_cast<std::size_t>(count));
            const std::vector<std::string> keys = Keys(count);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                EXPECT_EQ(filed.Find(keys[i]), i) << keys[i];
            }
            for (const char* absent : {"", "KEY", "KEY-1", "key0", "KEY1000", "KEY00"}) {
                EXPECT_EQ(filed.Find(absent), zel::PositionTable::kAbsent) << absent;
            }
        }
    }
}

TEST(PositionTable, TheFirstHolderKeepsItsKey) {
    for (const HashCase& c : kHashes) {
        SCOPED_TRACE(c.what);
        Filed filed{{}, {}, c.hash};
        filed.table.Reset(4);
        EXPECT_EQ(filed.Insert("A"), 0u);
        EXPECT_EQ(filed.Insert("B"), 1u);
        // A key filed again answers its first position and files nothing.
        EXPECT_EQ(filed.Insert("A"), 0u);
        EXPECT_EQ(filed.Insert("B"), 1u);
        EXPECT_EQ(filed.keys.size(), 2u);
        EXPECT_EQ(filed.table.Size(), 2u);
        // Positions need not follow the order of filing: the caller says which one.
        const std::size_t at = filed.table.Insert(
            c.hash("C"),
            [&](std::size_t p) { return p < filed.keys.size() && filed.keys[p] == "C"; }, 40);
        EXPECT_EQ(at, 40u);
        EXPECT_EQ(filed.table.Find(c.hash("C"), [&](std::size_t p) { return p == 40; }), 40u);
    }
}

TEST(PositionTable, ResetAndClearEmptyIt) {
    Filed filed{{}, {}, Fnv};
    EXPECT_EQ(filed.Find("A"), zel::PositionTable::kAbsent);
    filed.Insert("A");
    filed.table.Reset(1000);
    EXPECT_EQ(filed.table.Size(), 0u);
    EXPECT_EQ(filed.table.Find(Fnv("A"), [](std::size_t) { return true; }),
              zel::PositionTable::kAbsent);
    filed.keys.clear();
    for (const std::string& key : Keys(1000)) {
        filed.Insert(key);
    }
    EXPECT_EQ(filed.Find("KEY999"), 999u);
    filed.table.Clear();
    EXPECT_EQ(filed.table.Size(), 0u);
    EXPECT_EQ(filed.Find("KEY999"), zel::PositionTable::kAbsent);
    filed.keys.clear();
    EXPECT_EQ(filed.Insert("B"), 0u);
    EXPECT_EQ(filed.Find("B"), 0u);
}

} // namespace
