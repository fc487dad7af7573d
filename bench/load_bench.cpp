// Loading an inventory and a medium of up to 4096 entries beside parsing their lines alone,
// IsInstalled over every name, and the integrity walk over an installation of as many units.
// Each figure should grow with the number of entries, and a load should cost little more than
// the parse of its lines.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "toc/fields.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"

namespace {

namespace fs = std::filesystem;

std::string U(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "U%04d", i);
    return name;
}

// Entry i requires i-1 and includes the extra product X<i>.
std::string Line(int i) {
    return "code:PRD:" + U(i) + ":X" + U(i) + " :" + (i > 0 ? U(i - 1) + " " : "") +
           "::100:20120101120000:OSA:GA3:0:Unit " + U(i) + ":";
}

// A scratch installation <tmp>/zeltoc-bench-<n>/inst with control/PRESENT and, for the
// walk, one control file a unit.
struct Tree {
    explicit Tree(int count)
        : root(fs::temp_directory_path() / ("zeltoc-bench-" + std::to_string(count))) {
        fs::create_directories(root / "inst" / "control");
        std::ofstream present(root / "inst" / "control" / "PRESENT");
        std::ofstream media(root / "TOC");
        for (int i = 0; i < count; ++i) {
            lines.push_back(Line(i));
            present << lines.back() << '\n';
            media << "1:" << i + 3 << ":50:" << lines.back() << '\n';
            std::ofstream(root / "inst" / "control" / U(i)) << ".\\bin\\" << U(i) << ".so\n";
        }
        std::ofstream(root / "inst" / "control" / "PCFG.list");
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string Present() const { return (root / "inst" / "control" / "PRESENT").string(); }
    std::string Media() const { return (root / "TOC").string(); }
    std::string Dir() const { return (root / "inst").string(); }

    fs::path root;
    std::vector<std::string> lines;
};

void ParseLinesOnly(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const std::string& line : tree.lines) {
            ZELINSUnitToc entry;
            ZELToken token(zel::FillEmptyFields(ZELUnicodeString(line)));
            ZELUnicodeString message;
            benchmark::DoNotOptimize(entry.ParseLine(token, message));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LoadInventory(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ZELINSInstToc inst;
        ZELUnicodeString message;
        benchmark::DoNotOptimize(inst.InitInst(tree.Present().c_str(), message));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LoadMedium(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ZELINSMediaToc media;
        ZELUnicodeString message;
        benchmark::DoNotOptimize(media.InitMedia(tree.Media().c_str(), message));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void IsInstalledEveryName(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    ZELINSInstToc inst;
    ZELUnicodeString message;
    if (inst.InitInst(tree.Present().c_str(), message) != 1) {
        state.SkipWithError(message.ConvertToChar());
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            benchmark::DoNotOptimize(inst.IsInstalled(U(i).c_str(), ZELINS_code));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void CheckIntegrityLevelOne(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    ZELINSInstToc inst;
    ZELUnicodeString loadMessage;
    if (inst.InitInst(tree.Present().c_str(), loadMessage) != 1) {
        state.SkipWithError(loadMessage.ConvertToChar());
        return;
    }
    for (auto _ : state) {
        // Every listed file is missing: one message a unit.
        ZELUnicodeString message;
        benchmark::DoNotOptimize(inst.CheckIntegrity(message, tree.Dir().c_str(), 1, 0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(ParseLinesOnly)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadInventory)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadMedium)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(IsInstalledEveryName)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckIntegrityLevelOne)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
