/*
 * Compares what is found on disk with the entries of a seal, and puts paths into the form the seal
 * uses. SealComparer indexes the sealed entries by path; Take looks a path up, marks it taken and
 * records its differences, and Finish adds the sealed paths left over and hands out the sorted
 * result. The lookup matches path text exactly, so SealRelative and SealPathOf must spell a path
 * as the seal does.
 */
#include "integrity/seal_pass.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "integrity/path_seal.h"
#include "platform/beneath.h"

namespace zel::integrity {

namespace {

std::uint64_t HashOf(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

} // namespace

// sealed_ is declared before taken_, so sealed_.size() is already that of the entries moved in.
SealComparer::SealComparer(std::vector<ZELSealEntry> sealed, bool times)
    : sealed_(std::move(sealed)), taken_(sealed_.size(), false), times_(times) {
    index_.Reset(sealed_.size());
    for (std::size_t i = 0; i < sealed_.size(); ++i) {
        const std::string& path = sealed_[i].path;
        const std::size_t held = index_.Insert(
            HashOf(path), [&](std::size_t at) { return sealed_[at].path == path; }, i);
        // A path sealed twice is compared once, with its first entry.
        if (held != i) {
            // Find gives the first entry's position, so without this mark Finish would report the
            // second one as no longer listed.
            taken_[i] = true;
        }
    }
}

std::size_t SealComparer::Find(const std::string& path) const {
    return index_.Find(HashOf(path), [&](std::size_t at) { return sealed_[at].path == path; });
}

bool SealComparer::Taken(const std::string& path) const {
    const std::size_t at = Find(path);
    return at != zel::PositionTable::kAbsent ? taken_[at] : unsealed_.count(path) != 0;
}

void SealComparer::Differ(int kind, const std::string& path, std::string expected,
                          std::string actual) {
    ZELSealFinding finding;
    finding.kind = kind;
    finding.path = path;
    finding.expected = std::move(expected);
    finding.actual = std::move(actual);
    found_.push_back(std::move(finding));
}

void SealComparer::Take(const PathSeal& now) {
    const std::string& path = now.entry ? now.entry->path : now.finding->path;
    const std::size_t at = Find(path);
    if (at == zel::PositionTable::kAbsent) {
        // A repeated path is not inserted again and so gives no second finding; one without an
        // entry is remembered but not reported.
        if (unsealed_.insert(path).second && now.entry) {
            Differ(ZELSEALF_UNSEALED, path, "", "");
        }
        return;
    }
    if (taken_[at]) {
        return;
    }
    // Marked before anything is compared, so that Finish does not report a path again that is gone
    // or could not be examined.
    taken_[at] = true;
    const ZELSealEntry& was = sealed_[at];
    if (!now.entry) {
        if (now.finding->kind == ZELSEALF_MISSING) {
            Differ(ZELSEALF_GONE, path, "", "");
        }
        return;
    }
    const ZELSealEntry& is = *now.entry;
    if (is.type != was.type) {
        Differ(ZELSEALF_TYPE, path, SealTypeText(was.type), SealTypeText(is.type));
        return;
    }
    if (was.type == ZELSEAL_LINK) {
        if (was.link != is.link) {
            Differ(ZELSEALF_LINK, path, was.link, is.link);
        }
        // For a link the target alone counts; mode, owner and group are not compared.
        return;
    }
    if (was.type == ZELSEAL_FILE) {
        if (was.size != is.size) {
            Differ(ZELSEALF_SIZE, path, std::to_string(was.size), std::to_string(is.size));
        }
        if (was.sha256 != is.sha256) {
            Differ(ZELSEALF_DIGEST, path, was.sha256, is.sha256);
        }
    }
    if (was.mode != is.mode) {
        Differ(ZELSEALF_MODE, path, SealModeText(was.mode), SealModeText(is.mode));
    }
    if (was.uid != is.uid) {
        Differ(ZELSEALF_OWNER, path, std::to_string(was.uid), std::to_string(is.uid));
    }
    if (was.gid != is.gid) {
        Differ(ZELSEALF_GROUP, path, std::to_string(was.gid), std::to_string(is.gid));
    }
    if (times_ && was.type == ZELSEAL_FILE &&
        (was.mtimeSeconds != is.mtimeSeconds || was.mtimeNanoseconds != is.mtimeNanoseconds)) {
        Differ(ZELSEALF_TIME, path, SealTimeText(was), SealTimeText(is));
    }
}

std::vector<ZELSealFinding> SealComparer::Finish(bool complete) {
    for (std::size_t i = 0; complete && i < sealed_.size(); ++i) {
        if (!taken_[i]) {
            Differ(ZELSEALF_NOT_LISTED, sealed_[i].path, "", "");
        }
    }
    // Stable, so that the findings of one path stay in the order Take recorded them, such as size
    // before digest.
    std::stable_sort(
        found_.begin(), found_.end(),
        [](const ZELSealFinding& a, const ZELSealFinding& b) { return a.path < b.path; });
    // Moves the list out instead of copying it, which makes Finish the last call on a comparer.
    return std::move(found_);
}

std::string SealRelative(const std::string& path, const std::string& root) {
    if (path == root) {
        return ".";
    }
    if (root == "/") {
        return path.substr(1);
    }
    // The separator test keeps "/opt/ab" from counting as beneath "/opt/a".
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/') {
        return path.substr(root.size() + 1);
    }
    // Above the root: up to the directory both share, then down.
    std::string up;
    // With root "/opt/b/c" and path "/opt/a/x", shared shrinks to "/opt/b" and then "/opt", up
    // becomes "../../", and the result is "../../a/x".
    std::string shared = root;
    while (shared != "/" &&
           !(path.size() > shared.size() && path.compare(0, shared.size(), shared) == 0 &&
             path[shared.size()] == '/')) {
        // At least one character stays, so cutting "/opt" leaves "/" and the loop ends.
        shared.resize(std::max<std::size_t>(shared.rfind('/'), 1));
        up += "../";
    }
    return up + path.substr(shared == "/" ? 1 : shared.size() + 1);
}

namespace {

// "/" and names, none empty, "." or "..": a path that joins its base as it is.
bool PlainListed(std::string_view listed) {
    if (listed.size() < 2 || listed.front() != '/' || listed.back() == '/') {
        return false;
    }
    for (std::size_t at = 0; at < listed.size();) {
        // The last name has no '/' after it; npos is then cut down to the size, which also ends
        // the loop.
        const std::size_t end = std::min(listed.find('/', at + 1), listed.size());
        const std::string_view name = listed.substr(at + 1, end - at - 1);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        at = end;
    }
    return true;
}

} // namespace

std::string SealPathOf(const UnitBase& base, const std::string& listed, const std::string& root) {
    const std::string& dir = base.beneath().path();
    if (PlainListed(listed)) {
        if (dir == root) {
            return listed.substr(1);
        }
        if (root == "/" || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                            dir[root.size()] == '/')) {
            // The listed path brings its own '/': root "/opt/z", dir "/opt/z/sub" and listed
            // "/bin/x" give "sub/bin/x".
            return dir.substr(root == "/" ? 1 : root.size() + 1) + listed;
        }
    }
    // Takes what plain joining cannot: a listed path with "..", "." or an empty name, or a base
    // that is not at or beneath the root.
    return SealRelative(zel::LexicalNormal(base.Resolved(listed)), root);
}

std::string SealPass::PathOf(const UnitBase& base, const std::string& listed) const {
    return SealPathOf(base, listed, root_);
}

} // namespace zel::integrity
