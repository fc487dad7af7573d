/*
 * Answers two questions from the control files of an installation: which files a unit lists, and
 * which units list a file. ZELListUnitFiles obtains one unit's control text, places it on a base
 * directory and locates each listed path. ZELOwnerIndex::Make goes through the control files of
 * the whole toc once and fills two maps, by resolved path and by path as written; the OwnersOf
 * queries then look up without reading control files again. Keys must be built by the same rules
 * in Make and in the queries. Both readers run inside CollectFindings, so problems come back as
 * findings, while exceptions are carried around it and become an error result.
 */
#include "zeltoc/unit_files.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "integrity/control_file.h"
#include "integrity/element_core.h"
#include "integrity/findings.h"
#include "integrity/listed_path.h"
#include "integrity/text_file.h"
#include "platform/beneath.h"
#include "platform/current_error.h"
#include "platform/path.h"

namespace zel::integrity {

namespace {

// Goes through the toc in order, passing over null entries; the first exact match of the name
// wins, and null means that the unit is not in the toc.
const ZELINSUnitToc* FindEntry(const ZELINSInstToc& toc, std::string_view name) {
    for (int i = 0; i < toc.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = toc.GetEntry(i);
        if (entry && name == entry->GetName()) {
            return entry;
        }
    }
    return nullptr;
}

// The unit's control text as the walk obtains it, with the files it was read from and the
// names its own line may carry. False after a reported problem.
struct UnitText {
    std::string text;
    std::vector<std::string> controlFiles;
    std::vector<std::string> ownNames;
    // The control file named when its own line climbs too far.
    std::string controlFile;
};

// Fills unit step by step, so after a false return its content is not to be used; the problem has
// then gone to report.
bool ObtainUnitText(const ZELINSInstToc& toc, Reporter& report, const std::string& dir,
                    const ZELINSUnitToc& entry, UnitText& unit) {
    const OwningDirectory controlDir(dir + "/control/");
    const std::string name = entry.GetName();
    const ZELINSType type = entry.GetType();
    if (!ControlFilePresent(report, controlDir, name, type)) {
        return false;
    }
    const int spkLevelInst = toc.GetSPKLevel(1);
    int spkMax = 0;
    std::string base;
    // At level 0 base stays empty and spkMax stays 0, which leads to the branch below that names
    // the unit's own control file.
    if (spkLevelInst > 0) {
        base = SpkBaseName(name);
        spkMax = SpkMaximum(toc, base, type);
    }
    SeenIndex seen;
    if (!ObtainControlText(toc, report, spkLevelInst, spkMax, seen, base.c_str(), type, controlDir,
                           name, unit.text)) {
        return false;
    }
    unit.ownNames = {name};
    if (spkLevelInst > 0 && spkMax > 0) {
        // With base "AB" and spkMax 3 this is "AB.3"; the unit's own lines may then carry its
        // name, "AB.3" or "AB", and "AB.3" is the control file named in reports.
        const std::string highest = base + "." + std::to_string(spkMax);
        unit.ownNames.push_back(highest);
        unit.ownNames.push_back(base);
        unit.controlFile = controlDir.PathOf(highest);
        unit.controlFiles.push_back(unit.controlFile);
        // The base's control file is added to the list only when IsInstalled answers exactly 0 for
        // it.
        if (toc.IsInstalled(base.c_str(), type) == 0) {
            unit.controlFiles.push_back(controlDir.PathOf(base));
        }
    } else {
        unit.controlFile = controlDir.PathOf(name);
        unit.controlFiles.push_back(unit.controlFile);
    }
    return true;
}

// Strictly beneath: dir itself does not count. The character after the prefix must be '/', so
// "/opt/zel2" is not beneath "/opt/zel". Both paths must be normal, since only text is compared.
bool IsBeneath(std::string_view path, std::string_view dir) {
    // "/" ends in its own separator, so the general test would look for a second one and refuse
    // "/usr".
    if (dir == "/") {
        return path.size() > 1 && path.front() == '/';
    }
    return path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/';
}

// The last name of a normal path, and its directory.
std::string_view LeafOf(std::string_view path) {
    return path.substr(path.rfind('/') + 1);
}
std::string DirectoryOf(std::string_view path) {
    const std::size_t last = path.rfind('/');
    // A path directly under the root, such as "/x", has its last '/' at 0; cutting there would
    // leave an empty directory instead of "/".
    return last == 0 ? std::string("/") : std::string(path.substr(0, last));
}

// Puts together what DirectoryOf and LeafOf took apart; "/" is left out as a prefix so that "/"
// and "x" give "/x", not "//x".
std::string Joined(const std::string& dir, std::string_view leaf) {
    return (dir == "/" ? std::string() : dir) + "/" + std::string(leaf);
}

// A path as control files write it, compared: '\' throughout, one leading '\' and no ".".
std::string ListedKey(std::string_view written) {
    // "./bin/x", "bin/x" and "\bin\x" all become "\bin\x". Upper and lower case are kept, and an
    // empty text becomes "\".
    std::string key(written);
    for (char& c : key) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (key.size() >= 2 && key[0] == '.' && key[1] == '\\') {
        // Only the dot goes; the '\' behind it becomes the leading one.
        key.erase(0, 1);
    }
    if (key.empty() || key.front() != '\\') {
        key.insert(key.begin(), '\\');
    }
    return key;
}

} // namespace

} // namespace zel::integrity

