// "--" ends the options: every word after it is an argument, even one that starts with '-'.
// CLI11 (2.1) ends a command at "--" once its positional arguments have their least count,
// so that "checksum a -- -n" would give -n to no one; the tool therefore hands CLI11 the
// words after "--" as plain words, each that starts with '-' marked, and takes the mark off
// once they are parsed.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zeltoc_cli {

// The words of the command line as CLI11's parse takes them (last first), without the first
// "--" and with the words after it that start with '-' marked.
std::vector<std::string> ParseWords(int argc, char** argv);

// Takes the mark off the values of the positional arguments of command.
void UnmarkPositionals(CLI::App& command);

// The text with every mark taken off (a message that quotes a word).
std::string Unmarked(std::string text);

} // namespace zeltoc_cli
