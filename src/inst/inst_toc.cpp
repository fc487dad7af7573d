/*
 * Loads the table of contents of an installation and builds the name tables that tell whether a
 * unit is installed. InitInst drives it: lines are parsed into entries, OS and levels are set,
 * BuildNameTables fills instNames, and RaiseFrameworkLevels then passes the levels of FSP entries
 * on to their frameworks. Each table keeps its names in a vector and finds them through slots, an
 * open-addressed hash index that must be made anew whenever the vector is reordered. A failed step
 * sets nbToc to -1 and empties the tables.
 */
#include "zeltoc/inst_toc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/message.h"
#include "toc/fields.h"
#include "toc/toc_load.h"

namespace {

// Table of an entry's own name is its type; table of its extra products is 3 + type.
constexpr int kExtrasTableBase = 3;

// What each table holds, for the message of a table that would overflow.
const char* const kTableContents[zel::kTypeCount] = {
    "code units",          "kex2 units",          "documentation units",
    "code extra products", "kex2 extra products", "samples units and documentation extra products"};

} // namespace

// The tables once were a vector of names and a hash set of strings: the object keeps that
// size, so that a program built against it allocates enough.
namespace {

struct EarlierNameTable {
    std::vector<std::array<char, zel::kNameField>> names;
    std::unordered_set<std::string> members;
};

using Names = std::vector<std::array<char, zel::kNameField>>;
using Slots = std::vector<std::uint32_t>;

// The slot that holds name, or the free slot where it would go; slots is not empty.
std::size_t FindSlot(const Names& names, const Slots& slots, std::string_view name,
                     std::uint64_t hash) {
    // The size is a power of two, so the mask wraps the probe round: with 16 slots, a hash of 31
    // starts at 31 & 15 = 15 and goes on to 0.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const std::uint32_t held = slots[at];
        // A slot holds the name's position plus one, so that 0 can mean free. The loop ends only
        // at a match or a free slot, which is why the slots must never fill up.
        if (held == 0 || std::string_view(names[held - 1].data()) == name) {
            return at;
        }
    }
}

// Makes the slots anew for names (after they were reordered, or to make room): at most half
// full for what names has room for, so probes stay short and a free slot is always there.
void Reindex(const Names& names, Slots& slots) {
    // Doubling from 16 keeps the size a power of two, as the mask in FindSlot needs. Room for 20
    // names asks for 40 slots and gets 64.
    std::size_t size = 16;
    while (size < 2 * names.capacity()) {
        size *= 2;
    }
    slots.assign(size, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name(names[i].data());
        slots[FindSlot(names, slots, name, zel::NameHash(name))] =
            static_cast<std::uint32_t>(i + 1);
    }
}

} // namespace

bool ZELINSInstToc::NameTable::Contains(const char* name) const {
    // The caller's name whole: a longer one than a table holds matches nothing.
    if (!name || slots.empty()) {
        // FindSlot must not see an empty slots vector, as it is after Clear: size() - 1 would wrap
        // to all ones and the first probe would read outside it.
        return false;
    }
    const std::string_view sought(name);
    return slots[FindSlot(names, slots, sought, zel::NameHash(sought))] != 0;
}

// Returns 1 when the name is new, 0 when the table already holds it and -1 when the table is full.
// Only the first kNameMax characters count, so two names that differ beyond them are one name
// here. The name must not be null.
int ZELINSInstToc::NameTable::Add(const char* name) {
    static_assert(sizeof(NameTable) == sizeof(EarlierNameTable) &&
                  alignof(NameTable) == alignof(EarlierNameTable));
    const std::string_view key(name, strnlen(name, zel::kNameMax));
    if (slots.empty()) {
        Reindex(names, slots);
    }
    const std::uint64_t hash = zel::NameHash(key);
    if (slots[FindSlot(names, slots, key, hash)] != 0) {
        return 0;
    }
    if (names.size() >= static_cast<std::size_t>(zel::kMaxNames)) {
        return -1;
    }
    std::array<char, zel::kNameField> slot{};
    std::memcpy(slot.data(), key.data(), key.size());
    names.push_back(slot);
    // Keeps the slots at most half full: with 16 slots the ninth name makes 18 > 16 and a larger
    // index is built. Reindex places the new name too, as it is already in names.
    if (2 * names.size() > slots.size()) {
        Reindex(names, slots);
    } else {
        slots[FindSlot(names, slots, key, hash)] = static_cast<std::uint32_t>(names.size());
    }
    return 1;
}

