// Makes the inputs of scripts/bench.sh under DIR:
//   bench_make_inputs DIR FILES BIGFILE_MIB
//   DIR/PRESENT, DIR/TOC   an inventory and a medium's TOC of 4096 entries of every kind a
//                          suite installs, with names, lists and labels of the lengths
//                          real ones have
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

// The units of a large suite's inventory, in the order an installation records them: 256
// frameworks, 40 documentation frameworks, products that each require four to eight
// frameworks and carry an if-requisite pair now and then, 360 documentation units, 6 service
// packs, 192 framework service packs (one or two for half of the frameworks) and 20 hot
// fixes: 4096 entries, every kind a load treats apart.
void WriteTocs(const fs::path& dir) {
    Random random;
    std::ofstream present(dir / "PRESENT");
    std::ofstream media(dir / "TOC");
    constexpr int kEntries = 4096;
    constexpr int kFrameworks = 256;
    constexpr int kDocFrameworks = 40;
    constexpr int kDocUnits = 360;
    constexpr int kServicePacks = 6;
    constexpr int kFrameworkPacks = 192;
    constexpr int kHotFixes = 20;
    constexpr int kProducts = kEntries - kFrameworks - kDocFrameworks - kDocUnits - kServicePacks -
                              kFrameworkPacks - kHotFixes;
    std::vector<std::string> frameworks;
    std::vector<std::string> docFrameworks;
    std::vector<std::string> products;
    int written = 0;
    const auto entry = [&](const char* type, const char* pkg, const std::string& name,
                           const std::string& prereqs, const std::string& ifreqs, int spk,
                           const std::string& label) {
        const std::string size = std::to_string(100000 + random.Below(50000000));
        const std::string line =
            std::string(type) + ":" + pkg + ":" + name + "::" + prereqs + ":" + ifreqs + ":" +
            size + ":20240115093000:linux64:GA5:" + std::to_string(spk) + ":" + label + ":";
        present << line << '\n';
        media << "1:" << written + 3 << ":" << random.Below(20000000) << ":" << line << '\n';
        ++written;
    };
    const auto number = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d", i);
        return std::string(text);
    };
    // Four to eight distinct names of the first pool of names.
    const auto pick = [&](const std::vector<std::string>& names, int pool) {
        std::vector<std::size_t> picked;
        const int count = std::min(pool, 4 + random.Below(5));
        while (static_cast<int>(picked.size()) < count) {
            const auto p = static_cast<std::size_t>(random.Below(pool));
            if (std::find(picked.begin(), picked.end(), p) == picked.end()) {
                picked.push_back(p);
            }
        }
        std::string list;
        for (const std::size_t p : picked) {
            list += names[p] + " ";
        }
        return list;
    };
    const auto label = [&](const char* what, int i) {
        return Word(random) + " " + Word(random) + " " + what + " " + number(i);
    };

    for (int i = 0; i < kFrameworks; ++i) {
        const std::string name = "FW" + Word(random) + number(i);
        entry("code", "FWK", name, pick(frameworks, i), "", 0, label("framework", i));
        frameworks.push_back(name);
    }
    for (int i = 0; i < kDocFrameworks; ++i) {
        const std::string name = "DOCFW" + Word(random) + number(i);
        entry("documentation", "FWK", name, "", "", 0, label("documentation framework", i));
        docFrameworks.push_back(name);
    }
    for (int i = 0; i < kProducts; ++i) {
        const std::string name = Word(random) + Word(random) + number(i) + ".prd";
        std::string ifreqs;
        // A pair of earlier products: when the first is installed, the second is required.
        if (i > 0 && random.Below(4) == 0) {
            const auto product = [&] {
                return products[static_cast<std::size_t>(random.Below(i))];
            };
            ifreqs = product() + "/" + product() + " ";
        }
        entry("code", "PRD", name, pick(frameworks, kFrameworks), ifreqs, 0,
              label("Design product", i));
        products.push_back(name);
    }
    for (int i = 0; i < kDocUnits; ++i) {
        entry("documentation", "PRD", "DOC" + Word(random) + number(i),
              pick(docFrameworks, kDocFrameworks), "", 0, label("documentation", i));
    }
    for (int level = 1; level <= kServicePacks; ++level) {
        entry("code", "SPK", "ZelSuite." + std::to_string(level), "", "", level,
              "Service pack " + std::to_string(level));
    }
    // Level 1 of every second framework, level 2 of every fourth: 128 + 64, each requiring its
    // framework.
    int packs = 0;
    for (int level = 1; level <= 2; ++level) {
        for (int i = 0; i < kFrameworks && packs < kFrameworkPacks; i += level * 2) {
            const std::string& framework = frameworks[static_cast<std::size_t>(i)];
            entry("code", "FSP", framework + "." + std::to_string(level), framework + " ", "",
                  level, "Service pack " + std::to_string(level) + " of " + framework);
            ++packs;
        }
    }
    for (int i = 1; i <= kHotFixes; ++i) {
        entry("code", "HFX", "ZelSuite." + std::to_string(kServicePacks) + "." + std::to_string(i),
              "", "", kServicePacks, "Hot fix " + std::to_string(i));
    }
    if (!present || !media || written != kEntries) {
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
