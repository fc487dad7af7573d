// Seals: SHA-256 digests, the seal of an installation, its mtree text read back, damaged
// seals refused, and the differences a verification finds.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <functional>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integ_support.h"
#include "integrity/path_seal.h"
#include "integrity/seal_pass.h"
#include "platform/beneath.h"
#include "platform/held_directories.h"
#include "zeltoc/check_control.h"
#include "zeltoc/check_units.h"
#include "zeltoc/checksum.h"
#include "zeltoc/seal.h"

namespace {

using integtest::Installation;
using integtest::Unit;

// Digests are compared with published SHA-256 values, and then each way a path can fail to be a
// readable regular file is tied to its own status. A null path must give the same status as a
// missing file and must not crash.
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
        // The trace holds the length, not the contents: a failure on the last case would otherwise
        // print a million letters.
        SCOPED_TRACE(c.bytes.size());
        const std::string path = inst.File("f", c.bytes);
        const ZELSha256Value value = ZELSha256Of(path.c_str());
        EXPECT_EQ(value.status, ZELCHECKSUM_OK);
        EXPECT_EQ(value.hex, c.hex);
    }
    EXPECT_EQ(ZELSha256Of(inst.Path("none").c_str()).status, ZELCHECKSUM_NOT_FOUND);
    // A directory exists but has no bytes to digest, so it is told apart from a path where nothing
    // lies.
    EXPECT_EQ(ZELSha256Of(inst.dir().c_str()).status, ZELCHECKSUM_NOT_REGULAR);
    EXPECT_EQ(ZELSha256Of(nullptr).status, ZELCHECKSUM_NOT_FOUND);
}

// An installation whose unit climbs one level: its files, a link, a directory, one path
// outside, one missing, one FIFO.
struct Sealed {
    // The directory's name matters: the own line .\inst\control\A puts the unit's base one level
    // above the installation, so listed paths and sealed names both begin with "inst". Declared
    // before the seal, the scratch tree is in place when the constructor body fills it.
    Installation inst{"inst"};
    ZELSeal seal;

    Sealed() {
        inst.Present({Unit("code", "FWK", "A")});
        // The 7 beside lib#1.so is not the byte sum of "library", which is 757, yet sealing
        // reports nothing for it: a seal records what is there and does not judge listed
        // checksums. The passwd line climbs from inst to the base and then once more, which takes
        // it outside.
        inst.Control("A", {".\\inst\\control\\A", ".\\inst\\bin\\lib#1.so 7", ".\\inst\\bin\\ln",
                           ".\\inst\\bin", ".\\inst\\..\\..\\etc\\passwd", ".\\inst\\gone",
                           ".\\inst\\fifo"});
        inst.File("bin/lib#1.so", "library");
        std::filesystem::create_symlink("lib#1.so", inst.Path("bin/ln"));
        ::mkfifo(inst.Path("fifo").c_str(), 0600);
        inst.File("NLS.txt", "German\n");
        // Sealing comes last because it records the tree as it stands. Load keeps the inventory
        // inside inst, so tests can seal again later through inst.toc() without loading anew.
        seal = ZELSealInstallation(inst.Load(), inst.dir().c_str());
    }
};