using namespace zel::integrity;

namespace {

// The collector takes a failure inside the check for a check that vouches for nothing; a
// listing that could not be made is an error instead, so the failure is carried past it.
template <typename Body> std::function<int()> Carried(std::exception_ptr& failure, Body body) {
    // failure is held by reference and must outlive the returned function; body is copied, but
    // whatever it captured by reference must live on as well.
    return [&failure, body]() -> int {
        try {
            return body();
        } catch (...) {
            // The 0 returned next looks like an ordinary result to the collector, so the caller
            // has to test failure before it uses what was collected.
            failure = std::current_exception();
            return 0;
        }
    };
}

} // namespace

ZELResult<ZELUnitFiles> ZELListUnitFiles(const ZELINSInstToc& toc, const char* installDir,
                                         const char* unit) {
    try {
        // With both arguments null, the missing unit name is the one reported.
        if (!unit || !installDir) {
            return zel::ErrorOf(ZELErrorCode::InvalidArgument, "ZELListUnitFiles",
                                unit ? "no installation directory" : "no unit name");
        }
        ZELUnitFiles files;
        const ZELINSUnitToc* entry = FindEntry(toc, unit);
        if (!entry) {
            // A unit that is not in the toc is no error: the result goes back before installed is
            // set.
            return files;
        }
        files.installed = true;
        const std::string dir = CleanInstallDir(installDir);
        CheckContext context = CheckContext::Installed();
        std::exception_ptr failure;
        const auto list = [&] {
            ZELUnicodeString message;
            // Needed by the Reporter, but not what decides here: the lambda returns 1 once the
            // lines were read and 0 when the text or its base could not be had.
            int status = 1;
            Reporter report(context, message, 0, status);
            const UnitScope scope(context, entry->GetName());
            UnitText text;
            if (!ObtainUnitText(toc, report, dir, *entry, text)) {
                return 0;
            }
            // Stored before the base is looked for, so the control files are named even when no
            // file can be listed.
            files.controlFiles = text.controlFiles;
            InstallRoot root(dir);
            const UnitBase* base = PlaceText(report, root, text.text, text.ownNames,
                                             text.controlFile, entry->GetType());
            if (!base) {
                return 0;
            }
            for (const std::string_view line : SplitLines(text.text)) {
                if (line.empty()) {
                    continue;
                }
                const ListedLine parsed = ParseListedLine(line);
                ZELListedFile file;
                // The caller gets the path as the control file writes it, while the parsed form
                // serves to build the shown path and to find the state.
                file.listed = std::string(parsed.written);
                if (parsed.hasCheckSum) {
                    file.checkSum = std::string(parsed.checkSum);
                }
                file.path = base->Shown(parsed.listed);
                file.state = LocateListed(*base, parsed.listed);
                files.files.push_back(std::move(file));
            }
            // Read, even with a line left out for its length: that finding is told beside.
            return 1;
        };
        ZELCheckResult collected = CollectFindings(context, 1, Carried(failure, list));
        // Tested before collected is used, since a carried exception has left files incomplete;
        // the outer catch turns it into the error result.
        if (failure) {
            std::rethrow_exception(failure);
        }
        // Any status other than 1 is told as 0, so callers see just read or not read.
        files.status = collected.status == 1 ? 1 : 0;
        files.findings = std::move(collected.findings);
        return files;
    } catch (...) {
        return zel::CurrentError("ZELListUnitFiles");
    }
}