void ZELINSInstToc::NameTable::Clear() {
    names.clear();
    slots.clear();
}

ZELINSInstToc::ZELINSInstToc() = default;
ZELINSInstToc::ZELINSInstToc(const ZELINSInstToc& other) = default;
ZELINSInstToc& ZELINSInstToc::operator=(const ZELINSInstToc& other) = default;
ZELINSInstToc::~ZELINSInstToc() = default;

uint64_t ZELINSInstToc::GetNbInstNames(int table) const {
    if (table < 0 || table >= zel::kTypeCount) {
        return 0;
    }
    return instNames[table].names.size();
}

// The result points into the table itself, so it lasts only until the tables are cleared or
// rebuilt. A table or index out of range gives null.
const char* ZELINSInstToc::GetInstName(int table, int i) const {
    if (table < 0 || table >= zel::kTypeCount || i < 0 ||
        static_cast<std::size_t>(i) >= instNames[table].names.size()) {
        return nullptr;
    }
    return instNames[table].names[static_cast<std::size_t>(i)].data();
}

void ZELINSInstToc::TraceTable(int table, const char* heading) const {
    Trace(heading, static_cast<int>(instNames[table].names.size()));
    for (const auto& name : instNames[table].names) {
        Trace("%s\n", name.data());
    }
}

int ZELINSInstToc::BuildNameTables(const char* path, ZELUnicodeString& message) {
    for (NameTable& table : instNames) {
        table.Clear();
    }
    const auto tooMany = [&](int table) {
        message = zel::Message("ZELINSInstToc.Error_TooMany",
                               {std::to_string(zel::kMaxNames), kTableContents[table], path},
                               zel::Format("ZELINSInstToc: more than %d %s in %s\n", zel::kMaxNames,
                                           kTableContents[table], path));
        return -1;
    };

    // Room for every name a table may receive, so that filling it moves nothing.
    std::size_t counts[zel::kTypeCount] = {};
    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
        ++counts[entry.GetType()];
        // An own name goes to table type, extras to 3 + type. Documentation is 2, so its extras go
        // to table 5, which samples units share; for samples, 3 + 5 = 8 is past the last table.
        if (kExtrasTableBase + entry.GetType() < zel::kTypeCount) {
            counts[kExtrasTableBase + entry.GetType()] +=
                static_cast<std::size_t>(entry.GetNbExtra());
        }
    }
    for (int table = 0; table < zel::kTypeCount; ++table) {
        instNames[table].names.reserve(std::min(counts[table], std::size_t{zel::kMaxNames}));
        Reindex(instNames[table].names, instNames[table].slots);
    }

    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
        const int table = entry.GetType();
        if (instNames[table].Add(entry.GetName()) < 0) {
            return tooMany(table);
        }
    }

    // A name repeated within one type is held once, so the sum falls short.
    const std::size_t held =
        instNames[ZELINS_code].names.size() + instNames[ZELINS_kex2].names.size() +
        instNames[ZELINS_documentation].names.size() + instNames[ZELINS_samples].names.size();
    // The sum must be taken before the extras are added, since documentation extras go into the
    // samples table and would raise it. Five entries with one name given twice under the same type
    // give 4, and 4 != 5 rejects the file.
    if (held != static_cast<std::size_t>(nbToc)) {
        message = zel::Message("ZELINSInstToc.Error_Duplicate", {path},
                               zel::Format("ZELINSInstToc:Duplicate entry in %s\n", path));
        return -1;
    }

    TraceTable(ZELINS_code, "ZELINSInstToc::ZELINSInstToc: %d objets installes\n");
    TraceTable(ZELINS_documentation, "ZELINSInstToc::ZELINSInstToc: %d objets docinstalles\n");
    TraceTable(ZELINS_kex2, "ZELINSInstToc::ZELINSInstToc: %d objets kex installes\n");

    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
        const int table = kExtrasTableBase + entry.GetType();
        // Samples units have no table of extra products; theirs are passed over.
        if (table >= zel::kTypeCount) {
            continue;
        }
        for (int e = 0; e < entry.GetNbExtra(); ++e) {
            // A repeat is no error here: Add answers 0 for a product named by several entries, and
            // only a full table stops the load.
            if (instNames[table].Add(entry.GetExtra(e)) < 0) {
                return tooMany(table);
            }
        }
    }

    NameTable& codeExtras = instNames[kExtrasTableBase + ZELINS_code];
    std::sort(codeExtras.names.begin(), codeExtras.names.end(), [](const auto& a, const auto& b) {
        return ZELINSUnitToc::CompareNamesLongestFirst(a.data(), b.data()) < 0;
    });
    // Sorting moves the names while the slots still hold their old positions, so lookups could
    // miss names without this.
    Reindex(codeExtras.names, codeExtras.slots);
    TraceTable(kExtrasTableBase + ZELINS_code,
               "ZELINSInstToc::ZELINSInstToc: %d extra_products de code\n");
    return 1;
}

