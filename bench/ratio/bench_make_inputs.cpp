// Makes the inputs of scripts/bench.sh under DIR:
//   bench_make_inputs DIR FILES BIGFILE_MIB
//   DIR/PRESENT, DIR/TOC   an inventory and a medium's TOC of 4096 entries, with names,
//                          lists and labels of the lengths real ones have
//   DIR/inst/linux64       an installation of FILES files of 4 KiB in 50 units, with
//                          PRESENT, PCFG.list and a control file with checksums per unit
//   DIR/files.list         every file a check of it reads, one path a line
//   DIR/sums.list          the installed files alone (what a checksum run is given)
//                          Both lists are relative to DIR/inst/linux64, and short, so that
//                          50,000 of them fit on one command line.
//   DIR/big                a file of BIGFILE_MIB MiB
// Contents are pseudo-random and the same on every run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// xorshift64*: fast, and enough to keep the bytes from compressing or repeating.
struct Random {
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    std::uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dull;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

const char* const kWords[] = {"Part",     "Assembly", "Drafting", "Surface", "Kinematics",
                              "Analysis", "Sheet",    "Metal",    "Mold",    "Tooling",
                              "Weld",     "Harness",  "Piping",   "Render",  "Review"};

std::string Word(Random& random) {
    return kWords[random.Below(static_cast<int>(std::size(kWords)))];
}

void Fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

// 256 frameworks, then products that each require four to eight of them and carry an
// if-requisite pair now and then: the shape of a large suite.
void WriteTocs(const fs::path& dir) {
    Random random;
    std::ofstream present(dir / "PRESENT");
    std::ofstream media(dir / "TOC");
    constexpr int kEntries = 4096;
    constexpr int kFrameworks = 256;
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        const bool framework = i < kFrameworks;
        std::string name = framework ? "FW" + Word(random) + number
                                     : Word(random) + Word(random) + number + ".prd";
        // Four to eight distinct earlier frameworks.
        std::vector<std::size_t> picked;
        const int pool = framework ? i : kFrameworks;
        const int count = std::min(pool, 4 + random.Below(5));
        while (static_cast<int>(picked.size()) < count) {
            const auto p = static_cast<std::size_t>(random.Below(pool));
            if (std::find(picked.begin(), picked.end(), p) == picked.end()) {
                picked.push_back(p);
            }
        }
        std::string prereqs;
        for (const std::size_t p : picked) {
            prereqs += names[p] + " ";
        }
        std::string ifreqs;
        // A pair of earlier products: when the first is installed, the second is required.
        if (!framework && i > kFrameworks && random.Below(4) == 0) {
            const auto product = [&] {
                return names[static_cast<std::size_t>(kFrameworks + random.Below(i - kFrameworks))];
            };
            ifreqs = product() + "/" + product() + " ";
        }
        const std::string label = Word(random) + " " + Word(random) + " " +
                                  (framework ? "framework" : "Design product") + " " + number;
        const std::string size = std::to_string(100000 + random.Below(50000000));
        const std::string line = std::string("code:") + (framework ? "FWK" : "PRD") + ":" + name +
                                 "::" + prereqs + ":" + ifreqs + ":" + size +
                                 ":20240115093000:linux64:GA5:0:" + label + ":";
        present << line << '\n';
        media << "1:" << i + 3 << ":" << random.Below(20000000) << ":" << line << '\n';
        names.push_back(std::move(name));
    }
    if (!present || !media) {
        Fail("TOC");
    }
}

// 10 frameworks, 40 products that require them all; each unit lists files/50 files.
void WriteInstallation(const fs::path& dir, int files) {
    Random random;
    const fs::path inst = dir / "inst" / "linux64";
    fs::create_directories(inst / "control");
    std::ofstream present(inst / "control" / "PRESENT");
    std::ofstream pcfg(inst / "control" / "PCFG.list");
    std::ofstream list(dir / "files.list");
    std::ofstream sums(dir / "sums.list");
    list << "control/PRESENT\ncontrol/PCFG.list\n";
    constexpr int kUnits = 50;
    constexpr int kFrameworks = 10;
    std::string frameworks;
    for (int u = 0; u < kFrameworks; ++u) {
        frameworks += "FW" + std::to_string(u) + " ";
    }
    std::vector<char> bytes(4096);
    int made = 0;
    for (int u = 0; u < kUnits; ++u) {
        const bool framework = u < kFrameworks;
        const std::string name =
            framework ? "FW" + std::to_string(u) : "Prod" + std::to_string(u) + ".prd";
        present << "code:" << (framework ? "FWK" : "PRD") << ":" << name
                << "::" << (framework ? "" : frameworks)
                << "::4194304:20240115093000:linux64:GA5:0:" << name << " of the benchmark:\n";
        if (!framework) {
            pcfg << name << '\n';
        }
        const std::string bin = "c/" + std::to_string(u);
        fs::create_directories(inst / bin);
        std::ofstream control(inst / "control" / name);
        list << "control/" << name << '\n';
        control << ".\\linux64\\control\\" << name << '\n';
        const int count = files / kUnits + (u < files % kUnits ? 1 : 0);
        for (int f = 0; f < count; ++f, ++made) {
            std::uint32_t sum = 0;
            for (char& b : bytes) {
                b = static_cast<char>(random.Next() >> 56);
                sum += static_cast<unsigned char>(b);
            }
            const std::string leaf = std::to_string(f);
            const std::string path = bin + "/" + leaf;
            std::ofstream(inst / path, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            control << ".\\linux64\\c\\" << u << "\\" << leaf << ' ' << sum << '\n';
            list << path << '\n';
            sums << path << '\n';
        }
        if (!control) {
            Fail(name);
        }
    }
    if (!present || !pcfg || !list || !sums) {
        Fail("installation");
    }
}

void WriteBig(const fs::path& dir, int mebibytes) {
    Random random;
    std::FILE* out = std::fopen((dir / "big").c_str(), "wb");
    if (!out) {
        Fail("big");
    }
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    for (int m = 0; m < mebibytes; ++m) {
        for (std::uint64_t& word : block) {
            word = random.Next();
        }
        if (std::fwrite(block.data(), sizeof block[0], block.size(), out) != block.size()) {
            Fail("big");
        }
    }
    if (std::fclose(out) != 0) {
        Fail("big");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_make_inputs DIR FILES BIGFILE_MIB\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    WriteTocs(dir);
    WriteInstallation(dir, std::atoi(argv[2]));
    WriteBig(dir, std::atoi(argv[3]));
    return 0;
}