struct ZELOwnerIndex::Impl {
    // Both maps hold positions, not pointers, because this vector moves its elements as it grows;
    // owners may only be appended to.
    std::vector<ZELFileOwner> owners;
    // Positions in owners by resolved path and by the path as written.
    std::unordered_map<std::string, std::vector<std::size_t>> byPath;
    // Holds every line that was read, including those without a base or a resolved key, which
    // byPath lacks.
    std::unordered_map<std::string, std::vector<std::size_t>> byListed;
    int read = 0;
    std::vector<ZELCheckFindingValue> findings;

    // Returns copies, in the order of the toc and then of the lines; a path listed twice by one
    // unit appears twice, and an unknown key gives an empty list.
    std::vector<ZELFileOwner>
    Lookup(const std::unordered_map<std::string, std::vector<std::size_t>>& index,
           const std::string& key) const {
        std::vector<ZELFileOwner> found;
        const auto at = index.find(key);
        if (at != index.end()) {
            for (const std::size_t i : at->second) {
                found.push_back(owners[i]);
            }
        }
        return found;
    }
};

namespace {

// The key under which a listed path is found: its absolute path beneath the base, its
// directory resolved through the links that stay beneath it (one resolution a directory);
// none for a path that leaves the base.
class PathKeys {
  public:
    std::optional<std::string> Of(const UnitBase& base, const std::string& listed) {
        if (!listed.empty() && listed.front() != '/') {
            return std::nullopt;
        }
        const std::string& top = base.beneath().path();
        const std::string normal = zel::LexicalNormal(base.Resolved(listed));
        // Tested on the text first, so a path that climbs out through ".." is refused before any
        // directory is resolved.
        if (!IsBeneath(normal, top)) {
            return std::nullopt;
        }
        const std::string directory = DirectoryOf(normal);
        auto known = directories_.find(directory);
        if (known == directories_.end()) {
            std::optional<std::string> resolved = zel::ResolvedPath(directory);
            if (resolved->empty()) {
                // Not there: its files are named as the control file writes them.
                resolved = directory;
            } else if (*resolved != top && !IsBeneath(*resolved, top)) {
                // The empty value is cached as well, so further files of a directory that leads
                // outside are refused without resolving it again.
                resolved.reset();
            }
            known = directories_.emplace(directory, std::move(resolved)).first;
        }
        if (!known->second) {
            return std::nullopt;
        }
        // The last name is not resolved: a file that is itself a link is found under its own name.
        // If "/opt/zel/lib" leads to "/opt/zel/lib64", then "/lib/x" beneath "/opt/zel" gets the
        // key "/opt/zel/lib64/x".
        return Joined(*known->second, LeafOf(normal));
    }

  private:
    std::unordered_map<std::string, std::optional<std::string>> directories_;
};

} // namespace

// Leaves impl_ empty; the queries treat such an index as one without owners.
ZELOwnerIndex::ZELOwnerIndex() = default;

