// Seals: SHA-256 digests, the seal of an installation, its mtree text read back, damaged
// seals refused, and the differences a verification finds.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "integ_support.h"
#include "zeltoc/checksum.h"
#include "zeltoc/seal.h"

namespace {

using integtest::Installation;
using integtest::Unit;

TEST(Seal, Sha256OfKnownContents) {
    Installation inst;
    struct Case {
        std::string bytes;
        std::string hex;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Larger than one read buffer: a million 'a', the standard's long message.
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const std::string path = inst.File("f", c.bytes);
        const ZELSha256Value value = ZELSha256Of(path.c_str());
        EXPECT_EQ(value.status, ZELCHECKSUM_OK);
        EXPECT_EQ(value.hex, c.hex);
    }
    EXPECT_EQ(ZELSha256Of(inst.Path("none").c_str()).status, ZELCHECKSUM_NOT_FOUND);
    EXPECT_EQ(ZELSha256Of(inst.dir().c_str()).status, ZELCHECKSUM_NOT_REGULAR);
    EXPECT_EQ(ZELSha256Of(nullptr).status, ZELCHECKSUM_NOT_FOUND);
}

// An installation whose unit climbs one level: its files, a link, a directory, one path
// outside, one missing, one FIFO.
struct Sealed {
    Installation inst{"inst"};
    ZELSeal seal;

    Sealed() {
        inst.Present({Unit("code", "FWK", "A")});
        inst.Control("A", {".\\inst\\control\\A", ".\\inst\\bin\\lib#1.so 7", ".\\inst\\bin\\ln",
                           ".\\inst\\bin", ".\\inst\\..\\..\\etc\\passwd", ".\\inst\\gone",
                           ".\\inst\\fifo"});
        inst.File("bin/lib#1.so", "library");
        std::filesystem::create_symlink("lib#1.so", inst.Path("bin/ln"));
        ::mkfifo(inst.Path("fifo").c_str(), 0600);
        inst.File("NLS.txt", "German\n");
        seal = ZELSealInstallation(inst.Load(), inst.dir().c_str());
    }
};

TEST(Seal, EveryListedPathAndTheInstallationsOwnFiles) {
    Sealed s;
    EXPECT_EQ(s.seal.root, std::filesystem::path(s.inst.dir()).parent_path().string());
    EXPECT_EQ(s.seal.installDir, "inst");
    std::vector<std::string> paths;
    for (const ZELSealEntry& entry : s.seal.entries) {
        paths.push_back(entry.path + ":" + std::to_string(entry.type));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"inst/NLS.txt:0", "inst/bin:2",
                                               "inst/bin/lib#1.so:0", "inst/bin/ln:1",
                                               "inst/control/A:0", "inst/control/PRESENT:0"}));
    const ZELSealEntry& lib = s.seal.entries[2];
    EXPECT_EQ(lib.size, 7u);
    EXPECT_EQ(lib.sha256, ZELSha256Of(s.inst.Path("bin/lib#1.so").c_str()).hex);
    EXPECT_EQ(s.seal.entries[3].link, "lib#1.so");
    std::vector<std::string> findings;
    for (const ZELSealFinding& finding : s.seal.findings) {
        findings.push_back(std::string(ZELSealFindingKey(finding.kind)) + ":" + finding.path);
    }
    EXPECT_EQ(findings,
              (std::vector<std::string>{"SealOutside:" + s.inst.dir() + "/../../etc/passwd",
                                        "SealMissing:inst/gone", "SealNotRegular:inst/fifo"}));
    EXPECT_EQ(s.seal.status, 0);
}

