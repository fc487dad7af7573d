/*
 * Refills CLI11's help texts to a fixed number of columns. The overrides of HelpFormatter pass
 * descriptions, usage and footer through Block, and commands and options through Entry, which
 * places the name and leaves the description to Block. Block in turn breaks its lines with Wrap.
 * The width is given once, at construction.
 */
#include "help.h"

#include <algorithm>

#include <cstdlib>
#include <sstream>
#include <utility>

#include <sys/ioctl.h>
#include <unistd.h>

#include "cli.h"

namespace zeltoc_cli {

std::size_t HelpWidth() {
    constexpr std::size_t kNarrowest = 40;
    std::size_t width = 80;
    const char* columns = std::getenv("COLUMNS");
    char* end = nullptr;
    const long fromEnv = columns ? std::strtol(columns, &end, 10) : 0;
    struct winsize size {};
    // The whole value must be a positive number: "80x" leaves end before the x and is passed over
    // in favour of the terminal.
    if (columns && end != columns && *end == '\0' && fromEnv > 0) {
        width = static_cast<std::size_t>(fromEnv);
    } else if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
               size.ws_col > 0) {
        width = size.ws_col;
    }
    return width < kNarrowest ? kNarrowest : width;
}

std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        std::string line;
        std::istringstream words(paragraph);
        // Reading by words turns runs of blanks into one and drops leading ones, so indentation in
        // the text is lost. A blank line has no words and is kept as an empty line.
        for (std::string word; words >> word;) {
            // At width 10, "alpha beta" fits exactly (5 + 1 + 4). An empty line takes any word,
            // which keeps a too long one from leaving an empty line before it.
            if (!line.empty() && DisplayWidth(line) + 1 + DisplayWidth(word) > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string HelpFormatter::Block(const std::string& text, std::size_t indent) const {
    std::string out;
    // The first line gets no indent, as the caller has already placed it. The indent must be
    // smaller than the width, since the subtraction is unsigned.
    for (const std::string& line : Wrap(text, width_ - indent)) {
        out += (out.empty() ? "" : "\n" + std::string(indent, ' ')) + line;
    }
    return out;
}

// At width 60 the descriptions start at column 20 or less, at width 40 at column 6 or less.
std::string HelpFormatter::Entry(const std::string& name, const std::string& description) const {
    // On a narrow screen the descriptions move left, so that they keep about 40 columns
    // instead of a word or two a line; the names then stand on lines of their own.
    const std::size_t column =
        std::min(get_column_width(), std::max<std::size_t>(6, width_ > 40 ? width_ - 40 : 0));
    // The two leading blanks count towards the column when the name is measured.
    std::string out = "  " + name;
    if (!description.empty()) {
        // A name that fills its column has its description on the lines below.
        out = DisplayWidth(out) >= column ? out + "\n" + std::string(column, ' ')
                                          : PadRight(out, column);
        out += Block(description, column);
    }
    return out + "\n";
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    // An empty text is returned as it is, so that it adds no blank line to the help.
    const std::string text = CLI::Formatter::make_description(app);
    return text.empty() ? text : Block(text, 0) + "\n";
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
    return Block(CLI::Formatter::make_usage(app, std::move(name)), 2) + "\n";
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
    const std::string text = CLI::Formatter::make_footer(app);
    return text.empty() ? text : Block(text, 0) + "\n";
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    return Entry(sub->get_display_name(true), sub->get_description());
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool is_positional) const {
    return Entry(make_option_name(opt, is_positional) + make_option_opts(opt),
                 make_option_desc(opt));
}

} // namespace zeltoc_cli
