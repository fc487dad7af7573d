// The file checksum beside a plain read of the same file, so that its cost over reading
// shows: files of 4 KiB, 1 MiB and 256 MiB, read from the page cache.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>

#include "integrity/byte_sum.h"
#include "zeltoc/checksum.h"

namespace {

// One file of each size, made on first use in a scratch directory and removed at exit.
class Files {
  public:
    static const std::string& Of(int64_t size) {
        static Files files;
        auto& path = files.paths_[size];
        if (path.empty()) {
            path = files.Make(size);
        }
        return path;
    }

  private:
    Files() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zeltoc-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = name.data();
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Make(int64_t size) const {
        const std::string path = dir_ + "/f" + std::to_string(size);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            std::perror(path.c_str());
            std::exit(1);
        }
        std::mt19937 generator(42);
        std::vector<unsigned char> block(1 << 20);
        for (int64_t done = 0; done < size;) {
            for (auto& b : block) {
                b = static_cast<unsigned char>(generator());
            }
            const auto n = static_cast<std::size_t>(
                std::min<int64_t>(size - done, static_cast<int64_t>(block.size())));
            std::fwrite(block.data(), 1, n, out);
            done += static_cast<int64_t>(n);
        }
        std::fclose(out);
        return path;
    }

    std::string dir_;
    std::map<int64_t, std::string> paths_;
};

void BM_CheckSum(benchmark::State& state) {
    const std::string& path = Files::Of(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZELCalcCheckSum(path.c_str()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// What any reader of the file pays: open, read it through a page-aligned 1 MiB buffer (a
// read shorter than the buffer ends the file), close.
void BM_PlainRead(benchmark::State& state) {
    const std::string& path = Files::Of(state.range(0));
    const zel::integrity::ReadBuffer buffer = zel::integrity::MakeReadBuffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.get(), 1 << 20)) > 0) {
            benchmark::DoNotOptimize(buffer.get());
            if (got < (1 << 20)) {
                break;
            }
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The byte sum alone, over 1 MiB already in memory (in cache), for each variant.
void BM_ByteSum(benchmark::State& state) {
    const auto variant = zel::integrity::SumVariants()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(variant.name);
    std::vector<unsigned char> data(1 << 20, 0x5a);
    for (auto _ : state) {
        benchmark::DoNotOptimize(variant.sum(data.data(), data.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void Variants(benchmark::internal::Benchmark* bench) {
    for (std::size_t i = 0; i < zel::integrity::SumVariants().size(); ++i) {
        bench->Arg(static_cast<int64_t>(i));
    }
}

constexpr int64_t kSizes[] = {4 << 10, 1 << 20, 256 << 20};

void Sizes(benchmark::internal::Benchmark* bench) {
    for (const int64_t size : kSizes) {
        bench->Arg(size);
    }
}

BENCHMARK(BM_CheckSum)->Apply(Sizes);
BENCHMARK(BM_PlainRead)->Apply(Sizes);
BENCHMARK(BM_ByteSum)->Apply(Variants);

} // namespace

BENCHMARK_MAIN();