// NLS.txt and control/PRESENT are in no control file, yet they must be sealed. Entries come sorted
// by the bytes of their path, which puts the capital N of NLS.txt before bin, while the findings
// here follow the order of the lines in the control file.
TEST(Seal, EveryListedPathAndTheInstallationsOwnFiles) {
    Sealed s;
    EXPECT_EQ(s.seal.root, std::filesystem::path(s.inst.dir()).parent_path().string());
    EXPECT_EQ(s.seal.installDir, "inst");
    std::vector<std::string> paths;
    for (const ZELSealEntry& entry : s.seal.entries) {
        // The number is the entry's type: 0 for a file, 1 for a link, 2 for a directory.
        paths.push_back(entry.path + ":" + std::to_string(entry.type));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"inst/NLS.txt:0", "inst/bin:2",
                                               "inst/bin/lib#1.so:0", "inst/bin/ln:1",
                                               "inst/control/A:0", "inst/control/PRESENT:0"}));
    // The fixed positions 2 and 3 rest on the sorted list checked just above; a file added to the
    // fixture that sorts before them moves both.
    const ZELSealEntry& lib = s.seal.entries[2];
    EXPECT_EQ(lib.size, 7u);
    EXPECT_EQ(lib.sha256, ZELSha256Of(s.inst.Path("bin/lib#1.so").c_str()).hex);
    EXPECT_EQ(s.seal.entries[3].link, "lib#1.so");
    std::vector<std::string> findings;
    for (const ZELSealFinding& finding : s.seal.findings) {
        findings.push_back(std::string(ZELSealFindingKey(finding.kind)) + ":" + finding.path);
    }
    // A path outside the root has no name relative to it, so it is told in full with its ".."
    // kept; the other findings use the name relative to the root.
    EXPECT_EQ(findings,
              (std::vector<std::string>{"SealOutside:" + s.inst.dir() + "/../../etc/passwd",
                                        "SealMissing:inst/gone", "SealNotRegular:inst/fifo"}));
    EXPECT_EQ(s.seal.status, 0);
}

// Builds a seal by hand, writes it and reads it back, so that writer and reader are held to the
// same escapes. The text is also checked literally, since two matching mistakes in writer and
// reader would still give equal entries.
TEST(Seal, TextReadsBackToTheSameEntries) {
    ZELSeal seal;
    seal.root = "/r";
    seal.installDir = "i";
    ZELSealEntry file;
    // Holds the characters that would break a line-based format or be taken for a pattern or a
    // key: blank, backslash, '#', line feed, a control byte, a two-byte UTF-8 letter and "*?[]=".
    // Each such byte is written as a backslash and three octal digits, so the blank (32) becomes
    // \040 and the UTF-8 letter becomes \303\251.
    file.path = "i/a b\\c#d\n\x01\xc3\xa9*?[]=";
    file.mode = 0640;
    file.uid = 12;
    file.gid = 34;
    file.size = 5;
    file.mtimeSeconds = 1700000000;
    // A small value shows that the fraction is padded to nine digits: 5 nanoseconds must be
    // written as .000000005, for .5 would read as half a second.
    file.mtimeNanoseconds = 5;
    file.sha256 = std::string(64, 'a');
    ZELSealEntry link;
    // Mode, owner and size keep their defaults here, because a link's line carries its type and
    // target alone; any other value would be lost on the way and the entries would differ at the
    // end.
    link.path = "i/l";
    link.type = ZELSEAL_LINK;
    link.link = "../t a";
    ZELSealEntry dir;
    dir.path = "i/z/d";
    dir.type = ZELSEAL_DIR;
    dir.mode = 0755;
    // The entries are given in path order. The reader returns them in the order of the lines, and
    // the comparison below is by position.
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

// Names without a slash belong to the directory entered last. "sub" is entered by its own line, so
// "f" becomes sub/f; ".." goes back up, so "top" lies at the root. Neither f nor top names a type,
// mode or owner: these come from the /set line, while sub's own mode=0700 wins over the default.
// The backslash joins top's two lines into one entry.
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
    // The cuts are made by length: the first 40 characters of the good line end right after the
    // word "size", leaving a key without its value, and dropping the last 5 takes the line feed
    // and four digits, leaving a digest of 60.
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
        // Refusal is total: even where a good line comes before the damaged one, no entry is
        // handed out, so a caller cannot compare against half a seal.
        EXPECT_TRUE(parsed.entries.empty());
    }
    // The unspoiled line must be accepted, or the cases built from it could fail for a reason
    // other than their damage.
    EXPECT_TRUE(ZELSealParse(ok).ok);
}

