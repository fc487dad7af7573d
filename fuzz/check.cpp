// The integrity check on fuzzed control files, language list and skip list. The
// installation lies at <scratch>/check/a/b/c/d/e/f/g/os and holds a fixed tree of files (the
// one of the whole-installation test); the input gives, in sections:
//   [inventory]       control/PRESENT
//   [pcfg]            control/PCFG.list
//   [nls]             NLS.txt
//   [skip]            the skip list CI3SkippedFiles, in the directory ZELReffilesPath names
//   [control NAME]    control/NAME
//   [file PATH]       a file of the installation (PATH relative, '/'-separated)
//   [link PATH]       a symbolic link of the installation (PATH may lie in control/) to the
//                     section's first line: a relative path, whose ".." may leave the
//                     tree but not the scratch directory; "/PATH", an absolute link to PATH
//                     below the root of the scratch tree; or "!", an absolute link to the
//                     secret file
//   [request]         "level N" and "records N": one check at that level with docRecords
//                     N; without them, one at level 2 and one at level 1 with records
// A section that is absent leaves its file absent. Every text the check puts into the
// message comes with a finding that says so, the status agrees with the findings, and no
// finding names a path outside the scratch tree. Beside the tree lies a secret file, which
// unit names (they may hold separators) and links may reach: nothing of it ever appears in
// a message, a finding, or the files and owners that the control files list. With
// ZELFUZZ_SHOW set, each check's status and message go to standard error.
//
// The check is run as root on inputs the fuzzer makes up: an input whose listed paths could
// be read outside the scratch tree (more levels climbed, by an own line and "..", than the
// eight between the installation and the tree's root; a ".." where a link stands) is passed
// over, so that the check never reads a device or a file of the machine. Links stay in the
// scratch directory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "toc/fields.h"
#include "zeltoc/check_control.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/unit_files.h"

namespace {

namespace fs = std::filesystem;

using zelfuzz::Fail;

// The levels between the installation directory and the root of the scratch tree: room
// for own lines of up to ten separators.
constexpr int kLevelsBelowRoot = 8;

const std::string& Root() {
    static const std::string* const root = new std::string(zelfuzz::ScratchDir() + "/check");
    return *root;
}
std::string InstallDir() {
    return Root() + "/a/b/c/d/e/f/g/os";
}
std::string ReferenceDir() {
    return Root() + "/ref";
}
// Outside the tree; read as a control text, its lines would be named in findings.
std::string SecretFile() {
    return zelfuzz::ScratchDir() + "/secret";
}
// The mark of the secret file's lines, made up at each start.
const std::string& SecretMark() {
    static const std::string* const mark = [] {
        std::random_device random;
        std::string text = "ZELFUZZ-SECRET-";
        for (int i = 0; i < 4; ++i) {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
            text += hex;
        }
        return new std::string(text);
    }();
    return *mark;
}
std::string SecretText() {
    return ".\\" + SecretMark() + "-a 1\n.\\os\\" + SecretMark() + "-b\n" + SecretMark() + "-c\n";
}

// Fails when text holds anything of the secret file.
void MustNotLeak(const std::string& what, std::string_view text) {
    if (text.find(SecretMark()) != std::string_view::npos) {
        Fail(what + " shows the secret file: " + zelfuzz::Escaped(std::string(text)));
    }
}

// One path component that stays where it is put.
bool IsPlainComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// A relative path of at most so many plain components, '/'-separated.
bool IsPlainRelativePath(std::string_view path, int most = 4) {
    int components = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = path.find('/', at);
        if (!IsPlainComponent(
                path.substr(at, slash == std::string_view::npos ? slash : slash - at)) ||
            ++components > most) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        at = slash + 1;
    }
}

// Whether every listed path of the control texts stays beneath the root of the scratch
// tree. An own line of k separators places the base k - 2 levels above the installation,
// and each ".." climbs one more. Bounded from above: every line with "control" in it may
// be an own line, its separators counted over the whole line (the checksum part included,
// '/' as '\\'), and every ".." in a line may climb.
bool StaysInScratchTree(const std::vector<zelfuzz::Section>& sections) {
    int deepest = 0;
    int mostUps = 0;
    for (const zelfuzz::Section& section : sections) {
        if (section.name != "control") {
            continue;
        }
        for (const std::string& line : zelfuzz::TextLines(section.text)) {
            if (line.find("control") != std::string::npos) {
                const auto separators = std::count_if(line.begin(), line.end(),
                                                      [](char c) { return c == '/' || c == '\\'; });
                deepest = std::max(deepest, static_cast<int>(separators) - 2);
            }
            int ups = 0;
            for (std::size_t at = line.find(".."); at != std::string::npos;
                 at = line.find("..", at + 1)) {
                ++ups;
            }
            mostUps = std::max(mostUps, ups);
        }
    }
    return deepest + mostUps <= kLevelsBelowRoot;
}