// For each FSP entry, looks up the entry of the same type named by its BaseName and raises that
// entry's maximum SPK level, which GetMaxSPKLevel later reads. One FSP entry without such a
// framework fails the whole load.
int ZELINSInstToc::RaiseFrameworkLevels(ZELUnicodeString& message) {
    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& fsp = entries[static_cast<std::size_t>(i)];
        if (fsp.GetPkg() != ZELINS_FSP) {
            continue;
        }
        const int framework = GetIndex(fsp.BaseName().c_str(), fsp.GetType());
        if (framework < 0) {
            const std::string name = zel::FieldForMessage(fsp.GetName());
            message = zel::Message(
                "ZELINSInstToc.Error_NoFramework", {name},
                zel::Format("ZELINSInsToc: Np Framework associated with %s\n", name.c_str()));
            return -1;
        }
        entries[static_cast<std::size_t>(framework)].RaiseMaxSPKLevel(fsp.GetSPKLevel());
    }
    return 1;
}

int ZELINSInstToc::InitInst(const char* path, ZELUnicodeString& message) {
    const auto fail = [this]() {
        // A count of -1 makes the loops over entries run zero times. The load error is left alone
        // here, so what SetLoadError recorded before this call stays.
        nbToc = -1;
        // A failed inventory must not answer that anything is installed.
        for (NameTable& table : instNames) {
            table.Clear();
        }
        return -1;
    };
    const auto load = [&]() {
        if (Init(path, message) != 1) {
            return fail();
        }
        ZELUnicodeString error;
        for (int i = 0; i < nbToc; ++i) {
            const std::string_view line = lines[static_cast<std::size_t>(i)].str();
            if (ParseEntry(i, line, error) != 1) {
                message =
                    zel::LineInitFailedMessage("ZELINSInstToc", i + 1, path, tocFileName, error);
                // A line that reads as an entry once its first kMediaPrefixFields fields are
                // dropped has the form of a medium's line, and gets a load error of its own.
                if (zel::ReadsAsEntry(zel::AfterFields(line, zel::kMediaPrefixFields))) {
                    SetLoadError(ZELINS_LoadMediumLine, i + 1);
                }
                return fail();
            }
        }
        RebuildIndex();

        if (SetOS(message) != 1) {
            SetLoadError(ZELINS_LoadHeader, GetMismatchLine());
            return fail();
        }
        Trace("ZELINSInstToc::ZELINSInstToc OS = %s\n", os);
        if (SetGALevel(message) != 1) {
            SetLoadError(ZELINS_LoadHeader, GetMismatchLine());
            return fail();
        }
        Trace("ZELINSInstToc::ZELINSInstToc GALevel = %s\n", gaLevel);
        SetSPKLevel();
        Trace("ZELINSInstToc::ZELINSInstToc SPKLevel = %d\n", spkLevel);
        SetHFXLevel();
        SetHFXName();

        // The order matters: BuildNameTables turns away a name repeated within a type, so the
        // framework lookup by name and type has one possible match.
        if (BuildNameTables(path, message) != 1 || RaiseFrameworkLevels(message) != 1) {
            SetLoadError(ZELINS_LoadContent);
            return fail();
        }
        Trace("ZELINSInsToc::ZELINSInsToc END\n ");
        return 1;
    };
    return zel::GuardedLoad(
        path, nbToc, message, load, [this]() { SetLoadError(ZELINS_LoadNoMemory); }, fail);
}
