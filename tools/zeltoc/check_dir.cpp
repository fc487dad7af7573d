/*
 * Lists the files in a control directory that no inventory entry accounts for. Entry names and
 * three fixed file names count as known, and so do copies, locks and temporaries made from them,
 * which KeptFor reduces to the name they stand for.
 */
#include "check_dir.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "cli.h"

namespace zeltoc_cli {

namespace {

// The name a copy, lock or temporary stands for: NAME-old, NAME.lock, NAME.tmp and six
// letters or digits; the name itself otherwise.
std::string KeptFor(const std::string& name) {
    // The tail must be shorter than the name, so a file called just -old or .lock stays itself.
    const auto ends = [&name](std::string_view tail) {
        return name.size() > tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail.data(), tail.size()) == 0;
    };
    if (ends("-old")) {
        return name.substr(0, name.size() - 4);
    }
    if (ends(".lock")) {
        return name.substr(0, name.size() - 5);
    }
    // Ten is the length of .tmp and six characters: PRESENT.tmpa1B2c3 has 17, so tmp is 7 and
    // PRESENT remains.
    const std::size_t tmp = name.size() >= 10 ? name.size() - 10 : std::string::npos;
    if (tmp != std::string::npos && tmp > 0 && name.compare(tmp, 4, ".tmp") == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(tmp) + 4, name.end(),
                    [](unsigned char c) { return std::isalnum(c) != 0; })) {
        return name.substr(0, tmp);
    }
    return name;
}

} // namespace

std::vector<std::string> StrayControlFiles(const std::string& dir, const ZELINSInstToc& inventory) {
    namespace fs = std::filesystem;
    std::unordered_set<std::string> known{"PRESENT", "PCFG.list", "SEAL.mtree"};
    for (int i = 0; i < inventory.GetNbToc(); ++i) {
        known.insert(inventory.GetEntry(i)->GetName());
    }
    std::string native = dir;
    std::replace(native.begin(), native.end(), '\\', '/');
    std::vector<std::string> stray;
    std::error_code error;
    // A directory that cannot be opened sets error, and the result is empty.
    for (fs::directory_iterator it(fs::path(native) / "control", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        // The full name is tried too, since an entry's own name may end in -old.
        if (known.count(name) == 0 && known.count(KeptFor(name)) == 0) {
            stray.push_back(name);
        }
    }
    std::sort(stray.begin(), stray.end());
    return stray;
}

} // namespace zeltoc_cli
