// A plain main for a harness, for builds without libFuzzer: every file named on the command
// line, and every file under every directory named, is handed to the harness once, in
// sorted order. A broken property aborts as it does under the fuzzer; a run that ends
// says how many inputs it replayed. The test suite replays the seed corpora so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& item : std::filesystem::recursive_directory_iterator(argv[i])) {
                if (item.is_regular_file()) {
                    files.push_back(item.path().string());
                }
            }
        } else if (std::filesystem::is_regular_file(argv[i], error)) {
            files.emplace_back(argv[i]);
        } else {
            std::fprintf(stderr, "%s: no such file or directory\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        // A corpus that lost its files would pass without testing anything.
        std::fprintf(stderr, "no input to replay\n");
        return 2;
    }
    for (const std::string& file : files) {
        const std::string bytes = zelfuzz::ReadFile(file);
        // The harness sees a buffer of exactly the input's size, as under the fuzzer.
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