// Reads the same text with one job and with four and expects equal entries, installation header
// and errors. The flat text has full paths and complete keys on each line; the nested one depends
// on the lines before, which is where reading in parts could go wrong.
TEST(Seal, ALargeSealReadInPartsReadsAsAWhole) {
    // Over a few MiB, so that it is cut into parts read on threads of their own.
    std::string flat = "#mtree v2.0\n# installation: a/b\n";
    std::string nested = "/set type=file uid=0 gid=0 mode=0644\n";
    const std::string digest(64, 'c');
    for (int i = 0; i < 40000; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string keys =
            " size=" + std::to_string(i) + " time=1.5 sha256digest=" + digest + "\n";
        flat += "./d/" + name + " type=file mode=0644 uid=0 gid=0" + keys;
        // A /set half way, and names below the directory of a line before: the lines after
        // it mean what they mean only read in order.
        if (i == 20000) {
            // Changes the owner alone; type, group and mode from the first /set stay in force. A
            // part that began after this line without knowing it would give its files uid 0.
            nested += "/set uid=7\n";
        }
        // A directory line comes before every thousandth file, and no ".." follows, so the
        // directories nest: f1000 lies in d0/d1000. They add 40 entries to the 40000 files, hence
        // the 40040 expected below.
        nested +=
            (i % 1000 == 0 ? "d" + std::to_string(i) + " type=dir mode=0755\n" : "") + name + keys;
    }
    // Guards the test itself: if the lines were shortened, the text might no longer be large
    // enough to be cut, and the comparison would prove nothing.
    ASSERT_GT(flat.size(), std::size_t{4} << 20);
    for (const std::string* text : {&flat, &nested}) {
        std::string oneInstallation;
        std::string manyInstallation;
        const ZELSealParsed one = zel::integrity::ParseSeal(*text, &oneInstallation, 1);
        const ZELSealParsed many = zel::integrity::ParseSeal(*text, &manyInstallation, 4);
        ASSERT_TRUE(one.ok) << one.error;
        EXPECT_EQ(one.entries.size(), text == &flat ? 40000u : 40040u);
        EXPECT_EQ(many.entries, one.entries);
        EXPECT_EQ(manyInstallation, oneInstallation);
    }
    // The last file comes long after the second /set, so it shows that the new default reached the
    // end. A null pointer is passed by a caller that does not want the installation header.
    EXPECT_EQ(zel::integrity::ParseSeal(nested, nullptr, 4).entries.back().uid, 7u);
    // Damage far in is told by its line in the whole text.
    std::string damaged = flat;
    const std::size_t at = damaged.find("./d/f30000 ");
    damaged.insert(at, "./bad type=nothing\n");
    const int line = static_cast<int>(std::count(damaged.begin(), damaged.begin() + at, '\n')) + 1;
    for (const int jobs : {1, 4}) {
        const ZELSealParsed parsed = zel::integrity::ParseSeal(damaged, nullptr, jobs);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, "an unknown type: nothing");
        EXPECT_EQ(parsed.line, line);
    }
}

// What one path is, as text: the check's view and the seal's.
std::string Described(const zel::integrity::ExaminedPath& e) {
    // Turning a result into text lets one comparison cover all its fields and shows both sides
    // when it fails. A sum that was not taken is "-", which keeps it apart from the sum 0 of an
    // empty file.
    std::string text = "state " + std::to_string(e.listed.state) + " error " +
                       std::to_string(e.listed.error) + " sum " +
                       (e.sum ? std::to_string(*e.sum) : std::string("-"));
    // Entry and finding are both optional. An empty digest or reason still leaves its blanks,
    // which explains the double blank before a link's target and the trailing blank in the texts
    // expected below.
    if (e.seal.entry) {
        const ZELSealEntry& entry = *e.seal.entry;
        text += " entry " + entry.path + " " + std::to_string(entry.type) + " " +
                std::to_string(entry.mode) + " " + std::to_string(entry.size) + " " + entry.sha256 +
                " " + entry.link;
    }
    if (e.seal.finding) {
        text += std::string(" finding ") + ZELSealFindingKey(e.seal.finding->kind) + " " +
                e.seal.finding->path + " " + e.seal.finding->reason;
    }
    return text;
}

