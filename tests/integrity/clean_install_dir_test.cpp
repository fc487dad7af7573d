// The installation directory as the check and the file listing take it.
#include <string>

#include <gtest/gtest.h>

#include "integrity/element_core.h"

namespace {

TEST(CleanInstallDir, BlanksSeparatorsAndNetworkPaths) {
    struct Case {
        const char* dir;
        const char* clean;
    };
    const Case cases[] = {
        {"/opt/zel", "/opt/zel"},
        {"rel/dir/", "rel/dir"},
        {".", "."},
        {"./", "."},
        // Blanks go from the ends only (before the trailing separator goes), and nothing else
        // does: a blank before a final separator ends a name.
        {"  /opt/zel  ", "/opt/zel"},
        {" /opt/my dir / ", "/opt/my dir "},
        {"\t/opt/zel", "\t/opt/zel"},
        // Runs of separators of either kind become one native separator.
        {"/opt//zel///", "/opt/zel"},
        {"\\opt\\zel\\", "/opt/zel"},
        {"/opt\\/zel\\\\", "/opt/zel"},
        // A leading pair names a network path and stays a pair.
        {"//server/share/dir", "//server/share/dir"},
        {"\\\\server\\share\\", "//server/share"},
        {"///server//share/", "//server/share"},
        {"  //server  ", "//server"},
        // The root (and nothing) leave no text: the paths below it are joined with "/".
        {"/", ""},
        {"//", ""},
        {"\\", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zel::integrity::CleanInstallDir(c.dir), c.clean) << '"' << c.dir << '"';
    }
}

} // namespace
