// GetSize closing a request over all the units of a medium (up to 4096): a chain (one pass a unit),
// a fan (two passes) and a mesh of prerequisites and if-requisite pairs, against an inventory. The
// cost should grow with units and relations, not their square.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan_reason.h"

namespace {

std::string U(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "U%04d", i);
    return name;
}

enum class Shape { Chain, Fan, Mesh };

// Unit i needs i+1 (chain), unit 0 needs every other one (fan), or unit i needs 2i+1 and
// 2i+2 and carries a pair on the installed G for i+4096/2 (mesh).
std::string MediaText(Shape shape, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string prereqs;
        std::string pairs;
        if (shape == Shape::Chain && i + 1 < count) {
            prereqs = U(i + 1);
        } else if (shape == Shape::Fan && i == 0) {
            for (int j = 1; j < count; ++j) {
                prereqs += U(j) + " ";
            }
        } else if (shape == Shape::Mesh) {
            for (const int j : {2 * i + 1, 2 * i + 2}) {
                if (j < count / 2) {
                    prereqs += U(j) + " ";
                }
            }
            if (i < count / 2) {
                pairs = "G/" + U(i + count / 2);
            }
        }
        // Numbered against the order of discovery, so that the sort has work to do.
        text += "1:" + std::to_string(3 + count - 1 - i) + ":100:code:PRD:" + U(i) +
                "::" + prereqs + ":" + pairs + ":10:20120101120000:OSA:GA3:0:Unit " + U(i) + ":\n";
    }
    return text;
}

class Fixture {
  public:
    Fixture(Shape shape, int count) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zeltoc-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        dir_ = pattern;
        const std::string mediaPath = dir_ + "/media.toc";
        const std::string instPath = dir_ + "/PRESENT";
        std::ofstream(mediaPath) << MediaText(shape, count);
        std::ofstream(instPath) << "code:PRD:G::::1:20120101120000:OSA:GA3:0:G:\n";
        ZELUnicodeString message;
        if (media_.InitMedia(mediaPath.c_str(), message) != 1 ||
            inst_.InitInst(instPath.c_str(), message) != 1) {
            std::fprintf(stderr, "%s\n", message.ConvertToChar());
            std::abort();
        }
        std::filesystem::remove_all(dir_);
    }
    ZELINSMediaToc& Media() { return media_; }
    ZELINSInstToc* Inst() { return &inst_; }

  private:
    std::string dir_;
    ZELINSMediaToc media_;
    ZELINSInstToc inst_;
};

void Plan(benchmark::State& state, Shape shape) {
    Fixture fixture(shape, static_cast<int>(state.range(0)));
    _TabcharNameLength request[1] = {};
    std::snprintf(request[0], sizeof request[0], "%s", U(0).c_str());
    for (auto _ : state) {
        ZELINSToc::sResetInfoMsg();
        uint64_t n = 0;
        _TabcharNameLength* names = nullptr;
        char* marks = nullptr;
        // Without the on-media list, whose own limit stops at 4095 planned units.
        const uint64_t total =
            fixture.Media().GetSize(request, 1, ZELINS_code, 0, &n, names, fixture.Inst(), &marks);
        benchmark::DoNotOptimize(total);
        if (n == 0 || total == ~uint64_t{0}) {
            state.SkipWithError("the closure was not planned");
        }
        delete[] names;
        delete[] marks;
        state.counters["units"] = static_cast<double>(n);
    }
    state.SetComplexityN(state.range(0));
    ZELINSToc::sClearInfoMsg();
}

void Explain(benchmark::State& state) {
    Fixture fixture(Shape::Mesh, static_cast<int>(state.range(0)));
    _TabcharNameLength request[1] = {};
    std::snprintf(request[0], sizeof request[0], "%s", U(0).c_str());
    for (auto _ : state) {
        uint64_t n = 0;
        ZELINSPlanReason* reasons = nullptr;
        benchmark::DoNotOptimize(ZELExplainPlan(&fixture.Media(), ZELINS_PLANNER_SIZE, request, 1,
                                                ZELINS_code, 0, 0, fixture.Inst(), &n, &reasons,
                                                nullptr));
        delete[] reasons;
        state.counters["units"] = static_cast<double>(n);
    }
    state.SetComplexityN(state.range(0));
}

void BM_GetSizeChain(benchmark::State& state) {
    Plan(state, Shape::Chain);
}
void BM_GetSizeFan(benchmark::State& state) {
    Plan(state, Shape::Fan);
}
void BM_GetSizeMesh(benchmark::State& state) {
    Plan(state, Shape::Mesh);
}
void BM_ExplainPlanMesh(benchmark::State& state) {
    Explain(state);
}

// 1024, 2048 and 4096 units: the fitted complexity should come out as N.
#define ZEL_PLAN_SIZES                                                                             \
    RangeMultiplier(2)->Range(1024, 4096)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_GetSizeChain)->ZEL_PLAN_SIZES;
BENCHMARK(BM_GetSizeFan)->ZEL_PLAN_SIZES;
BENCHMARK(BM_GetSizeMesh)->ZEL_PLAN_SIZES;
BENCHMARK(BM_ExplainPlanMesh)->ZEL_PLAN_SIZES;

} // namespace

BENCHMARK_MAIN();
