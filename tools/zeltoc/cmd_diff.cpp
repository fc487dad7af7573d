// zeltoc diff A B: two inventories (files or installation directories) compared unit by unit
// (ZELCompareInventories), with the installations' levels side by side.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "errors.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    // Both LoadInventory calls in RunDiff use these forms, so a bad A and a bad B are explained in
    // the same terms. The last member stays empty because this command offers no example command
    // line to build from a directory.
    return {"diff", "compares two installations: directories or their control/PRESENT", "", {}};
}

// The levels of one installation, copied out of its inventory so that the printers need only
// DiffResult. They are shown beside the differences but have no say in the exit status.
struct Levels {
    std::string ga;
    int spk = 0;
    int hfx = 0;
};

// RunDiff fills this in steps: the inventory paths first, because loading needs them, then the
// comparison and the levels once both inventories are loaded. a and b hold what InventoryPathOf
// returned, which is also what the output shows.
struct DiffResult {
    std::string a;
    std::string b;
    Levels levelsA;
    Levels levelsB;
    ZELINSInventoryDiff diff;
};

Levels LevelsOf(const ZELINSToc& toc) {
    return {toc.GetGALevel(), toc.GetSPKLevel(1), toc.GetHFXLevel()};
}

// The enumerator's value is the index into kNames, so the names must stay in the order of
// ZELINSEntryField, and a new enumerator needs its name here before PrintJson can meet it.
// Programs read these names; the wording for people is in FieldText.
const char* FieldName(ZELINSEntryField field) {
    static const char* const kNames[] = {"pkg", "ga", "spk", "size", "timestamp", "definition"};
    return kNames[static_cast<int>(field)];
}

// One changed field as "what A | B".
std::string FieldText(ZELINSEntryField field, const ZELINSUnitDifference& unit) {
    // Puts A's value left and B's right: service-pack levels 100 and 200 give "SP level 100 |
    // 200".
    const auto pair = [](const std::string& what, const std::string& a, const std::string& b) {
        return what + " " + a + " | " + b;
    };
    switch (field) {
    case ZELINSEntryField::Package:
        return pair("kind", PkgName(unit.a.pkg), PkgName(unit.b.pkg));
    case ZELINSEntryField::GALevel:
        return pair("GA level", unit.a.gaLevel, unit.b.gaLevel);
    case ZELINSEntryField::SPKLevel:
        return pair("SP level", std::to_string(unit.a.spkLevel), std::to_string(unit.b.spkLevel));
    case ZELINSEntryField::Size:
        return pair("size", std::to_string(unit.a.size), std::to_string(unit.b.size));
    case ZELINSEntryField::Timestamp:
        return pair("time stamp", unit.a.timestamp, unit.b.timestamp);
    case ZELINSEntryField::Definition:
        // A changed definition has no single pair of values to print, so it leaves the switch for
        // the general text below.
        break;
    }
    return "other fields (prerequisites, extras, pairs, OS, label or size slots)";
}

// The line is returned unescaped, with names and time stamps as the inventory has them. PrintText
// passes the whole of it through EscapeControls, and a new caller has to do the same.
std::string UnitLine(char mark, const ZELINSUnitSummary& unit) {
    return std::string(1, mark) + " " + TypeName(unit.type) + " " + PkgName(unit.pkg) + " " +
           unit.name + " (" + LevelText(unit) + ", " + std::to_string(unit.size) + " bytes, " +
           unit.timestamp + ")";
}

void PrintLevelsText(const DiffResult& result) {
    const Levels& a = result.levelsA;
    const Levels& b = result.levelsB;
    const std::string spk = std::to_string(a.spk);
    const std::string hfx = std::to_string(a.hfx);
    // Column A is as wide as its longest value plus two blanks, and the 1 leaves room for the
    // heading. Values "750", "100" and "0" give max(1, 3, 3, 1) + 2 = 5. Column B comes last on
    // the line and needs no width.
    const std::size_t width = std::max({std::size_t{1}, a.ga.size(), spk.size(), hfx.size()}) + 2;
    const auto row = [width](const std::string& what, const std::string& left,
                             const std::string& right) {
        std::cout << PadRight(what, 14) << PadRight(EscapeControls(left), width)
                  << EscapeControls(right) << '\n';
    };
    row("", "A", "B");
    row("GA level", a.ga, b.ga);
    row("SP level", spk, std::to_string(b.spk));
    row("HF level", hfx, std::to_string(b.hfx));
}