TEST(Seal, EveryWayOfLookingAPathUpSeesTheSame) {
    // The kernel's lookup of the path itself, the same in a held directory, and the walk by
    // hand where the kernel cannot resolve beneath: one answer for every kind of path.
    Installation inst{"inst"};
    inst.File("d/file", "abc");
    inst.File("d/empty", "");
    inst.File("outside", "secret");
    std::filesystem::create_symlink("file", inst.Path("d/link"));
    std::filesystem::create_symlink("../../outside", inst.Path("d/out"));
    std::filesystem::create_symlink("nothing", inst.Path("d/dangling"));
    std::filesystem::create_directories(inst.Path("d/sub"));
    ::mkfifo(inst.Path("d/fifo").c_str(), 0600);
    // The root is the directory d, not the installation, so "outside" lies one level above it: a
    // file that exists and could be read if the lookup let ".." through.
    zel::integrity::InstallRoot root(inst.dir() + "/d");
    const zel::integrity::UnitBase& base = *root.Place(0);
    const std::vector<std::string> paths = {"/file",     "/empty",      "/link",       "/out",
                                            "/dangling", "/sub",        "/fifo",       "/gone",
                                            "/sub/..",   "/../outside", "/sub/../file"};
    for (const std::string& listed : paths) {
        for (const bool wantSum : {false, true}) {
            SCOPED_TRACE(listed + (wantSum ? " with its sum" : ""));
            zel::integrity::ExaminedPath kernel;
            zel::integrity::ExaminePathForSeal(base, listed, "p", wantSum, kernel);
            // Made anew for each path, so that no directory held for an earlier path can help or
            // hide a mistake in this one.
            zel::HeldDirectories held(base.beneath());
            held.Hold(listed);
            zel::integrity::ExaminedPath inHeld;
            zel::integrity::ExaminePathForSeal(base, listed, "p", wantSum, inHeld, &held);
            // A switch for the whole process, not for this call. It is turned back right after the
            // walk, since the next round's first lookup must go through the kernel again.
            zel::testing::DisableOpenat2(true);
            zel::integrity::ExaminedPath walked;
            zel::integrity::ExaminePathForSeal(base, listed, "p", wantSum, walked);
            zel::testing::DisableOpenat2(false);
            EXPECT_EQ(Described(inHeld), Described(kernel));
            EXPECT_EQ(Described(walked), Described(kernel));
        }
    }
    // And what they see: a link as a link, the secret outside never read.
    zel::integrity::ExaminedPath e;
    // The check and the seal see a link differently: the check follows it and sums the target, 97
    // + 98 + 99 = 294 for "abc", while the seal records the link itself, type 1 with its target.
    // The same result object serves all three calls; the last text has no entry although the one
    // before had, so each call must clear what it is given.
    zel::integrity::ExaminePathForSeal(base, "/link", "p", true, e);
    EXPECT_EQ(Described(e), "state 0 error 0 sum 294 entry p 1 0 0  file");
    zel::integrity::ExaminePathForSeal(base, "/out", "p", true, e);
    EXPECT_EQ(Described(e), "state 2 error 0 sum - entry p 1 0 0  ../../outside");
    zel::integrity::ExaminePathForSeal(base, "/../outside", "p", true, e);
    EXPECT_EQ(Described(e),
              "state 2 error 0 sum - finding SealOutside " + inst.dir() + "/d/../outside ");
}

