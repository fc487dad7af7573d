// A load of an inventory or a medium's TOC through the library, in process:
//   bench_load --present|--media FILE [REPEAT]
// Loads the file REPEAT times (default 1) and prints the seconds it took and the entries.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zeltoc/zeltoc.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_load --present|--media FILE [REPEAT]\n");
        return 2;
    }
    const bool media = std::string(argv[1]) == "--media";
    const int repeat = argc > 3 ? std::atoi(argv[3]) : 1;
    int entries = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) {
        ZELUnicodeString message;
        int result = 0;
        if (media) {
            ZELINSMediaToc toc;
            result = toc.InitMedia(argv[2], message);
            entries = toc.GetNbToc();
        } else {
            ZELINSInstToc toc;
            result = toc.InitInst(argv[2], message);
            entries = toc.GetNbToc();
        }
        if (result != 1) {
            std::fprintf(stderr, "%s: %s\n", argv[2], message.ConvertToChar());
            return 1;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %d\n", elapsed.count(), entries);
    return 0;
}
