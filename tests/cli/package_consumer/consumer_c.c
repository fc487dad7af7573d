/* An outside C program: the levels of the example installation, a checksum, the library's
   version and the documentation products of the example medium, through the installed C
   headers and library. */
#include <stdio.h>
#include <string.h>

#include "zeltoc/checksum.h"
#include "zeltoc/docapi.h"
#include "zeltoc/levels.h"
#include "zeltoc/version.h"

int main(int argc, char** argv) {
    char file[4096];
    char label[1024];
    FILE* out;
    const char* ga;
    int count = 0;
    int i;
    if (argc != 3) {
        fprintf(stderr, "usage: consumer_c DIR EXAMPLES\n");
        return 2;
    }
    if (snprintf(file, sizeof file, "%s/install/linux64", argv[2]) >= (int)sizeof file) {
        return 2;
    }
    /* The GA level text is the library's until its next read: printed before the next one. */
    ga = ZELGetGALevel(file);
    printf("levels %s", ga ? ga : "(none)");
    printf(" %d %d\n", ZELGetSPKLevel(file), ZELGetHFXLevel(file));

    if (snprintf(file, sizeof file, "%s/abc", argv[1]) >= (int)sizeof file) {
        return 2;
    }
    out = fopen(file, "wb");
    if (!out || fputs("abc", out) < 0 || fclose(out) != 0) {
        return 1;
    }
    printf("checksum %u\n", (unsigned)ZELCalcCheckSum(file));
    printf("version %s\n", strcmp(ZELVersion(), ZELTOC_VERSION_STRING) == 0 ? "same" : "other");

    if (snprintf(file, sizeof file, "%s/media/TOC", argv[2]) >= (int)sizeof file) {
        return 2;
    }
    if (SetDocTocFile(file) != 0 || GetNbOfMediaPDO(&count) != 0) {
        return 1;
    }
    printf("documentation products %d\n", count);
    for (i = 1; i <= count; ++i) {
        if (GetiemeMediaPDOLabel(i, label) != 0) {
            return 1;
        }
        printf("  %s\n", label);
    }
    printf("out of range %d\n", GetiemeMediaPDOLabel(count + 1, label));
    Delete_MediaPDO();
    Delete_MediaDocToc();
    return 0;
}
