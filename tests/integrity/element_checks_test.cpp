/*
 * The building blocks of the integrity check are called here one at a time, first two functions
 * that work on text alone, then the methods of a loaded table of contents. The fixture presents a
 * fixed set of units and loads it, and each test writes the control files or data files it needs
 * before making its calls. Results come back through a return value, a message and a status, and
 * these are compared separately because the return value alone does not tell a failure. The tests
 * set status to 1 before a call, so a 0 afterwards shows that the call reported a problem.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "integrity/control_file.h"
#include "zeltoc/inst_toc.h"

namespace {

using integtest::Installation;
using integtest::Lines;
using integtest::ScopedEnv;
using integtest::Unit;

// The depth counts the directories between the leading dot and "control" in the line that names
// the entry's own control file: ".\os\control\UNIT" gives 1, ".\a\b\control\UNIT" gives 2. When a
// text holds two such lines, of depth 2 and then 0, the answer is 2. Either separator is accepted.
// A 0 stands both for an own line directly under the root and for no own line at all, so callers
// cannot tell these apart.
TEST(ControlText, OwnLineDepth) {
    struct Case {
        std::string text;
        const char* entry;
        int depth;
    };
    const std::vector<Case> cases = {
        {Lines({".\\os\\control\\UNIT"}), "UNIT", 1},
        {Lines({".\\bin\\a.dll 12", "", ".\\a\\b\\control\\UNIT", ".\\control\\UNIT"}), "UNIT", 2},
        {Lines({"./a/b/control/UNIT"}), "UNIT", 2},
        {Lines({".\\control\\UNIT"}), "UNIT", 0},
        // The only own line carries a checksum: it does not end with the entry name.
        {Lines({".\\os\\control\\UNIT 12"}), "UNIT", 0},
        // Exact, case-sensitive, and a whole last component.
        {Lines({".\\os\\control\\unit"}), "UNIT", 0},
        {Lines({".\\os\\control\\UNIT"}), "NIT", 0},
        {Lines({".\\os\\control\\UNIT2"}), "UNIT", 0},
        {Lines({".\\os\\bin\\UNIT"}), "UNIT", 0},
        {"", "UNIT", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zel::integrity::OwnLineDepth(c.text, c.entry), c.depth) << c.text;
    }
}

// As many trailing components are cut off as the depth says: "/r/inst/os" becomes "/r/inst" at 1
// and "/r" at 2. A final slash is dropped first and does not count as a component, and a negative
// depth cuts nothing, just like 0.
TEST(ControlText, BaseDirectory) {
    struct Case {
        const char* installDir;
        int depth;
        const char* base;
    };
    const std::vector<Case> cases = {
        // The example: D:\inst\os with the own line .\os\control\UNIT (depth 1).
        {"D:\\inst\\os", 1, "D:\\inst"},
        {"/r/inst/os", 1, "/r/inst"},
        {"/r/inst/os", 0, "/r/inst/os"},
        {"/r/inst/os/", 0, "/r/inst/os"},
        {"/r/inst/os/", 1, "/r/inst"},
        {"/r/inst/os", 2, "/r"},
        // Climbing to the root or past it leaves the root: an empty base directory.
        {"/r/inst/os", 3, ""},
        {"/r/inst/os", 9, ""},
        {"/r/inst/os", -1, "/r/inst/os"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zel::integrity::BaseDirectory(c.installDir, c.depth), c.base)
            << c.installDir << " depth " << c.depth;
    }
}

// The units are chosen for the service-pack tests: X is present together with X.1 and X.2, while
// Y.1 and Y.2 are present without Y. Adding a unit Y here would change what the merge and the
// maximum-level tests expect.
class ElementChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        inst.Present({Unit("code", "FWK", "X"), Unit("code", "FSP", "X.1", "X", "", 1),
                      Unit("code", "FSP", "X.2", "X", "", 2), Unit("documentation", "PRD", "DOCP"),
                      Unit("code", "PRD", "Y.1"), Unit("code", "PRD", "Y.2"),
                      Unit("code", "SPK", "SP2", "", "X/X.1 X/X.2", 2)});
        toc = &inst.Load();
    }

    // CheckCheckSum on a file; answers its result, the message and the status.
    struct Verdict {
        // 0 means that the checksum was examined, whether it matched or not, and 1 that no
        // verification took place. A mismatch is therefore seen in message and status, not here.
        int result;
        std::string message;
        int status;
    };
    // The defaults are the one combination in which a checksum is really compared: level 2, a
    // recorded checksum and no loaded skip list. Each case then changes only what it is about.
    Verdict CheckSum(const std::string& path, const char* sumText, int level = 2,
                     ZELINSType type = ZELINS_code, int docRecords = 0, int skipLoaded = 0,
                     const char* skipList = ":", int hasCheckSum = 1) {
        ZELUnicodeString message;
        int status = 1;
        const int result =
            toc->CheckCheckSum(hasCheckSum, sumText, level, skipLoaded, path.c_str(),
                               ZELUnicodeString(skipList), type, message, docRecords, status);
        return {result, message.ConvertToChar(), status};
    }

    Installation inst;
    ZELINSInstToc* toc = nullptr;
};

TEST_F(ElementChecks, CheckCheckSum) {
    // The bytes of "abc" add up to 97 + 98 + 99 = 294, the checksum that the matching case passes
    // as text.
    const std::string file = inst.File("bin/a.dll", "abc");
    const std::string one = inst.File("bin/one.dat", std::string(1, '\x01'));
    // No file is written under this name, so opening it must fail.
    const std::string gone = one + ".gone";
    const std::string mismatch = file + ": CheckSum mismatch. Bad or modified file";
    struct Case {
        const char* what;
        Verdict got;
        Verdict want;
    };
    // The calls are made while this table is built, so the files must exist before it; the loop
    // below only compares. A skip entry has to equal the file's last component between two colons:
    // ":x:a.dll:" exempts a.dll, ":xa.dll:a.dl:" does not.
    const std::vector<Case> cases = {
        {"match", CheckSum(file, "294"), {0, "", 1}},
        {"mismatch", CheckSum(file, "295"), {0, mismatch, 0}},
        {"compared as text", CheckSum(file, "294x"), {0, mismatch, 0}},
        {"no checksum", CheckSum(file, "295", 2, ZELINS_code, 0, 0, ":", 0), {1, "", 1}},
        {"checksum 0 is never verified", CheckSum(file, "0"), {1, "", 1}},
        {"level 1 verifies none", CheckSum(file, "295", 1), {1, "", 1}},
        {"level 3 verifies none", CheckSum(file, "295", 3), {1, "", 1}},
        {"skip list", CheckSum(file, "295", 2, ZELINS_code, 0, 1, ":x:a.dll:"), {1, "", 1}},
        {"skip list not loaded",
         CheckSum(file, "295", 2, ZELINS_code, 0, 0, ":a.dll:"),
         {0, mismatch, 0}},
        {"only whole skip entries",
         CheckSum(file, "295", 2, ZELINS_code, 0, 1, ":xa.dll:a.dl:"),
         {0, mismatch, 0}},
        // 1 is what stands for an unreadable file: such a file keeps that key and status,
        // told by its true cause.
        {"a sum of 1 reads as unreadable",
         CheckSum(one, "1"),
         {0, one + ": its byte sum is 1, which a control file cannot record", 0}},
        {"a sum of 1 never matches",
         CheckSum(one, "5"),
         {0, one + ": its byte sum is 1, which a control file cannot record", 0}},
        {"a file that cannot be read",
         CheckSum(gone, "5"),
         {0, gone + ": unable to open this file in reading mode", 0}},
        {"raw record for documentation",
         CheckSum(file, "295", 2, ZELINS_documentation, 1),
         {0, "CheckSumMisMatch|" + file + "\n", 0}},
        {"documentation without docRecords",
         CheckSum(file, "295", 2, ZELINS_documentation, 0),
         {0, mismatch, 0}},
        {"code with docRecords", CheckSum(file, "295", 2, ZELINS_code, 1), {0, mismatch, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.result, c.want.result) << c.what;
        EXPECT_EQ(c.got.message, c.want.message) << c.what;
        EXPECT_EQ(c.got.status, c.want.status) << c.what;
    }
}

TEST_F(ElementChecks, MessagesComeFromTheCatalogWhenItHasThem) {
    integtest::ScratchDir catalogDir;
    catalogDir.Write("ZELWFToc.msg", "CheckIntegrity.CheckSumMisMatch = \"changed: /p1\"\n");
    const ScopedEnv env("ZELMsgCatalogPath", catalogDir.path());
    const std::string file = inst.File("bin/a.dll", "abc");
    // The file sums to 294, so the recorded 1 is an ordinary mismatch and takes the catalog's
    // text, with "/p1" replaced by the path.
    EXPECT_EQ(CheckSum(file, "1").message, "changed: " + file);
}

// An absent file is reported unless something explains its absence: a language directory under
// msgcatalog whose flag is 0, one of the known Stroke fonts while the fonts flag is 0, or a skip
// entry that marks it as deleted. That entry needs the "d*" prefix: "d*old.dll" silences old.dll,
// plain "old.dll" does not.
TEST_F(ElementChecks, CheckNLSOrFontsOrDeleted) {
    struct Case {
        const char* path;
        std::vector<int> flags; // French ... Korean, fonts
        const char* skipList;
        bool reported;
    };
    // A flag of 0 excuses a missing file of that kind and 1 makes it a finding. Cases with a
    // single flag turned, such as index 1 for German, prove that the right flag is consulted, as
    // the other seven have the opposite value.
    const std::vector<int> none(8, 0);
    const std::vector<int> all(8, 1);
    const std::vector<Case> cases = {
        {"/i/msgcatalog/German/a.CATNls", none, ":", false},
        {"/i/msgcatalog/German/a.CATNls", all, ":", true},
        {"/i/msgcatalog/German/a.CATNls", {1, 0, 1, 1, 1, 1, 1, 1}, ":", false},
        {"/i/msgcatalog/German/a.CATNls", {0, 1, 0, 0, 0, 0, 0, 0}, ":", true},
        {"/i/msgcatalog/Simplified_Chinese/a", {1, 1, 1, 1, 1, 0, 1, 1}, ":", false},
        {"/i/msgcatalog/Korean/a", {1, 1, 1, 1, 1, 1, 0, 1}, ":", false},
        // Case-sensitive, and the catalog directory must be named.
        {"/i/msgcatalog/german/a", none, ":", true},
        {"/i/catalog/German/a", none, ":", true},
        {"/i/fonts/Stroke/KANJ.font", none, ":", false},
        {"/i/fonts/Stroke/TRCH.font", {1, 1, 1, 1, 1, 1, 1, 0}, ":", false},
        {"/i/fonts/Stroke/KANJ.font", all, ":", true},
        {"/i/fonts/Other/KANJ.font", none, ":", true},
        {"/i/fonts/Stroke/ABCD.font", none, ":", true},
        {"/i/bin/old.dll", all, ":a:d*old.dll:", false},
        {"/i/bin/old.dll", all, ":old.dll:", true},
        {"/i/bin/old.dll", all, ":d*old.dl:", true},
    };
    for (const Case& c : cases) {
        ZELUnicodeString message;
        int status = 1;
        const auto& f = c.flags;
        toc->CheckNLSOrFontsOrDeleted(c.path, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7],
                                      ZELUnicodeString(c.skipList), ZELINS_code, message, 0,
                                      status);
        const std::string want =
            c.reported
                ? std::string(c.path) + ": file not found, possible trouble in case of removal"
                : "";
        EXPECT_EQ(message.ConvertToChar(), want) << c.path << " " << c.skipList;
        EXPECT_EQ(status, c.reported ? 0 : 1) << c.path;
    }
}

// Lines of the primary file come first and in their order; a line of the secondary is added only
// if its path is not there yet. Paths are compared without regard to case, separator or checksum,
// so "./os/bin/b.dll 12" keeps out ".\os\bin\B.DLL 2". The text is written with backslashes, and
// new.dll stays without a checksum although the secondary records 5 for it.
TEST_F(ElementChecks, TheServicePackMergeListsEachFileOnce) {
    const std::string primary =
        inst.Control("X.2", {".\\os\\bin\\A.dll 11", "./os/bin/b.dll 12", ".\\os\\bin\\new.dll"});
    const std::string secondary =
        inst.Control("X", {".\\os\\bin\\a.dll 1", ".\\os\\bin\\B.DLL 2", ".\\os\\bin\\c.dll 3",
                           "./os/bin/d.dll 4", ".\\os\\bin\\e.dll", ".\\OS\\BIN\\NEW.DLL 5"});
    ZELUnicodeString message;
    // Old content shows that the merge replaces the output and does not append to it.
    ZELUnicodeString result("stale");
    int status = 1;
    EXPECT_EQ(toc->GetControleTotalStr(ZELUnicodeString(primary), "X", ZELUnicodeString(secondary),
                                       ZELINS_code, message, 0, status, result),
              0);
    EXPECT_EQ(result.str(),
              Lines({".\\os\\bin\\A.dll 11", ".\\os\\bin\\b.dll 12", ".\\os\\bin\\new.dll",
                     ".\\os\\bin\\c.dll 3", ".\\os\\bin\\d.dll 4", ".\\os\\bin\\e.dll"}));
    EXPECT_EQ(message.str(), "");
    EXPECT_EQ(status, 1);
}

TEST_F(ElementChecks, TheMergeStartsAddedLinesOnALineOfTheirOwn) {
    // Written raw so that the last line has no line feed. Joined as it is, the text would run on
    // as ".\os\a.dll 1.\os\b.dll 2" and both entries would be lost.
    const std::string primary = inst.scratch().Write("inst/control/X.2", ".\\os\\a.dll 1");
    const std::string secondary = inst.Control("X", {".\\os\\b.dll 2"});
    ZELUnicodeString message;
    ZELUnicodeString result;
    int status = 1;
    EXPECT_EQ(toc->GetControleTotalStr(ZELUnicodeString(primary), "X", ZELUnicodeString(secondary),
                                       ZELINS_code, message, 0, status, result),
              0);
    EXPECT_EQ(result.str(), ".\\os\\a.dll 1\n.\\os\\b.dll 2\n");
}

// Whether the base is installed is decided from the loaded units, not from the presence of its
// control file. Y is not among them, so its missing file does no harm, while the missing file of X
// makes the merge fail. With both files missing, the primary is the one reported.
TEST_F(ElementChecks, TheMergeReadsTheBaseOnlyWhenItIsInstalled) {
    struct Case {
        const char* what;
        std::string primary;
        const char* base;
        std::string secondary;
        int result;
        std::string text;
        std::string message;
    };
    const std::string y2 = inst.Control("Y.2", {".\\y.dll 1"});
    const std::string x2 = inst.Control("X.2", {".\\x.dll 1"});
    // A control file without a single byte counts as a failed read, not as an empty list.
    const std::string empty = inst.Control("X.9", {});
    const std::string missingX = inst.ControlPath("X");
    const std::string missingY = inst.ControlPath("Y");
    const std::vector<Case> cases = {
        {"base not installed: its file is neither needed nor read", y2, "Y", missingY, 0,
         Lines({".\\y.dll 1"}), ""},
        {"installed base without control file", x2, "X", missingX, 1, "",
         missingX + ": unable to determine this file's size"},
        {"missing primary", inst.ControlPath("X.5"), "X", missingX, 1, "",
         inst.ControlPath("X.5") + ": unable to determine this file's size"},
        {"empty primary", empty, "Y", missingY, 1, "", empty + ": unable to read this file"},
    };
    for (const Case& c : cases) {
        ZELUnicodeString message;
        ZELUnicodeString result;
        int status = 1;
        EXPECT_EQ(toc->GetControleTotalStr(ZELUnicodeString(c.primary), c.base,
                                           ZELUnicodeString(c.secondary), ZELINS_code, message, 0,
                                           status, result),
                  c.result)
            << c.what;
        // After a failure the content of the output is left open; only the return value, message
        // and status are fixed.
        if (c.result == 0) {
            EXPECT_EQ(result.str(), c.text) << c.what;
        }
        EXPECT_EQ(message.str(), c.message) << c.what;
        EXPECT_EQ(status, c.result == 0 ? 1 : 0) << c.what;
    }
}

struct Obtained {
    int result;
    std::string text;
    std::string message;
    int status;
};

// controlDir must end with its separator, because its length is passed on as the position where
// the name starts in the full path. The caller keeps seen, so names recorded by one call are still
// there in the next.
Obtained Obtain(ZELINSInstToc& toc, int spkLevelInst, int spkMax, ZELUnicodeString& seen,
                const char* base, ZELINSType type, const std::string& controlDir,
                const std::string& name, int docRecords = 0) {
    ZELUnicodeString message;
    int status = 1;
    char* text = nullptr;
    const int result = toc.GetPathnameStr(
        spkLevelInst, spkMax, seen, base, type, message, docRecords, status, ZELUnicodeString(),
        &text, ZELUnicodeString(controlDir + name), static_cast<int>(controlDir.size()));
    const std::unique_ptr<char[]> owned(text);
    return {result, owned ? owned.get() : "<none>", message.ConvertToChar(), status};
}

TEST_F(ElementChecks, GetPathnameStrReadsOneControlFile) {
    const std::string controlDir = inst.dir() + "/control/";
    inst.Control("DOCP", {".\\doc\\a.htm 5"});
    inst.Control("EMPTY", {});
    ZELUnicodeString seen(":");
    struct Case {
        const char* name;
        int docRecords;
        Obtained want;
    };
    const std::vector<Case> cases = {
        {"DOCP", 0, {0, Lines({".\\doc\\a.htm 5"}), "", 1}},
        {"EMPTY", 0, {1, "<none>", controlDir + "EMPTY: unable to read this file", 0}},
        {"EMPTY", 1, {1, "<none>", "readFailed|" + controlDir + "EMPTY\n", 0}},
        {"NONE",
         0,
         {1, "<none>", controlDir + "NONE: unable to open this file in reading mode", 0}},
    };
    for (const Case& c : cases) {
        // Below service-pack level 1, or with a maximum below 1, the file is read alone.
        for (const auto& [level, max] : {std::pair{0, 3}, std::pair{2, 0}}) {
            const Obtained got = Obtain(*toc, level, max, seen, "IGNORED", ZELINS_documentation,
                                        controlDir, c.name, c.docRecords);
            EXPECT_EQ(got.result, c.want.result) << c.name;
            EXPECT_EQ(got.text, c.want.text) << c.name;
            EXPECT_EQ(got.message, c.want.message) << c.name;
            EXPECT_EQ(got.status, c.want.status) << c.name;
        }
    }
    // Reading a file alone neither consults nor extends the list of seen names, so each file above
    // could be read twice.
    EXPECT_EQ(seen.str(), ":");
}

// The unit asked for is X.1, yet the text is that of X.2, the maximum level, merged with the base
// X; no control file X.1 is written here. The base then joins the seen list, so that the other
// units of the same base do not yield the files again.
TEST_F(ElementChecks, GetPathnameStrMergesAServicePackOnce) {
    const std::string controlDir = inst.dir() + "/control/";
    inst.Control("X.2", {".\\x2.dll 2"});
    inst.Control("X", {".\\x.dll 1"});
    ZELUnicodeString seen(":");
    Obtained got = Obtain(*toc, 2, 2, seen, "X", ZELINS_code, controlDir, "X.1");
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.text, Lines({".\\x2.dll 2", ".\\x.dll 1"}));
    EXPECT_EQ(seen.str(), ":X:");
    got = Obtain(*toc, 2, 2, seen, "X", ZELINS_code, controlDir, "X");
    // Here 1 means that there is nothing more to do: message and status stay as they were, whereas
    // a failed read also gives 1 but clears the status.
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.message, "");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(seen.str(), ":X:");
    // A base that only contains a seen name is a name of its own.
    inst.Control("XX.2", {".\\xx.dll 1"});
    // XX is not an installed unit, so the merge succeeds without a control file of that name.
    got = Obtain(*toc, 2, 2, seen, "XX", ZELINS_code, controlDir, "XX.2");
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(seen.str(), ":X:XX:");
}

// The base is the name without a suffix made of a dot and a digit with whatever follows: "Z.3b"
// gives "Z", while "A.B" and "SP2" are kept whole. The maximum is 0 when no service pack of that
// base is present.
TEST_F(ElementChecks, GetSPKMaxAndControlNameBase) {
    struct Case {
        const char* name;
        int level;
        int max;
        const char* base;
    };
    const std::vector<Case> cases = {
        // GetMaxSPKLevel of the installed base.
        {"X.1", 2, 2, "X"},
        {"X", 2, 2, "X"},
        // Y is not installed: Y.1 and Y.2 are counted.
        {"Y.2", 2, 2, "Y"},
        {"SP2", 1, 0, "SP2"},
        {"Z.3b", 1, 0, "Z"},
        {"A.B", 1, 0, "A.B"},
        // Level 0 or below: both outputs left as they were.
        {"X.1", 0, -7, "untouched"},
        {"X.1", -1, -7, "untouched"},
    };
    for (const Case& c : cases) {
        // Both outputs are set anew for each case to values the method would not produce, so a
        // call that leaves them alone is told from one that writes them.
        int max = -7;
        char base[zel::kNameField] = "untouched";
        toc->GetSPKMaxAndControlNameBase(c.name, ZELINS_code, c.level, max, base);
        EXPECT_EQ(max, c.max) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
    }
}

} // namespace