// A path of the installation's files that leaves its control directory alone.
bool IsInstallationPath(std::string_view path) {
    return IsPlainRelativePath(path) && path != "control" && path.rfind("control/", 0) != 0;
}

// Where a link may stand: a file of the installation, or of its control directory but its
// inventory.
bool IsLinkPath(std::string_view path) {
    if (path.rfind("control/", 0) == 0) {
        const std::string_view name = path.substr(8);
        return IsPlainComponent(name) && name != "PRESENT";
    }
    return IsInstallationPath(path);
}

// A relative link target of plain components and "..", that never climbs above the scratch
// directory from the link's directory, depth levels below it.
bool StaysInScratchDir(std::string_view target, int depth) {
    int components = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t slash = target.find('/', at);
        const std::string_view part =
            target.substr(at, slash == std::string_view::npos ? slash : slash - at);
        if (part == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!IsPlainComponent(part)) {
            return false;
        } else {
            ++depth;
        }
        if (++components > 16) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        at = slash + 1;
    }
}

bool IsPathFinding(int kind) {
    return kind == ZELCHECK_FILE_MISSING || kind == ZELCHECK_FILE_UNREADABLE ||
           kind == ZELCHECK_CHECKSUM_MISMATCH || kind == ZELCHECK_ALLOWED_LANGUAGE ||
           kind == ZELCHECK_ALLOWED_FONT || kind == ZELCHECK_ALLOWED_DELETED ||
           kind == ZELCHECK_CHECKSUM_SKIPPED;
}

// Kinds that only the checksum pass of level 2 finds.
bool IsChecksumFinding(int kind) {
    return kind == ZELCHECK_FILE_UNREADABLE || kind == ZELCHECK_CHECKSUM_MISMATCH ||
           kind == ZELCHECK_CHECKSUM_SKIPPED;
}

// What the observer saw of one check.
struct Recorder {
    const ZELUnicodeString* message = nullptr;
    std::size_t told = 0;
    int level = 0;
    int reported = 0;
    int coreqs = 0;
};

void OnFinding(void* user, const ZELCheckFinding* finding) {
    auto& recorder = *static_cast<Recorder*>(user);
    const std::size_t length = recorder.message->str().size();
    const std::string name = finding->name ? finding->name : "";
    const std::string what = std::string("finding ") + (finding->key ? finding->key : "(no key)") +
                             " for " + zelfuzz::Escaped(name);
    if (finding->reported ? length <= recorder.told : length != recorder.told) {
        Fail(what + (finding->reported ? " is reported and adds no text"
                                       : " is not reported and adds text"));
    }
    recorder.told = length;
    MustNotLeak(what, name);
    MustNotLeak(what + ", its message", finding->message ? finding->message : "");
    for (int i = 0; i < finding->paramCount; ++i) {
        MustNotLeak(what + ", a parameter", finding->params[i]);
    }
    recorder.reported += finding->reported ? 1 : 0;
    recorder.coreqs += finding->kind == ZELCHECK_COREQ ? 1 : 0;
    if (IsPathFinding(finding->kind) && name.rfind(Root() + "/", 0) != 0) {
        Fail(what + " names a path outside the installation's tree");
    }
    if (recorder.level < 1 && IsPathFinding(finding->kind)) {
        Fail(what + " at level " + std::to_string(recorder.level));
    }
    // Below level 2 a file is unreadable only when the system refused its lookup, and
    // then the finding says why.
    const bool refusedLookup = finding->kind == ZELCHECK_FILE_UNREADABLE && finding->reason;
    if (recorder.level != 2 && IsChecksumFinding(finding->kind) &&
        !(recorder.level == 1 && refusedLookup)) {
        Fail(what + " at level " + std::to_string(recorder.level));
    }
}

void RunCheck(ZELINSInstToc& inst, int level, int records) {
    ZELUnicodeString message;
    Recorder recorder;
    recorder.message = &message;
    recorder.level = level;
    const ZELCheckObserver observer{nullptr, OnFinding, &recorder};
    ZELCheckSetObserver(&observer);
    const int status = inst.CheckIntegrity(message, InstallDir().c_str(), level, records);
    ZELCheckSetObserver(nullptr);

    const std::string run =
        "check at level " + std::to_string(level) + ", records " + std::to_string(records);
    if (std::getenv("ZELFUZZ_SHOW")) {
        std::fprintf(stderr, "%s: status %d\n%s\n", run.c_str(), status, message.str().c_str());
    }
    MustNotLeak(run + ": the message", message.str());
    if (message.str().size() != recorder.told) {
        Fail(run +
             ": text without a finding: " + zelfuzz::Escaped(message.str().substr(recorder.told)));
    }
    if (status != 0 && status != 1 && status != 2) {
        Fail(run + " answers " + std::to_string(status));
    }
    if ((status == 1) != (recorder.reported == 0) || (status == 1) != message.str().empty()) {
        Fail(run + " answers " + std::to_string(status) + " after " +
             std::to_string(recorder.reported) +
             " reported findings: " + zelfuzz::Escaped(message.str()));
    }
    if ((status == 2) != (recorder.coreqs > 0)) {
        Fail(run + " answers " + std::to_string(status) + " after " +
             std::to_string(recorder.coreqs) + " co-requisite findings");
    }
}

