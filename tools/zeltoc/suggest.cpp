/*
 * Turns a mistyped command or option into a hint that names the likeliest candidates. DidYouMean
 * asks Nearest for them and joins them into one sentence, or gives an empty string when there are
 * none. Nearest compares by edit distance with leading dashes removed, and tries prefixes only
 * when no candidate is close enough. OptionNames builds a candidate list from a CLI11 command and
 * its parents.
 */
#include "suggest.h"

#include <algorithm>
#include <cstddef>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

// Edit distance where inserting, deleting or replacing one character, or swapping two
// neighbours, counts one (the optimal string alignment distance).
std::size_t Distance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b, so row and
    // column 0 are pure insertions or deletions.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= m; ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap continues from the cell before both characters: "ab" against "ba" takes
            // d[0][0] + 1 = 1, where two replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// An option's name without its dashes: "--j" is as near to "-j" as a name can be.
std::string Letters(const std::string& word) {
    // For an empty or all-dash word the search gives npos, on which substr would throw; the word's
    // size yields an empty string instead.
    return word.substr(std::min(word.find_first_not_of('-'), word.size()));
}

} // namespace

std::vector<std::string> Nearest(const std::string& word,
                                 const std::vector<std::string>& candidates) {
    // One edit in a short word, two from five letters on: farther guesses are noise.
    const std::string letters = Letters(word);
    const std::size_t limit = letters.size() >= 5 ? 2 : 1;
    std::size_t best = limit + 1;
    std::vector<std::string> nearest;
    for (const std::string& candidate : candidates) {
        const std::string name = Letters(candidate);
        // A one-letter option is only ever meant by its own letter.
        const std::size_t distance =
            name.size() == 1 && name != letters ? limit + 1 : Distance(letters, name);
        if (distance > limit) {
            continue;
        }
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best &&
            std::find(nearest.begin(), nearest.end(), candidate) == nearest.end()) {
            nearest.push_back(candidate);
        }
    }
    // The prefix pass compares whole words, dashes included: "--ver" is 4 edits from "--version",
    // over its limit of 1, yet is found here.
    if (!nearest.empty() || letters.size() < 2) {
        return nearest;
    }
    for (const std::string& candidate : candidates) {
        if (candidate.size() > word.size() && candidate.compare(0, word.size(), word) == 0) {
            nearest.push_back(candidate);
        }
    }
    if (nearest.size() != 1) {
        nearest.clear();
    }
    return nearest;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::vector<std::string> nearest = Nearest(word, candidates);
    if (nearest.empty()) {
        return {};
    }
    std::string names;
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        if (i > 0) {
            names += i + 1 == nearest.size() ? " or " : ", ";
        }
        names += nearest[i];
    }
    return Message("zeltoc.Msg_DidYouMean", "Did you mean %s?", {names});
}

std::vector<std::string> OptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    // CLI11 gives the names without dashes, so they are put back. The command's own options come
    // first, then those of each parent up to the root.
    for (const CLI::App* app = &command; app != nullptr; app = app->get_parent()) {
        for (const CLI::Option* option : app->get_options()) {
            for (const std::string& name : option->get_lnames()) {
                names.push_back("--" + name);
            }
            for (const std::string& name : option->get_snames()) {
                names.push_back("-" + name);
            }
        }
    }
    return names;
}

} // namespace zeltoc_cli