// Compares hand-made entries, so that nothing depends on the file system. Several differences in
// one path give several findings, in a fixed order such as size before digest. A sealed path that
// is no longer an entry is SealGone if the new seal reports it missing, and SealNotListed if the
// new seal does not mention it.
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
        // Whether modification times are compared; the two time cases differ in this flag alone.
        bool times;
        std::vector<std::string> found;
    };
    // Works on a copy, so each case departs from the same sealed entry and no change leaks into
    // the next case.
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
            // Both values are shown around a ">" in the form they have in a seal: modes in octal,
            // times with nine decimals. Findings about a whole path carry neither value and end in
            // a bare ">".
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
    // The fixture's own troubles, the missing file, the FIFO and the path outside, are still in
    // the new seal's findings. They were not sealed as entries, so they are no difference.
    EXPECT_TRUE(ZELSealCompare(parsed.entries, now, true).empty());
    // Two bytes swapped keep the byte sum, not the digest.
    s.inst.File("bin/lib#1.so", "ilbrary");
    now = ZELSealInstallation(s.inst.toc(), s.inst.dir().c_str());
    // Times are left out because writing the file again gave it a new one. The size is still 7 and
    // the byte sum still 757, which leaves the digest as the only witness.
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
            // File number i holds i bytes, so no two sealed files here share a size or digest, and
            // an entry filled in at the wrong place by a thread would show.
            inst.File("d/" + name, std::string(static_cast<std::size_t>(i), 'x'));
        }
    }
    inst.Control("A", lines);
    ZELINSInstToc& toc = inst.Load();
    const ZELSeal one = ZELSealInstallation(toc, inst.dir().c_str(), 1);
    // The multiples of 7 from 0 to 399 are 58 missing files. The 2 added are the control file A
    // and the inventory PRESENT, which makes 344 entries.
    ASSERT_EQ(one.entries.size(), 400u - 58u + 2u);
    ASSERT_EQ(one.findings.size(), 58u);
    // Includes 0 and a number far above the count of files, so that neither changes the result or
    // its order.
    for (const int jobs : {2, 8, 0, 5000}) {
        SCOPED_TRACE(jobs);
        const ZELSeal many = ZELSealInstallation(toc, inst.dir().c_str(), jobs);
        EXPECT_EQ(many.entries, one.entries);
        EXPECT_EQ(many.findings, one.findings);
        EXPECT_EQ(many.status, one.status);
    }
}

// Two units, one of whose lines climb out of the installation, with a file of each kind a
// seal tells apart; sealed once, then damaged.
struct TwoUnits {
    Installation inst{"inst"};
    std::string sealText;

    TwoUnits() {
        inst.Present({Unit("code", "FWK", "A"), Unit("code", "FWK", "B")});
        // The two units have different bases: A's own line puts its base above the installation,
        // B's puts it at the installation itself. Sealed names are still all relative to one root,
        // so B's data\b.dat becomes inst/data/b.dat beside A's inst/bin/a.so. The listed sums 7
        // and 3 are not the real ones (b.dat sums to 294); that concerns the check, not the seal.
        inst.Control("A", {".\\inst\\control\\A", ".\\inst\\bin\\a.so 7", ".\\inst\\bin\\ln",
                           ".\\inst\\bin", ".\\inst\\empty"});
        inst.Control("B", {".\\control\\B", ".\\data\\b.dat 3", ".\\data\\c.dat"});
        inst.File("bin/a.so", "library");
        std::filesystem::create_symlink("a.so", inst.Path("bin/ln"));
        inst.File("empty", "");
        inst.File("data/b.dat", "abc");
        inst.File("data/c.dat", "cde");
        sealText = ZELSealText(ZELSealInstallation(inst.Load(), inst.dir().c_str()));
    }

    // The one pass, on jobs threads, narrowed to units.
    ZELSealedCheck Verify(int level, int jobs, const std::vector<std::string>& units = {}) {
        ZELUnicodeString message;
        ZELCheckOptions options;
        options.jobs = jobs;
        // Loads the inventory again on each call, so damage done to control/PRESENT after the
        // sealing is seen. A reference from an earlier load is dead after this.
        return ZELCheckWithSeal(inst.Load(), message, inst.dir().c_str(), level, 0, units, options,
                                sealText, false);
    }
};

