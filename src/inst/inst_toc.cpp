/*
 * Loads an inventory of installed units and keeps their names, with those of their extra products,
 * in six tables that answer membership by hash. InitInst drives the load: it parses each line into
 * an entry, settles the header levels, fills the tables through BuildNameTables, then lets
 * RaiseFrameworkLevels carry service-pack levels to their frameworks. Each table pairs its names
 * with a position table that must be refiled when the names are reordered. The entry numbers kept
 * beside the names live only until the load ends. A failed step leaves nbToc at -1 and the tables
 * empty.
 */
#include "zeltoc/inst_toc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "inst/inst_toc_impl.h"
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

std::size_t zel::NameTable::Find(std::string_view name) const {
    return positions.Find(zel::NameHash(name), [&](std::size_t at) {
        return std::string_view(names[at].data()) == name;
    });
}

bool zel::NameTable::Contains(const char* name) const {
    // The caller's name whole: a longer one than a table holds matches nothing.
    return name && Find(name) != zel::PositionTable::kAbsent;
}

// The duplicate test comes before the limit, so a name already held gives 0 even when the table is
// full. Only the first kNameMax characters count: two names that differ beyond them are one name
// here.
int zel::NameTable::Add(const char* name) {
    const std::string_view key(name, strnlen(name, zel::kNameMax));
    const std::size_t at = names.size();
    const auto same = [&](std::size_t held) {
        return held < names.size() && std::string_view(names[held].data()) == key;
    };
    const std::uint64_t hash = zel::NameHash(key);
    if (positions.Find(hash, same) != zel::PositionTable::kAbsent) {
        return 0;
    }
    if (at >= static_cast<std::size_t>(zel::kMaxNames)) {
        return -1;
    }
    // Zero filling ends the text after the copied characters. Readers take data() as a C string,
    // so the field must stay longer than kNameMax.
    std::array<char, zel::kNameField> slot{};
    std::memcpy(slot.data(), key.data(), key.size());
    names.push_back(slot);
    positions.Insert(hash, same, at);
    return 1;
}

// entryOf runs parallel to the first names of the table, so the position of a unit's name is also
// its index there. A name that came from an extra product lies past the end and gives -1, as an
// absent one does.
int zel::NameTable::EntryOf(std::string_view name) const {
    const std::size_t at = Find(name);
    return at < entryOf.size() ? entryOf[at] : -1;
}

// Sorting leaves the filed positions pointing at other names, so they are all filed again by
// current index. entryOf is not reordered with them, so a table still using it must not be sorted.
void zel::NameTable::Reindex() {
    positions.Reset(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name(names[i].data());
        positions.Insert(
            zel::NameHash(name),
            [&](std::size_t held) { return std::string_view(names[held].data()) == name; }, i);
    }
}

void zel::NameTable::Clear() {
    names.clear();
    entryOf.clear();
    positions.Clear();
}

ZELINSInstToc::ZELINSInstToc() : impl_(std::make_unique<Impl>()) {}

ZELINSInstToc::ZELINSInstToc(const ZELINSInstToc& other)
    : ZELINSToc(other), impl_(std::make_unique<Impl>(*other.impl_)) {}

ZELINSInstToc& ZELINSInstToc::operator=(const ZELINSInstToc& other) {
    if (this != &other) {
        // The copy first: a failure leaves this object as it was.
        auto copy = std::make_unique<Impl>(*other.impl_);
        ZELINSToc::operator=(other);
        impl_ = std::move(copy);
    }
    return *this;
}

ZELINSInstToc::~ZELINSInstToc() = default;

uint64_t ZELINSInstToc::GetNbInstNames(int table) const {
    if (table < 0 || table >= zel::kTypeCount) {
        return 0;
    }
    return impl_->tables[table].names.size();
}

// The pointer aims into the table itself, so it dangles after a later load, which clears the
// tables, or after the object's end.
const char* ZELINSInstToc::GetInstName(int table, int i) const {
    if (table < 0 || table >= zel::kTypeCount || i < 0 ||
        static_cast<std::size_t>(i) >= impl_->tables[table].names.size()) {
        return nullptr;
    }
    return impl_->tables[table].names[static_cast<std::size_t>(i)].data();
}

void ZELINSInstToc::TraceTable(int table, const char* heading) const {
    Trace(heading, static_cast<int>(impl_->tables[table].names.size()));
    for (const auto& name : impl_->tables[table].names) {
        Trace("%s\n", name.data());
    }
}

