// The names nearest to a misspelt command or option, for "did you mean" hints.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zeltoc_cli {

// The candidates nearest to word, in their given order: those at the smallest edit distance
// (a swap of two neighbours counts one), if it is small for the word's length, or else the
// ones that word is the only prefix of. Empty when nothing is near.
std::vector<std::string> Nearest(const std::string& word,
                                 const std::vector<std::string>& candidates);

// The hint line for a misspelt word: "Did you mean check?", "Did you mean --jobs or
// --json?"; empty when nothing is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// The long and short option names a command accepts (with its dashes), the global ones
// included.
std::vector<std::string> OptionNames(const CLI::App& command);

} // namespace zeltoc_cli