std::vector<std::string> Keys(const std::vector<ZELSealFinding>& findings) {
    std::vector<std::string> keys;
    for (const ZELSealFinding& f : findings) {
        keys.push_back(std::string(ZELSealFindingKey(f.kind)) + ":" + f.path);
    }
    return keys;
}

// Expected findings follow the order of the paths, whatever their kind, so a file no longer listed
// can come before a changed PRESENT. Control files and the inventory are sealed themselves, which
// is why editing one yields a size and a digest finding besides what the edit did to the listed
// paths.
TEST(SealedCheck, OnePassFindsWhatTheSealAndTheCheckFindApart) {
    struct Case {
        const char* what;
        std::function<void(Installation&)> damage;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Installation&) {}, {}},
        {"bytes swapped, the same byte sum",
         [](Installation& i) { i.File("bin/a.so", "ilbrary"); },
         {"SealDigest:inst/bin/a.so"}},
        {"an empty file filled",
         [](Installation& i) { i.File("empty", "x"); },
         {"SealSize:inst/empty", "SealDigest:inst/empty"}},
        {"a mode",
         [](Installation& i) { ::chmod(i.Path("data/c.dat").c_str(), 0600); },
         {"SealMode:inst/data/c.dat"}},
        {"a link's target",
         [](Installation& i) {
             // Creating a link fails where a name already exists, so the old one has to go first.
             std::filesystem::remove(i.Path("bin/ln"));
             std::filesystem::create_symlink("../empty", i.Path("bin/ln"));
         },
         {"SealLink:inst/bin/ln"}},
        {"a file gone",
         [](Installation& i) { std::filesystem::remove(i.Path("data/c.dat")); },
         {"SealGone:inst/data/c.dat"}},
        {"a line cut from a control file",
         [](Installation& i) {
             // c.dat stays on disk and only its line goes, which must be told as not listed; the
             // case before removes the file and keeps the line, which is gone.
             i.Control("B", {".\\control\\B", ".\\data\\b.dat 3"});
         },
         {"SealSize:inst/control/B", "SealDigest:inst/control/B", "SealNotListed:inst/data/c.dat"}},
        {"a line added",
         [](Installation& i) {
             i.File("data/new", "n");
             i.Control("B",
                       {".\\control\\B", ".\\data\\b.dat 3", ".\\data\\c.dat", ".\\data\\new"});
         },
         {"SealSize:inst/control/B", "SealDigest:inst/control/B", "NotSealed:inst/data/new"}},
        {"an inventory line deleted",
         [](Installation& i) { i.Present({Unit("code", "FWK", "A")}); },
         {"SealNotListed:inst/control/B", "SealSize:inst/control/PRESENT",
          "SealDigest:inst/control/PRESENT", "SealNotListed:inst/data/b.dat",
          "SealNotListed:inst/data/c.dat"}},
    };
    for (const Case& c : cases) {
        for (const int level : {1, 2}) {
            for (const int jobs : {1, 4}) {
                SCOPED_TRACE(std::string(c.what) + ", level " + std::to_string(level) + ", jobs " +
                             std::to_string(jobs));
                // A fresh tree for each combination: the constructor seals it intact, then one
                // damage is applied, so damages do not add up.
                TwoUnits t;
                c.damage(t.inst);
                const ZELSealedCheck sealed = t.Verify(level, jobs);
                ASSERT_EQ(sealed.sealStatus, 1) << sealed.sealError;
                EXPECT_EQ(sealed.root, std::filesystem::path(t.inst.dir()).parent_path().string());
                EXPECT_EQ(Keys(sealed.findings), c.found);
                // The same as sealing now and comparing, and the check as it is alone.
                const ZELSealParsed parsed = ZELSealParse(t.sealText);
                // Relies on Verify having run first: it loaded the damaged inventory, and toc()
                // now returns that one. Before it, toc() would still hold the inventory from the
                // constructor, and the deleted line would go unnoticed here.
                EXPECT_EQ(sealed.findings,
                          ZELSealCompare(parsed.entries,
                                         ZELSealInstallation(t.inst.toc(), t.inst.dir().c_str()),
                                         false));
                ZELUnicodeString message;
                ZELCheckOptions options;
                options.jobs = jobs;
                EXPECT_EQ(sealed.check,
                          ZELCheckUnitsWithFindings(t.inst.toc(), message, t.inst.dir().c_str(),
                                                    level, 0, {}, options));
                // A check narrowed to one unit verifies the whole seal all the same.
                EXPECT_EQ(t.Verify(level, jobs, {"A"}).findings, sealed.findings);
            }
        }
    }
}

