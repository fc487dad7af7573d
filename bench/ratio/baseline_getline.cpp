// The baseline of a load: a std::getline loop that splits every line at ':' into strings.
//   baseline_getline FILE [REPEAT [keep]]
// Reads the file REPEAT times (default 1) and prints the seconds it took and the fields seen.
// With "keep", every line and its fields stay in memory until the file is read whole, as a
// loader that keeps what it read does; without it, each line's strings are reused.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: baseline_getline FILE [REPEAT]\n");
        return 2;
    }
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool keep = argc > 3 && std::string(argv[3]) == "keep";
    std::size_t fields = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) {
        std::ifstream in(argv[1]);
        if (!in) {
            std::perror(argv[1]);
            return 2;
        }
        std::string line;
        std::vector<std::string> split;
        std::vector<std::string> lines;
        std::vector<std::vector<std::string>> kept;
        while (std::getline(in, line)) {
            split.clear();
            std::size_t from = 0;
            for (;;) {
                const std::size_t colon = line.find(':', from);
                split.emplace_back(line, from, colon == std::string::npos ? colon : colon - from);
                if (colon == std::string::npos) {
                    break;
                }
                from = colon + 1;
            }
            fields += split.size();
            if (keep) {
                lines.push_back(line);
                kept.push_back(std::move(split));
            }
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %zu\n", elapsed.count(), fields);
    return 0;
}