ZELResult<ZELOwnerIndex> ZELOwnerIndex::Make(const ZELINSInstToc& toc, const char* installDir) {
    try {
        if (!installDir) {
            return zel::ErrorOf(ZELErrorCode::InvalidArgument, "ZELOwnerIndex::Make",
                                "no installation directory");
        }
        ZELOwnerIndex index;
        index.impl_ = std::make_unique<Impl>();
        Impl& impl = *index.impl_;
        const std::string dir = CleanInstallDir(installDir);
        const OwningDirectory controlDir(dir + "/control/");
        CheckContext context = CheckContext::Installed();
        std::exception_ptr failure;
        const auto readAll = [&] {
            ZELUnicodeString message;
            int status = 1;
            Reporter report(context, message, 0, status);
            InstallRoot root(dir);
            // Shared by all units, so a directory that many of them list files in is resolved
            // once.
            PathKeys keys;
            for (int i = 0; i < toc.GetNbToc(); ++i) {
                const ZELINSUnitToc& entry = *toc.GetEntry(i);
                const UnitScope scope(context, entry.GetName());
                const ZELINSType type = entry.GetType();
                const std::string name = entry.GetName();
                const std::string controlPath = controlDir.PathOf(name);
                std::string text;
                // Documentation products need none.
                if (!ControlFilePresent(report, controlDir, name, type,
                                        entry.GetPkg() != ZELINS_PDO)) {
                    // A unit without a usable control file is left out alone; the loop goes on
                    // with the next one.
                    continue;
                }
                if (!ReadControlText(report, OwnedFile{&controlDir, name}, type, text)) {
                    continue;
                }
                // Counted once the text is read, whether or not a base is found for it afterwards.
                ++impl.read;
                // Without a base, the listed paths are still found as written.
                const UnitBase* base =
                    PlaceText(report, root, text, {entry.GetName()}, controlPath, type);
                for (const std::string_view line : SplitLines(text)) {
                    if (line.empty()) {
                        continue;
                    }
                    const ListedLine parsed = ParseListedLine(line);
                    // The position this owner will have; it is taken before the push_back below,
                    // and nothing else may be appended in between.
                    const std::size_t at = impl.owners.size();
                    ZELFileOwner owner;
                    owner.unit = entry.GetName();
                    owner.type = static_cast<int>(type);
                    owner.listed = std::string(parsed.written);
                    if (base) {
                        owner.path = base->Shown(parsed.listed);
                        // Without a key, for a path that leaves the base, the owner can still be
                        // found by its listed path.
                        if (std::optional<std::string> key = keys.Of(*base, parsed.listed)) {
                            impl.byPath[*key].push_back(at);
                        }
                    }
                    impl.byListed[ListedKey(parsed.written)].push_back(at);
                    impl.owners.push_back(std::move(owner));
                }
            }
            return status;
        };
        ZELCheckResult collected =
            CollectFindings(context, toc.GetNbToc(), Carried(failure, readAll));
        if (failure) {
            std::rethrow_exception(failure);
        }
        // The collected status is not passed on; a caller learns of units that could not be read
        // from the findings and from controlFilesRead.
        impl.findings = std::move(collected.findings);
        return ZELResult<ZELOwnerIndex>(std::move(index));
    } catch (...) {
        return zel::CurrentError("ZELOwnerIndex::Make");
    }
}

// The destructor and the moves are defined here because they need the complete Impl.
ZELOwnerIndex::~ZELOwnerIndex() = default;
ZELOwnerIndex::ZELOwnerIndex(ZELOwnerIndex&&) noexcept = default;
ZELOwnerIndex& ZELOwnerIndex::operator=(ZELOwnerIndex&&) noexcept = default;

ZELResult<std::vector<ZELFileOwner>> ZELOwnerIndex::OwnersOfPath(const char* path) const {
    try {
        if (!path) {
            return zel::ErrorOf(ZELErrorCode::InvalidArgument, "ZELOwnerIndex::OwnersOfPath",
                                "no path");
        }
        if (!impl_ || !*path) {
            return std::vector<ZELFileOwner>();
        }
        const std::string normal = zel::LexicalAbsolute(zel::NativePath(path));
        // The root has no last name to look up.
        if (normal == "/") {
            return std::vector<ZELFileOwner>();
        }
        const std::string directory = DirectoryOf(normal);
        // Follows the rules of PathKeys: the directory is resolved, a missing one is taken as
        // written, and the last name stays as it is. A path outside the bases needs no test, since
        // it has no key in the map.
        std::string resolved = zel::ResolvedPath(directory);
        if (resolved.empty()) {
            resolved = directory;
        }
        return impl_->Lookup(impl_->byPath, Joined(resolved, LeafOf(normal)));
    } catch (...) {
        return zel::CurrentError("ZELOwnerIndex::OwnersOfPath");
    }
}

ZELResult<std::vector<ZELFileOwner>> ZELOwnerIndex::OwnersOfListed(const char* listed) const {
    try {
        if (!listed) {
            return zel::ErrorOf(ZELErrorCode::InvalidArgument, "ZELOwnerIndex::OwnersOfListed",
                                "no path");
        }
        if (!impl_) {
            return std::vector<ZELFileOwner>();
        }
        // No file system access here: the same rewriting as in Make decides the match, so '/' and
        // '\' are interchangeable.
        return impl_->Lookup(impl_->byListed, ListedKey(listed));
    } catch (...) {
        return zel::CurrentError("ZELOwnerIndex::OwnersOfListed");
    }
}

int ZELOwnerIndex::controlFilesRead() const {
    return impl_ ? impl_->read : 0;
}

const std::vector<ZELCheckFindingValue>& ZELOwnerIndex::findings() const {
    // Static, so that the reference returned for an index without impl_ stays valid after the
    // call.
    static const std::vector<ZELCheckFindingValue> kNone;
    return impl_ ? impl_->findings : kNone;
}