TEST(SealedCheck, EachListedFileIsOpenedForReadingOnce) {
    TwoUnits t;
    // Opened after the fixture has sealed the tree, so the reads made for sealing are not counted.
    // Non-blocking, so that the loop below ends once the queue is empty instead of waiting for
    // more events.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, t.inst.Path("data").c_str(), IN_OPEN), 0);
    const ZELSealedCheck sealed = t.Verify(2, 1);
    ASSERT_EQ(sealed.sealStatus, 1) << sealed.sealError;
    EXPECT_TRUE(sealed.findings.empty());
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // A watch on a directory names the child that was opened. An event for the directory
            // itself has no name and is kept as an empty string, which would fail the comparison
            // too.
            opened.push_back(event->len ? event->name : "");
            // Events vary in length: the name, with its padding, follows the fixed part, and len
            // counts both.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // b.dat's sum and digest from one read; c.dat, with no sum, read for its digest alone.
    std::sort(opened.begin(), opened.end());
    // A file opened twice would appear twice, so the exact list also proves the count.
    EXPECT_EQ(opened, (std::vector<std::string>{"b.dat", "c.dat"}));
}

TEST(SealedCheck, AStopLeavesThePathsNotReachedUnjudged) {
    TwoUnits t;
    t.inst.Present({Unit("code", "FWK", "A")});
    // The same verification without a stop does find differences, so the empty list further down
    // is due to the stop and not to an intact tree.
    ASSERT_EQ(Keys(t.Verify(2, 1).findings),
              (std::vector<std::string>{
                  "SealNotListed:inst/control/B", "SealSize:inst/control/PRESENT",
                  "SealDigest:inst/control/PRESENT", "SealNotListed:inst/data/b.dat",
                  "SealNotListed:inst/data/c.dat"}));
    // Stopped before its first entry, the check compared nothing: no path is told as no
    // longer listed for want of being reached.
    ZELCheckRequestStop(15);
    const ZELSealedCheck stopped = t.Verify(2, 1);
    // The request outlasts the call it stopped; left standing, it would interrupt the checks of
    // later tests.
    ZELCheckClearStop();
    EXPECT_EQ(stopped.sealStatus, 1);
    EXPECT_TRUE(stopped.check.interrupted);
    EXPECT_EQ(Keys(stopped.findings), std::vector<std::string>{});
}

