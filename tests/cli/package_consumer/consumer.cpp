// An outside program: the checksum of a file it writes, a medium that cannot be loaded, a
// type name and the check's stop request, through the installed headers and library.
#include <cstdio>
#include <string>

#include "zeltoc/check_control.h"
#include "zeltoc/plan_reason.h"
#include "zeltoc/zeltoc.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string file = dir + "/abc";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fputs("abc", out) < 0 || std::fclose(out) != 0) {
        return 1;
    }
    std::printf("checksum %u\n", ZELCalcCheckSum(file.c_str()));

    ZELINSMediaToc media;
    ZELUnicodeString message;
    const std::string missing = dir + "/missing.toc";
    const int loaded = media.InitMedia(missing.c_str(), message);
    std::string text = message.ConvertToChar();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    std::printf("medium %d: %s\n", loaded, text.c_str());
    std::printf("%s\n", ZELINSTypeName[ZELINS_documentation]);
    std::printf("stop requested %d\n", ZELCheckStopRequested(nullptr));
    return 0;
}
