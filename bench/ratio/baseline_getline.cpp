// The baseline of a load: a std::getline loop that splits every line at ':' into strings.
//   baseline_getline FILE [REPEAT]
// Reads the file REPEAT times (default 1) and prints the seconds it took and the fields seen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: baseline_getline FILE [REPEAT]\n");
        return 2;
    }
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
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
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %zu\n", elapsed.count(), fields);
    return 0;
}