TEST(SealedCheck, ADamagedSealChecksNothingAndACopyVerifiesAgainstItsOwnFiles) {
    TwoUnits t;
    const std::string good = t.sealText;
    struct Case {
        std::string text;
        // Compared only when it is not 0: the line of the last case depends on how many lines the
        // good seal has.
        int line;
        std::string error;
    };
    const std::vector<Case> damaged = {
        {"", 0, "no entry"},
        {"# installation: ../up\n" + good, 1, "a damaged installation directory"},
        {good + "./x type=file mode=0644 uid=0 gid=0 size=1 time=1.0 sha256digest=zz\n", 0,
         "a damaged digest"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.error);
        t.sealText = c.text;
        const ZELSealedCheck sealed = t.Verify(2, 1);
        EXPECT_EQ(sealed.sealStatus, 0);
        EXPECT_EQ(sealed.sealError, c.error);
        if (c.line != 0) {
            EXPECT_EQ(sealed.sealLine, c.line);
        }
        // A seal that cannot be read stops the whole pass before the check reaches its first unit,
        // so no result can be mistaken for a verified one.
        EXPECT_EQ(sealed.check.entriesReached, 0);
        EXPECT_TRUE(sealed.findings.empty());
    }
    // The header places the root as many levels above the installation as when it was
    // sealed: a copy elsewhere is compared with its own files.
    Installation copy{"elsewhere/inst"};
    // Links are copied as links, since bin/ln would otherwise arrive as a regular file and differ
    // in type. The copy's directory is called inst as well, because the sealed names and A's
    // control lines begin with it.
    std::filesystem::copy(t.inst.dir(), copy.dir(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::copy_symlinks);
    ZELUnicodeString message;
    const ZELSealedCheck sealed = ZELCheckWithSeal(copy.Load(), message, copy.dir().c_str(), 2, 0,
                                                   {}, ZELCheckOptions(), good, false);
    ASSERT_EQ(sealed.sealStatus, 1) << sealed.sealError;
    EXPECT_EQ(sealed.root, std::filesystem::path(copy.dir()).parent_path().string());
    EXPECT_EQ(Keys(sealed.findings), std::vector<std::string>{});
}

TEST(Seal, WrittenAtomicallyAndNeverThroughWhatIsNoRegularFile) {
    Installation inst;
    std::string error;
    const std::string path = inst.Path("seal.mtree");
    EXPECT_EQ(ZELSealWrite(path.c_str(), "one\n", error), 1) << error;
    // The second write goes over an existing seal and must replace its contents; the lock file
    // used meanwhile has to be gone afterwards.
    EXPECT_EQ(ZELSealWrite(path.c_str(), "two\n", error), 1) << error;
    EXPECT_EQ(integtest::Slurp(path), "two\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
    EXPECT_EQ(ZELSealWrite(inst.dir().c_str(), "x", error), 0);
    EXPECT_EQ(error, "it is not a regular file");
    EXPECT_EQ(ZELSealWrite(inst.Path("none/seal").c_str(), "x", error), 0);
    EXPECT_EQ(error, "its directory does not exist");
    // A link planted where the seal goes is replaced, and what it led to is left as it was,
    // and no lock is made beside it.
    const std::string precious = inst.File("elsewhere/precious", "precious\n");
    std::filesystem::remove(path);
    std::filesystem::create_symlink(precious, path);
    EXPECT_EQ(ZELSealWrite(path.c_str(), "three\n", error), 1) << error;
    EXPECT_EQ(integtest::Slurp(precious), "precious\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(integtest::Slurp(path), "three\n");
    EXPECT_FALSE(std::filesystem::exists(precious + ".lock"));
    std::filesystem::remove(path);
    // Now the link leads to nothing. Writing through it would create the target, so the target's
    // absence shows that the link itself was replaced.
    std::filesystem::create_symlink(inst.Path("elsewhere/nothing"), path);
    EXPECT_EQ(ZELSealWrite(path.c_str(), "four\n", error), 1) << error;
    EXPECT_FALSE(std::filesystem::exists(inst.Path("elsewhere/nothing")));
    EXPECT_EQ(integtest::Slurp(path), "four\n");
    // A lock file with another name elsewhere (a hard link planted there) is not taken.
    const std::string other = inst.File("elsewhere/other", "x");
    // The lock's name now shares its file with "other", which gives that file two names. The write
    // must fail before it touches either one: the seal keeps "four" and the other file keeps its
    // "x".
    std::filesystem::create_hard_link(other, path + ".lock");
    EXPECT_EQ(ZELSealWrite(path.c_str(), "five\n", error), 0);
    EXPECT_EQ(error, "its lock file " + path +
                         ".lock is not a regular file of a single name, so "
                         "it is not taken");
    EXPECT_EQ(integtest::Slurp(path), "four\n");
    EXPECT_EQ(integtest::Slurp(other), "x");
}

} // namespace
