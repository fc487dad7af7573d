/*
 * Carries the words after the first "--" through CLI11 by putting a control character before a
 * leading '-', and strips it from the parsed values. ParseWords runs before the parse;
 * UnmarkPositionals runs after it and before the command reads its variables. Unmarked also serves
 * messages that quote a word.
 */
#include "end_of_options.h"

#include <CLI/CLI.hpp>

namespace zeltoc_cli {

namespace {

// No word of a command line starts with it that CLI11 could take for an option.
constexpr char kMark = '\x01';

} // namespace

std::vector<std::string> ParseWords(int argc, char** argv) {
    std::vector<std::string> words;
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // Only the first "--" is dropped; a later one starts with '-' and is marked like any other
        // such word.
        if (!ended && word == "--") {
            ended = true;
            continue;
        }
        if (ended && !word.empty() && word[0] == '-') {
            word.insert(word.begin(), kMark);
        }
        words.push_back(std::move(word));
    }
    return {words.rbegin(), words.rend()};
}

void UnmarkPositionals(CLI::App& command) {
    for (CLI::Option* option : command.get_options()) {
        if (!option->get_positional() || option->count() == 0) {
            continue;
        }
        const std::vector<std::string> results = option->results();
        bool marked = false;
        for (const std::string& result : results) {
            marked = marked || (!result.empty() && result[0] == kMark);
        }
        if (!marked) {
            continue;
        }
        option->clear();
        for (const std::string& result : results) {
            option->add_result(Unmarked(result));
        }
        // The parse has already stored the marked values in the bound variable, so the callback
        // runs again to store the clean ones.
        option->run_callback();
    }
}

std::string Unmarked(std::string text) {
    std::erase(text, kMark);
    return text;
}

} // namespace zeltoc_cli