// The fixed tree of the installation: path below the scratch tree, bytes.
const std::vector<std::pair<std::string, std::string>>& FixedFiles() {
    static const auto* const files = new std::vector<std::pair<std::string, std::string>>{
        {"a/b/c/d/e/f/g/os/code/bin/klm.dll", "framework, service pack one"},
        {"a/b/c/d/e/f/g/os/code/bin/klm2.dll", "more of the framework"},
        {"a/b/c/d/e/f/g/os/code/bin/klm-sp1.dll", "new in the service pack"},
        {"a/b/c/d/e/f/g/os/code/bin/pqr.dll", "the product"},
        {"a/b/c/d/e/f/g/os/code/data/klm.QMidx", "an index that changes as it is used"},
        {"a/b/c/d/e/f/g/os/resources/msgcatalog/French/klm.CATNls", "bonjour"},
        {"a/b/c/d/e/f/g/os/sp/readme.txt", "service pack one"},
        {"a/b/c/d/e/f/g/os/empty.txt", ""},
        {"a/b/c/d/e/f/g/os/one.bin", "\x01"},
        // Above the installation: an own line of two levels reaches it.
        {"a/b/c/d/e/f/shared/lib.dll", "shared"},
    };
    return *files;
}

// The files that the last input wrote beyond the fixed tree, with their bytes. An input
// writes only what differs from them, so that the fuzzer's small mutations cost a write
// or two.
std::map<std::string, std::string>& Current() {
    static auto* const current = new std::map<std::string, std::string>();
    return *current;
}

// What a wanted symbolic link holds in place of bytes: this mark, then its target.
constexpr std::string_view kLinkMark("\0link\0", 6);

