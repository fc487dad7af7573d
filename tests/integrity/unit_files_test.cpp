// The files of a unit (ZELListUnitFiles) and the owners of files (ZELOwnerIndex), from the
// control files as the check reads them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "zeltoc/unit_files.h"

namespace {

using integtest::Installation;
using integtest::LoadPresent;
using integtest::Unit;

// The macro is a string literal that the compiler joins to the text after it, so the ".." parts
// stay in the value. Expected paths are built from this same string and match character for
// character. The last directory, linux64, is also the root name in the listed lines.
const std::string kExample = ZEL_FIXTURES_DIR "/../../examples/install/linux64";

// An empty sum stands for a listed line that carries no checksum, as with the control files' own
// lines. The braces fill the members by position, so their order has to follow the declaration of
// ZELListedFile.
ZELListedFile Listed(std::string listed, std::optional<std::string> sum, std::string path,
                     ZELListedFileState state) {
    return {std::move(listed), std::move(sum), std::move(path), state};
}

// Asking for the base or for its service pack must give one identical result: the pack's control
// file first, then the base's. Both units own libGEOM.so, as the owner test below shows, yet the
// merged list holds it once, among the pack's entries.
TEST(UnitFiles, AServicePackIsMergedIntoItsBaseAsTheCheckMergesIt) {
    integtest::Loaded loaded = LoadPresent(kExample + "/control/PRESENT");
    ASSERT_EQ(loaded.result, 1);
    // The directory is passed with a trailing slash, while the expected paths have a single
    // separator after it, so the slash must not be doubled.
    const std::string dir = kExample + "/";
    for (const char* unit : {"GEOM", "GEOM.1"}) {
        SCOPED_TRACE(unit);
        const ZELUnitFiles files = ZELListUnitFiles(*loaded.toc, dir.c_str(), unit).value();
        EXPECT_TRUE(files.installed);
        EXPECT_EQ(files.status, 1);
        EXPECT_EQ(files.controlFiles, (std::vector<std::string>{kExample + "/control/GEOM.1",
                                                                kExample + "/control/GEOM"}));
        // The French catalogue is listed but absent from disk. That only marks its entry as
        // missing: the status stays 1 and no finding is raised.
        const std::vector<ZELListedFile> expected = {
            Listed(".\\linux64\\control\\GEOM.1", std::nullopt, kExample + "/control/GEOM.1",
                   ZELLISTED_PRESENT),
            Listed(".\\linux64\\code\\bin\\libGEOM.so", "3104", kExample + "/code/bin/libGEOM.so",
                   ZELLISTED_PRESENT),
            Listed(".\\linux64\\control\\GEOM", std::nullopt, kExample + "/control/GEOM",
                   ZELLISTED_PRESENT),
            Listed(".\\linux64\\code\\bin\\libGEOMCurves.so", "2711",
                   kExample + "/code/bin/libGEOMCurves.so", ZELLISTED_PRESENT),
            Listed(".\\linux64\\resources\\msgcatalog\\German\\GEOM.CATNls", "2059",
                   kExample + "/resources/msgcatalog/German/GEOM.CATNls", ZELLISTED_PRESENT),
            Listed(".\\linux64\\resources\\msgcatalog\\French\\GEOM.CATNls", std::nullopt,
                   kExample + "/resources/msgcatalog/French/GEOM.CATNls", ZELLISTED_MISSING),
        };
        EXPECT_EQ(files.files, expected);
        EXPECT_TRUE(files.findings.empty());
    }
}

TEST(UnitFiles, PathsThatLeaveTheBaseAndControlFilesThatCannotBeRead) {
    Installation inst;
    // "None" is declared here but gets no control file below, which gives the "file not found"
    // case. "Empty" gets a file without lines.
    inst.Present({Unit("code", "FWK", "A"), Unit("code", "FWK", "Empty"),
                  Unit("code", "FWK", "High"), Unit("code", "FWK", "None")});
    // The unit's own line maps .\inst to the installation directory, so "." is its parent. The
    // second line climbs one level above that parent and is outside; .\instx\n stays below it and
    // is merely missing. The last line shows that forward slashes are accepted too.
    inst.Control("A", {".\\inst\\control\\A", ".\\inst\\..\\..\\etc\\passwd 1", ".\\instx\\n",
                       ".\\inst\\link\\f", "./inst/here 7"});
    inst.Control("Empty", {});
    // Fourteen directory names precede control\High, so this line would put "." fourteen levels
    // above the installation directory, and the unit is refused with a finding.
    inst.Control("High", {".\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\control\\High"});
    inst.File("here", "x");
    // By its text .\inst\link\f stays inside the installation; only following this link shows that
    // it leads to /etc. The link must exist before the unit is listed.
    std::filesystem::create_symlink("/etc", inst.Path("link"));
    ZELINSInstToc& toc = inst.Load();

    const ZELUnitFiles a = ZELListUnitFiles(toc, inst.dir().c_str(), "A").value();
    ASSERT_EQ(a.status, 1);
    std::vector<ZELListedFileState> states;
    for (const ZELListedFile& file : a.files) {
        states.push_back(file.state);
    }
    // The states follow the order of the control file's lines, so each position here answers to
    // one line above.
    EXPECT_EQ(states, (std::vector<ZELListedFileState>{ZELLISTED_PRESENT, ZELLISTED_OUTSIDE,
                                                       ZELLISTED_MISSING, ZELLISTED_OUTSIDE,
                                                       ZELLISTED_PRESENT}));
    // The path keeps its ".." parts: the root is replaced by the directory and the separators are
    // turned, but nothing is collapsed.
    EXPECT_EQ(a.files[1].path, inst.dir() + "/../../etc/passwd");
    // The listed text keeps the slashes as written, and the number after the space is split off as
    // the checksum.
    EXPECT_EQ(a.files[4].listed, "./inst/here");
    EXPECT_EQ(a.files[4].checkSum, "7");

    struct Case {
        const char* unit;
        bool installed;
        std::string message;
    };
    // The last case differs from unit "A" only in letter case and must count as not installed,
    // which is a valid result without findings, not an error.
    const Case cases[] = {
        {"Empty", true, inst.ControlPath("Empty") + ": unable to read this file"},
        {"None", true,
         inst.ControlPath("None") + ": file not found, possible trouble in case of removal"},
        {"High", true,
         inst.ControlPath("High") + ": its own line places the root above the installation path"},
        {"a", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const ZELUnitFiles files = ZELListUnitFiles(toc, inst.dir().c_str(), c.unit).value();
        EXPECT_EQ(files.installed, c.installed);
        EXPECT_EQ(files.status, 0);
        EXPECT_TRUE(files.files.empty());
        // This has to stop the test on a mismatch, because findings[0] is read next.
        ASSERT_EQ(files.findings.size(), c.installed ? 1u : 0u);
        if (c.installed) {
            EXPECT_EQ(files.findings[0].message, c.message);
            EXPECT_EQ(files.findings[0].unit, c.unit);
        }
    }
    // A null argument is the caller's mistake, not a unit that is not installed.
    const ZELResult<ZELUnitFiles> noUnit = ZELListUnitFiles(toc, inst.dir().c_str(), nullptr);
    ASSERT_FALSE(noUnit.ok());
    EXPECT_EQ(noUnit.error(),
              (ZELError{ZELErrorCode::InvalidArgument, "ZELListUnitFiles: no unit name", ""}));
    const ZELResult<ZELOwnerIndex> noIndex = ZELOwnerIndex::Make(toc, nullptr);
    ASSERT_FALSE(noIndex.ok());
    EXPECT_EQ(noIndex.error(), (ZELError{ZELErrorCode::InvalidArgument,
                                         "ZELOwnerIndex::Make: no installation directory", ""}));
    const ZELResult<ZELUnitFiles> noDir = ZELListUnitFiles(toc, nullptr, "A");
    ASSERT_FALSE(noDir.ok());
    EXPECT_EQ(noDir.error(), (ZELError{ZELErrorCode::InvalidArgument,
                                       "ZELListUnitFiles: no installation directory", ""}));
}

// Order and repeats are kept, so comparing the result also checks the order in which owners are
// returned.
std::vector<std::string> UnitsOf(const std::vector<ZELFileOwner>& owners) {
    std::vector<std::string> units;
    for (const ZELFileOwner& owner : owners) {
        units.push_back(owner.unit);
    }
    return units;
}

TEST(OwnerIndex, ReadsEachControlFileOnceForAnyNumberOfPaths) {
    // The directory name must be linux64, since the copied control files list their files under
    // that root.
    integtest::Installation inst("linux64");
    std::filesystem::copy(kExample, inst.dir(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    ZELINSInstToc& toc = inst.Load();
    // The doubled slash must not reach the resulting paths, as the last check of this test
    // confirms. The temporary string ends with this statement, so the pointer is valid only during
    // the call.
    const ZELResult<ZELOwnerIndex> made = ZELOwnerIndex::Make(toc, (inst.dir() + "//").c_str());
    ASSERT_TRUE(made.ok()) << made.error().message;
    const ZELOwnerIndex& index = *made;
    // Every entry has its control file.
    EXPECT_EQ(index.controlFilesRead(), toc.GetNbToc());
    EXPECT_TRUE(index.findings().empty());
    // The lookups read nothing more.
    std::filesystem::remove_all(inst.Path("control"));

    struct Case {
        std::string path;
        bool listed;
        std::vector<std::string> units;
    };
    const std::vector<std::string> geom = {"GEOM", "GEOM.1"};
    const Case cases[] = {
        {inst.Path("code/bin/libGEOM.so"), false, geom},
        {inst.Path("code/../code/bin/./libGEOM.so"), false, geom},
        {inst.Path("code/bin/libVISU.so"), false, {"VISU", "VISU.1"}},
        {inst.Path("doc/DocCommon/style.css"), false, {"DocCommon"}},
        {inst.Path("resources/msgcatalog/French/GEOM.CATNls"), false, {"GEOM"}},
        {inst.Path("code/bin/libGEOM.s"), false, {}},
        {inst.Path("code/bin"), false, {}},
        {".\\linux64\\code\\bin\\libGEOM.so", true, geom},
        {"./linux64/code/bin/libGEOM.so", true, geom},
        {"\\linux64\\code\\bin\\libGEOM.so", true, geom},
        {"linux64/code/bin/libGEOM.so", true, geom},
        {".\\linux64\\code\\bin\\libgeom.so", true, {}},
        {".\\linux64\\control\\SUITE.1.3", true, {"SUITE.1.3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ZELResult<std::vector<ZELFileOwner>> owners =
            c.listed ? index.OwnersOfListed(c.path.c_str()) : index.OwnersOfPath(c.path.c_str());
        ASSERT_TRUE(owners.ok()) << owners.error().message;
        EXPECT_EQ(UnitsOf(*owners), c.units);
    }
    const std::vector<ZELFileOwner> owners =
        index.OwnersOfPath(inst.Path("code/bin/libGEOM.so").c_str()).value();
    ASSERT_EQ(owners.size(), 2u);
    // A null path is the caller's mistake, not a file that nobody owns.
    EXPECT_EQ(
        index.OwnersOfPath(nullptr).error(),
        (ZELError{ZELErrorCode::InvalidArgument, "ZELOwnerIndex::OwnersOfPath: no path", ""}));
    EXPECT_EQ(
        index.OwnersOfListed(nullptr).error(),
        (ZELError{ZELErrorCode::InvalidArgument, "ZELOwnerIndex::OwnersOfListed: no path", ""}));
    EXPECT_EQ(owners[1], (ZELFileOwner{"GEOM.1", ZELINS_code, ".\\linux64\\code\\bin\\libGEOM.so",
                                       inst.Path("code/bin/libGEOM.so")}));
}

TEST(OwnerIndex, ALinkedDirectoryIsFoundThroughItsTarget) {
    Installation inst;
    inst.Present({Unit("code", "FWK", "A")});
    inst.Control("A", {".\\inst\\control\\A", ".\\inst\\real\\f.so 1"});
    inst.File("real/f.so", "x");
    // The target is relative, so it resolves against the directory that holds the link.
    std::filesystem::create_symlink("real", inst.Path("alias"));
    ZELINSInstToc& toc = inst.Load();
    const ZELOwnerIndex index = ZELOwnerIndex::Make(toc, inst.dir().c_str()).value();
    // No control file mentions alias; the owner is found because alias/f.so and real/f.so are the
    // same file.
    EXPECT_EQ(UnitsOf(index.OwnersOfPath(inst.Path("alias/f.so").c_str()).value()),
              std::vector<std::string>{"A"});
    EXPECT_EQ(UnitsOf(index.OwnersOfPath(inst.Path("real/f.so").c_str()).value()),
              std::vector<std::string>{"A"});
}

} // namespace