// Units go in first and extra products second, because entryOf and the duplicate count both rely
// on tables that hold only units so far. Returns 1, or -1 with message set.
int ZELINSInstToc::BuildNameTables(const char* path, ZELUnicodeString& message) {
    for (zel::NameTable& table : impl_->tables) {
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
    std::size_t ofType[zel::kTypeCount] = {};
    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
        ++counts[entry.GetType()];
        ++ofType[entry.GetType()];
        // A documentation entry (type 2) with three extra products adds one to table 2 and three
        // to table 5. Samples, type 5, would give table 8, beyond the last.
        if (kExtrasTableBase + entry.GetType() < zel::kTypeCount) {
            counts[kExtrasTableBase + entry.GetType()] +=
                static_cast<std::size_t>(entry.GetNbExtra());
        }
    }
    for (int table = 0; table < zel::kTypeCount; ++table) {
        const std::size_t room = std::min(counts[table], std::size_t{zel::kMaxNames});
        impl_->tables[table].names.reserve(room);
        impl_->tables[table].entryOf.reserve(std::min(ofType[table], room));
        impl_->tables[table].positions.Reset(room);
    }

    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
        zel::NameTable& table = impl_->tables[entry.GetType()];
        const int added = table.Add(entry.GetName());
        if (added < 0) {
            return tooMany(entry.GetType());
        }
        // Skipping repeats keeps entryOf[k] the entry of names[k].
        if (added > 0) {
            table.entryOf.push_back(i);
        }
    }

    // A name repeated within one type is held once, so the sum falls short.
    const zel::NameTable* const tables = impl_->tables;
    // With five entries of which two share name and type, four names are held and the load fails.
    // This must precede the extra products: those of documentation entries land in the samples
    // table and would swell the sum.
    const std::size_t held = tables[ZELINS_code].names.size() + tables[ZELINS_kex2].names.size() +
                             tables[ZELINS_documentation].names.size() +
                             tables[ZELINS_samples].names.size();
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
            // A product listed by several entries is held once; the 0 that Add returns for it is
            // no error.
            if (impl_->tables[table].Add(entry.GetExtra(e)) < 0) {
                return tooMany(table);
            }
        }
    }

    zel::NameTable& codeExtras = impl_->tables[kExtrasTableBase + ZELINS_code];
    std::sort(codeExtras.names.begin(), codeExtras.names.end(), [](const auto& a, const auto& b) {
        return ZELINSUnitToc::CompareNamesLongestFirst(a.data(), b.data()) < 0;
    });
    codeExtras.Reindex();
    TraceTable(kExtrasTableBase + ZELINS_code,
               "ZELINSInstToc::ZELINSInstToc: %d extra_products de code\n");
    return 1;
}

int ZELINSInstToc::RaiseFrameworkLevels(ZELUnicodeString& message) {
    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& fsp = entries[static_cast<std::size_t>(i)];
        if (fsp.GetPkg() != ZELINS_FSP) {
            continue;
        }
        // Through the table of the service pack's type, which the load just filled: the
        // indexes of the lookups stay unbuilt until something looks up.
        const std::string_view name(fsp.GetName());
        // A service pack named base.sp1 looks for base: the text before the last dot, among units
        // of the same type. This needs entryOf, so it has to run before InitInst releases it.
        const int framework = impl_->tables[fsp.GetType()].EntryOf(name.substr(0, name.rfind('.')));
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
        // A count of -1 stops loops over the entries and tells callers such as ZELCheckRemoval
        // that nothing is loaded.
        nbToc = -1;
        // A failed inventory must not answer that anything is installed.
        for (zel::NameTable& table : impl_->tables) {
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
                // dropped gets its own error kind, with its number counted from 1.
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

        // The second call reads the tables the first one fills, so the short circuit also keeps it
        // off half-filled ones.
        const bool built =
            BuildNameTables(path, message) == 1 && RaiseFrameworkLevels(message) == 1;
        // The entries of the names served the load only: a removal would leave them stale.
        for (zel::NameTable& table : impl_->tables) {
            // Swapping with an empty vector gives the memory back, which clear() would not;
            // EntryOf answers -1 from here on.
            std::vector<int>().swap(table.entryOf);
        }
        if (!built) {
            SetLoadError(ZELINS_LoadContent);
            return fail();
        }
        Trace("ZELINSInsToc::ZELINSInsToc END\n ");
        return 1;
    };
    return zel::GuardedLoad(
        path, nbToc, message, load, [this]() { SetLoadError(ZELINS_LoadNoMemory); }, fail);
}
