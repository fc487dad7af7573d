// Whether a documentation unit is installed with every prerequisite the medium gives it.
// An inventory query that asks the medium, so it lives with the medium: the inventory
// knows nothing of media.

#include "zeltoc/inst_toc.h"
#include "zeltoc/limits.h"
#include "zeltoc/media_toc.h"

int ZELINSInstToc::IsInstalledLookDocLp(const char* name, ZELINSMediaToc* media) const {
    if (!name || !media || IsInstalled(name, ZELINS_documentation) != 0) {
        return -1;
    }
    const int nbPrereq = media->GetNbPrereqOf(name);
    if (nbPrereq == -1) {
        return -1;
    }
    for (int i = 0; i < nbPrereq; ++i) {
        char prereq[zel::kNameField] = {};
        if (media->GetIiemePrereqOf(name, i, prereq) != 0 ||
            IsInstalled(prereq, ZELINS_documentation) != 0) {
            return -1;
        }
    }
    return 0;
}