// Writes a file, or makes a symbolic link, in place of whatever stood there (never through
// a link that the last input left).
bool WriteBytes(const std::string& relative, std::string_view bytes) {
    const fs::path file = fs::path(Root()) / relative;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        return false;
    }
    fs::remove(file, error);
    if (bytes.substr(0, kLinkMark.size()) == kLinkMark) {
        fs::create_symlink(std::string(bytes.substr(kLinkMark.size())), file, error);
        return !error;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Makes the scratch tree hold the fixed files and the wanted ones; false when a wanted one
// cannot be written (a directory stands in the way), and the input is then passed over.
bool Apply(const std::map<std::string, std::string>& wanted) {
    for (auto it = Current().begin(); it != Current().end();) {
        if (wanted.count(it->first) != 0) {
            ++it;
            continue;
        }
        const auto fixed = std::find_if(FixedFiles().begin(), FixedFiles().end(),
                                        [&](const auto& file) { return file.first == it->first; });
        if (fixed != FixedFiles().end()) {
            WriteBytes(fixed->first, fixed->second);
        } else {
            std::error_code ignored;
            fs::remove(fs::path(Root()) / it->first, ignored);
        }
        it = Current().erase(it);
    }
    for (const auto& [relative, bytes] : wanted) {
        const auto held = Current().find(relative);
        if (held != Current().end() && held->second == bytes) {
            continue;
        }
        Current().erase(relative);
        if (!WriteBytes(relative, bytes)) {
            return false;
        }
        Current()[relative] = bytes;
    }
    return true;
}

// The files of each unit and the owners of files, as the control files list them.
void ListFiles(const ZELINSInstToc& inst) {
    for (int i = 0; i < inst.GetNbToc(); ++i) {
        const std::string unit = zel::NameOf(inst.GetEntry(i)->GetName());
        const ZELResult<ZELUnitFiles> listed =
            ZELListUnitFiles(inst, InstallDir().c_str(), unit.c_str());
        if (!listed) {
            continue;
        }
        const ZELUnitFiles& files = listed.value();
        const std::string what = "the files of " + zelfuzz::Escaped(unit);
        for (const ZELListedFile& file : files.files) {
            MustNotLeak(what, file.listed);
            MustNotLeak(what, file.path);
        }
        for (const ZELCheckFindingValue& finding : files.findings) {
            MustNotLeak(what + ", a finding", finding.message);
        }
    }
    const ZELResult<ZELOwnerIndex> made = ZELOwnerIndex::Make(inst, InstallDir().c_str());
    if (!made) {
        return;
    }
    const ZELOwnerIndex& index = made.value();
    for (const ZELCheckFindingValue& finding : index.findings()) {
        MustNotLeak("the owner index, a finding", finding.message);
    }
    const ZELResult<std::vector<ZELFileOwner>> owners =
        index.OwnersOfListed((".\\" + SecretMark() + "-a").c_str());
    if (owners && !owners.value().empty()) {
        Fail("the owner index lists a line of the secret file");
    }
}

int ToInt(const std::vector<std::string>& words, int otherwise) {
    if (words.empty()) {
        return otherwise;
    }
    const long value = std::strtol(words.front().c_str(), nullptr, 10);
    return static_cast<int>(std::clamp(value, -1000L, 1000L));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    ::setenv("ZELReffilesPath", ReferenceDir().c_str(), 1);
    for (const auto& [relative, bytes] : FixedFiles()) {
        if (!WriteBytes(relative, bytes)) {
            Fail("cannot write " + relative);
        }
    }
    fs::create_directories(InstallDir() + "/control");
    fs::create_directories(ReferenceDir());
    std::ofstream secret(SecretFile(), std::ios::binary | std::ios::trunc);
    secret << SecretText();
    if (!secret.flush()) {
        Fail("cannot write " + SecretFile());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The fuzzer learns the mark from the comparisons that look for it: an input that holds
    // it would show it without any leak.
    if (input.find(SecretMark()) != std::string_view::npos) {
        return 0;
    }
    const std::vector<zelfuzz::Section> sections = zelfuzz::SplitSections(input);
    if (!StaysInScratchTree(sections)) {
        return 0;
    }
    // The kernel takes ".." after a link from where the link leads: with links, no line
    // may climb at all.
    if (zelfuzz::FindSection(sections, "link")) {
        for (const zelfuzz::Section& section : sections) {
            if (section.name == "control" && section.text.find("..") != std::string::npos) {
                return 0;
            }
        }
    }
    const zelfuzz::Section* request = nullptr;
    std::map<std::string, std::string> wanted;
    for (const zelfuzz::Section& section : sections) {
        const std::string& name = section.name;
        if (name == "inventory") {
            wanted["a/b/c/d/e/f/g/os/control/PRESENT"] = section.text;
        } else if (name == "pcfg") {
            wanted["a/b/c/d/e/f/g/os/control/PCFG.list"] = section.text;
        } else if (name == "nls") {
            wanted["a/b/c/d/e/f/g/os/NLS.txt"] = section.text;
        } else if (name == "skip") {
            wanted["ref/CI3SkippedFiles"] = section.text;
        } else if (name == "control" && IsPlainComponent(section.argument) &&
                   section.argument != "PRESENT") {
            wanted["a/b/c/d/e/f/g/os/control/" + section.argument] = section.text;
        } else if (name == "file" && IsInstallationPath(section.argument)) {
            wanted["a/b/c/d/e/f/g/os/" + section.argument] = section.text;
        } else if (name == "link" && IsLinkPath(section.argument)) {
            // A link stays in the scratch directory: a relative path that climbs no higher,
            // "/PATH" below the tree's root, or "!" the secret file beside the tree.
            const std::string target = section.text.substr(0, section.text.find_first_of("\r\n"));
            const std::string link = "a/b/c/d/e/f/g/os/" + section.argument;
            // The link's directory: "check" and the components of link but its last.
            const int depth = static_cast<int>(std::count(link.begin(), link.end(), '/')) + 1;
            if (target == "!") {
                wanted[link] = std::string(kLinkMark) + SecretFile();
            } else if (!target.empty() && target.front() == '/') {
                if (IsPlainRelativePath(target.substr(1), 16)) {
                    wanted[link] = std::string(kLinkMark) + Root() + target;
                }
            } else if (StaysInScratchDir(target, depth)) {
                wanted[link] = std::string(kLinkMark) + target;
            }
        } else if (name == "request") {
            request = &section;
        }
    }
    if (!Apply(wanted)) {
        return 0;
    }

    ZELINSInstToc inst;
    ZELUnicodeString message;
    if (inst.InitInst((InstallDir() + "/control/PRESENT").c_str(), message) != 1) {
        return 0;
    }
    bool levelGiven = false;
    const std::vector<std::string> level = zelfuzz::Setting(request, "level", &levelGiven);
    if (levelGiven) {
        RunCheck(inst, ToInt(level, 0), ToInt(zelfuzz::Setting(request, "records"), 0));
    } else {
        RunCheck(inst, 2, 0);
        RunCheck(inst, 1, 1);
    }
    ListFiles(inst);
    return 0;
}
