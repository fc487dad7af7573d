// The baseline of a load: a getline loop that splits every line at ':' into views of the line.
//   baseline_getline FILE [REPEAT [keep]]
// Reads the file REPEAT times (default 1) and prints the seconds it took and the fields seen.
// With "keep", every line and its fields stay in memory until the file is read whole, as a
// loader that keeps what it read does; without it, one line buffer and one field list are
// reused, so that nothing is allocated once they have grown.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Split(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    for (;;) {
        const std::size_t colon = line.find(':');
        fields.push_back(line.substr(0, colon));
        if (colon == std::string_view::npos) {
            return;
        }
        line.remove_prefix(colon + 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: baseline_getline FILE [REPEAT [keep]]\n");
        return 2;
    }
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool keep = argc > 3 && std::string_view(argv[3]) == "keep";
    std::size_t fields = 0;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::vector<std::string_view> split;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) {
        std::FILE* in = std::fopen(argv[1], "r");
        if (!in) {
            std::perror(argv[1]);
            return 2;
        }
        // A deque: the kept lines never move, so the views into them stay valid.
        std::deque<std::string> lines;
        std::vector<std::vector<std::string_view>> kept;
        ssize_t got = 0;
        while ((got = ::getline(&buffer, &capacity, in)) > 0) {
            std::string_view line(buffer, static_cast<std::size_t>(got));
            if (line.back() == '\n') {
                line.remove_suffix(1);
            }
            if (keep) {
                line = lines.emplace_back(line);
            }
            Split(line, split);
            fields += split.size();
            if (keep) {
                kept.push_back(split);
            }
        }
        std::fclose(in);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::free(buffer);
    std::printf("%.6f %zu\n", elapsed.count(), fields);
    return 0;
}