void PrintText(const DiffResult& result, int units) {
    const ZELINSInventoryDiff& diff = result.diff;
    std::cout << "--- A " << EscapeControls(result.a) << "\n+++ B " << EscapeControls(result.b)
              << '\n';
    PrintLevelsText(result);
    for (const ZELINSUnitSummary& unit : diff.onlyA) {
        std::cout << EscapeControls(UnitLine('-', unit)) << '\n';
    }
    for (const ZELINSUnitSummary& unit : diff.onlyB) {
        std::cout << EscapeControls(UnitLine('+', unit)) << '\n';
    }
    for (const ZELINSUnitDifference& unit : diff.differ) {
        // Type, kind and name are taken from A's side. If the kind itself changed, both kinds
        // follow among the fields.
        std::cout << "~ " << TypeName(unit.a.type) << " " << PkgName(unit.a.pkg) << " "
                  << EscapeControls(unit.a.name) << ":";
        // A blank comes before the first field and "; " before each later one, as in ": SP level
        // 100 | 200; size 2048 | 4096".
        const char* separator = " ";
        for (const ZELINSEntryField field : unit.fields) {
            std::cout << separator << EscapeControls(FieldText(field, unit));
            separator = "; ";
        }
        std::cout << '\n';
    }
    // The count passed in is A's. It is printed in this branch alone, where B holds the same
    // units, so one number speaks for both.
    if (diff.Equal()) {
        std::cout << Message("zeltoc.Msg_DiffEqual", "No difference in %s units",
                             {std::to_string(units)})
                  << '\n';
        return;
    }
    std::cout << Message("zeltoc.Msg_DiffSummary", "%s only in A, %s only in B, %s different",
                         {std::to_string(diff.onlyA.size()), std::to_string(diff.onlyB.size()),
                          std::to_string(diff.differ.size())})
              << '\n';
}

Json LevelsJson(const Levels& levels) {
    return {{"ga", levels.ga}, {"spk", levels.spk}, {"hfx", levels.hfx}};
}

Json UnitsJson(const std::vector<ZELINSUnitSummary>& units) {
    // Starting from an explicit array makes an empty vector come out as [] and not as null, so a
    // reader can loop over onlyA and onlyB without a test.
    Json list = Json::array();
    for (const ZELINSUnitSummary& unit : units) {
        list.push_back(UnitJson(unit));
    }
    return list;
}

void PrintJson(const DiffResult& result) {
    Json document = Document("diff");
    document["a"] = result.a;
    document["b"] = result.b;
    document["equal"] = result.diff.Equal();
    document["levels"] = {{"a", LevelsJson(result.levelsA)}, {"b", LevelsJson(result.levelsB)}};
    document["onlyA"] = UnitsJson(result.diff.onlyA);
    document["onlyB"] = UnitsJson(result.diff.onlyB);
    Json differ = Json::array();
    for (const ZELINSUnitDifference& unit : result.diff.differ) {
        Json fields = Json::array();
        for (const ZELINSEntryField field : unit.fields) {
            fields.push_back(FieldName(field));
        }
        // The fields are only named here. Their values are in the two complete unit objects, so a
        // reader looks up what changed under a and b.
        differ.push_back({{"name", unit.a.name},
                          {"type", TypeName(unit.a.type)},
                          {"fields", std::move(fields)},
                          {"a", UnitJson(unit.a)},
                          {"b", UnitJson(unit.b)}});
    }
    document["differ"] = std::move(differ);
    EmitJson(document);
}

int RunDiff(const Context& ctx, const std::string& argA, const std::string& argB) {
    DiffResult result{InventoryPathOf(argA), InventoryPathOf(argB), {}, {}, {}};
    std::string error;
    const std::unique_ptr<ZELINSInstToc> a = LoadInventory(result.a, Forms(), error);
    // B is loaded only after A succeeded. A failed A therefore leaves b null with A's message
    // still in error, and the one test below covers both failures.
    const std::unique_ptr<ZELINSInstToc> b = a ? LoadInventory(result.b, Forms(), error) : nullptr;
    if (!b) {
        return Fail(ctx, "diff", error, kExitUsage);
    }
    const auto diff = ZELCompareInventories(*a, *b);
    if (!diff) {
        // Failures end with kExitUsage, which keeps kExitNegative for one meaning: the comparison
        // was made and found differences.
        return Fail(ctx, "diff", "zeltoc: out of memory", kExitUsage);
    }
    result.diff = *diff;
    result.levelsA = LevelsOf(*a);
    result.levelsB = LevelsOf(*b);
    if (ctx.json) {
        PrintJson(result);
    } else {
        PrintText(result, a->GetNbToc());
    }
    return result.diff.Equal() ? kExitOk : kExitNegative;
}

} // namespace

Command RegisterDiff(CLI::App& app) {
    // The parser writes into these strings after this function has returned. The lambda's copies
    // of the pointers keep them alive until the command runs.
    auto a = std::make_shared<std::string>();
    auto b = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand(
        "diff", "Compares two inventories unit by unit: units only in A (-), only in B (+), and "
                "in both with other levels, sizes, time stamps or contents (~); exit status 0 "
                "when they hold the same units alike, 1 when they differ");
    sub->add_option("A", *a, "An inventory (PRESENT) or an installation directory")->required();
    sub->add_option("B", *b, "An inventory (PRESENT) or an installation directory")->required();
    return {sub, [a, b](const Context& ctx) { return RunDiff(ctx, *a, *b); }};
}

} // namespace zeltoc_cli