TEST(Seal, TextReadsBackToTheSameEntries) {
    ZELSeal seal;
    seal.root = "/r";
    seal.installDir = "i";
    ZELSealEntry file;
    file.path = "i/a b\\c#d\n\x01\xc3\xa9*?[]=";
    file.mode = 0640;
    file.uid = 12;
    file.gid = 34;
    file.size = 5;
    file.mtimeSeconds = 1700000000;
    file.mtimeNanoseconds = 5;
    file.sha256 = std::string(64, 'a');
    ZELSealEntry link;
    link.path = "i/l";
    link.type = ZELSEAL_LINK;
    link.link = "../t a";
    ZELSealEntry dir;
    dir.path = "i/z/d";
    dir.type = ZELSEAL_DIR;
    dir.mode = 0755;
    seal.entries = {file, link, dir};
    const std::string text = ZELSealText(seal);
    EXPECT_NE(text.find("./i/a\\040b\\134c\\043d\\012\\001\\303\\251\\052\\077\\133\\135\\075 "
                        "type=file mode=0640 uid=12 gid=34 size=5 time=1700000000.000000005 "
                        "sha256digest=" +
                        std::string(64, 'a') + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("./i/l type=link link=../t\\040a\n"), std::string::npos) << text;
    // The directories above, for the peers, are optional and not read back.
    EXPECT_NE(text.find("./i/z type=dir optional\n"), std::string::npos) << text;
    const ZELSealParsed parsed = ZELSealParse(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.entries, seal.entries);
}

TEST(Seal, AHierarchicalSpecWithDefaultsIsRead) {
    const std::string digest(64, 'b');
    const ZELSealParsed parsed = ZELSealParse("/set type=file uid=0 gid=0 mode=0644\n"
                                              ". type=dir mode=0755\n"
                                              "    sub type=dir mode=0700\n"
                                              "        f size=1 time=2.000000003 sha256digest=" +
                                              digest +
                                              "\n"
                                              "    ..\n"
                                              "    top size=0 time=0.0 \\\n"
                                              "        sha256digest=" +
                                              digest + "\n");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::vector<std::string> paths;
    for (const ZELSealEntry& entry : parsed.entries) {
        paths.push_back(entry.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{".", "sub", "sub/f", "top"}));
    EXPECT_EQ(parsed.entries[1].mode, 0700u);
    EXPECT_EQ(parsed.entries[2].mtimeNanoseconds, 3);
}

TEST(Seal, DamagedSealsAreRefused) {
    const std::string ok =
        "./f type=file mode=0644 uid=0 gid=0 size=1 time=1.0 sha256digest=" + std::string(64, 'c') +
        "\n";
    struct Case {
        std::string text;
        std::string error;
        int line;
    };
    const std::vector<Case> cases = {
        {"", "no entry", 0},
        {"# only a comment\n", "no entry", 1},
        {"# entries: 2\n" + ok, "entries missing: 2 announced, 1 found", 2},
        {"# entries: x\n" + ok, "a damaged entry count", 1},
        {ok + ok.substr(0, 40) + "\n", "a damaged size", 2},
        {ok.substr(0, ok.size() - 5) + "\n", "a damaged digest", 1},
        {"./f type=fi\n", "an unknown type: fi", 1},
        {"./f mode=0644\n", "an entry without a type", 1},
        {"./f type=dir mode=9 uid=0 gid=0\n", "a damaged mode, uid or gid", 1},
        {"./f type=dir mode=0644 uid=-1 gid=0\n", "a damaged mode, uid or gid", 1},
        {"./l type=link\n", "a link without its target", 1},
        {"./f type=file mode=0644 uid=0 gid=0 size=1 time=1 sha256digest=" + std::string(64, 'c') +
             "\n",
         "a damaged time", 1},
        {"../f type=dir mode=0755 uid=0 gid=0\n", "a path that leaves the root", 1},
        {"./a/../../f type=dir mode=0755 uid=0 gid=0\n", "a path that leaves the root", 1},
        {"..\n", "\"..\" above the root", 1},
        {"./a\\q type=dir mode=0755 uid=0 gid=0\n", "a path that cannot be read", 1},
        {ok + "./g type=file \\\n", "a line cut after its continuation", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ZELSealParsed parsed = ZELSealParse(c.text);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.line, c.line);
        EXPECT_TRUE(parsed.entries.empty());
    }
    EXPECT_TRUE(ZELSealParse(ok).ok);
}

TEST(Seal, EachDifferenceIsAFindingOfItsOwn) {
    ZELSealEntry base;
    base.path = "f";
    base.mode = 0644;
    base.uid = 1;
    base.gid = 2;
    base.size = 3;
    base.mtimeSeconds = 4;
    base.sha256 = std::string(64, 'd');
    ZELSealEntry link;
    link.path = "l";
    link.type = ZELSEAL_LINK;
    link.link = "f";
    struct Case {
        const char* what;
        std::vector<ZELSealEntry> now;
        std::vector<ZELSealFinding> notSealed;
        bool times;
        std::vector<std::string> found;
    };
    const auto changed = [&base](auto change) {
        ZELSealEntry entry = base;
        change(entry);
        return entry;
    };
    const std::vector<Case> cases = {
        {"the same", {base, link}, {}, true, {}},
        {"digest",
         {changed([](ZELSealEntry& e) { e.sha256 = std::string(64, 'e'); }), link},
         {},
         false,
         {"SealDigest:f:" + std::string(64, 'd') + ">" + std::string(64, 'e')}},
        {"size and digest",
         {changed([](ZELSealEntry& e) {
              e.size = 0;
              e.sha256 = std::string(64, 'e');
          }),
          link},
         {},
         false,
         {"SealSize:f:3>0", "SealDigest:f:" + std::string(64, 'd') + ">" + std::string(64, 'e')}},
        {"mode",
         {changed([](ZELSealEntry& e) { e.mode = 0600; }), link},
         {},
         false,
         {"SealMode:f:0644>0600"}},
        {"owner and group",
         {changed([](ZELSealEntry& e) {
              e.uid = 7;
              e.gid = 8;
          }),
          link},
         {},
         false,
         {"SealOwner:f:1>7", "SealGroup:f:2>8"}},
        {"time unasked",
         {changed([](ZELSealEntry& e) { e.mtimeSeconds = 9; }), link},
         {},
         false,
         {}},
        {"time asked",
         {changed([](ZELSealEntry& e) { e.mtimeSeconds = 9; }), link},
         {},
         true,
         {"SealTime:f:4.000000000>9.000000000"}},
        {"type",
         {changed([](ZELSealEntry& e) { e.type = ZELSEAL_DIR; }), link},
         {},
         false,
         {"SealType:f:file>dir"}},
        {"link target",
         {base,
          [&link] {
              ZELSealEntry l = link;
              l.link = "g";
              return l;
          }()},
         {},
         false,
         {"SealLink:l:f>g"}},
        {"no longer listed", {link}, {}, false, {"SealNotListed:f:>"}},
        {"gone", {link}, {{ZELSEALF_MISSING, "f", "", "", ""}}, false, {"SealGone:f:>"}},
        {"not sealed",
         {base, link,
          [] {
              ZELSealEntry n;
              n.path = "n";
              return n;
          }()},
         {},
         false,
         {"NotSealed:n:>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZELSeal now;
        now.entries = c.now;
        now.findings = c.notSealed;
        std::vector<std::string> found;
        for (const ZELSealFinding& f : ZELSealCompare({base, link}, now, c.times)) {
            found.push_back(std::string(ZELSealFindingKey(f.kind)) + ":" + f.path + ":" +
                            f.expected + ">" + f.actual);
        }
        EXPECT_EQ(found, c.found);
    }
}

TEST(Seal, AnInstallationVerifiesAgainstItsOwnSealAndFindsItsDamage) {
    Sealed s;
    const ZELSealParsed parsed = ZELSealParse(ZELSealText(s.seal));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ZELSeal now = ZELSealInstallation(s.inst.toc(), s.inst.dir().c_str());
    EXPECT_TRUE(ZELSealCompare(parsed.entries, now, true).empty());
    // Two bytes swapped keep the byte sum, not the digest.
    s.inst.File("bin/lib#1.so", "ilbrary");
    now = ZELSealInstallation(s.inst.toc(), s.inst.dir().c_str());
    const std::vector<ZELSealFinding> found = ZELSealCompare(parsed.entries, now, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, ZELSEALF_DIGEST);
    EXPECT_EQ(found[0].path, "inst/bin/lib#1.so");
}

TEST(Seal, TheSameOnAnyNumberOfThreads) {
    Installation inst;
    inst.Present({Unit("code", "FWK", "A")});
    std::vector<std::string> lines = {".\\inst\\control\\A"};
    for (int i = 0; i < 400; ++i) {
        const std::string name = "f" + std::to_string(i);
        lines.push_back(".\\inst\\d\\" + name);
        // Every seventh file missing, so that findings mix with the entries.
        if (i % 7 != 0) {
            inst.File("d/" + name, std::string(static_cast<std::size_t>(i), 'x'));
        }
    }
    inst.Control("A", lines);
    ZELINSInstToc& toc = inst.Load();
    const ZELSeal one = ZELSealInstallation(toc, inst.dir().c_str(), 1);
    ASSERT_EQ(one.entries.size(), 400u - 58u + 2u);
    ASSERT_EQ(one.findings.size(), 58u);
    for (const int jobs : {2, 8, 0, 5000}) {
        SCOPED_TRACE(jobs);
        const ZELSeal many = ZELSealInstallation(toc, inst.dir().c_str(), jobs);
        EXPECT_EQ(many.entries, one.entries);
        EXPECT_EQ(many.findings, one.findings);
        EXPECT_EQ(many.status, one.status);
    }
}

TEST(Seal, WrittenAtomicallyAndNeverThroughWhatIsNoRegularFile) {
    Installation inst;
    std::string error;
    const std::string path = inst.Path("seal.mtree");
    EXPECT_EQ(ZELSealWrite(path.c_str(), "one\n", error), 1) << error;
    EXPECT_EQ(ZELSealWrite(path.c_str(), "two\n", error), 1) << error;
    EXPECT_EQ(integtest::Slurp(path), "two\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
    EXPECT_EQ(ZELSealWrite(inst.dir().c_str(), "x", error), 0);
    EXPECT_EQ(error, "it is not a regular file");
    EXPECT_EQ(ZELSealWrite(inst.Path("none/seal").c_str(), "x", error), 0);
    EXPECT_EQ(error, "its directory does not exist");
}

} // namespace
