// The tool's --help, wrapped to the width of the reader's screen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace zeltoc_cli {

// The columns help is wrapped to: COLUMNS when it holds a number, else the width of the
// terminal on standard output, else 80; never fewer than 40, so that the descriptions beside
// the option names keep some room.
std::size_t HelpWidth();

// The lines of text filled to at most width columns, broken at blanks; a word longer than a
// line stands alone. Line feeds in the text are kept.
std::vector<std::string> Wrap(const std::string& text, std::size_t width);

// CLI11's help layout with every line wrapped to a width: descriptions beside the option and
// command names continue under their first line.
class HelpFormatter : public CLI::Formatter {
  public:
    explicit HelpFormatter(std::size_t width) : width_(width) {}

    std::string make_description(const CLI::App* app) const override;
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_footer(const CLI::App* app) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_option(const CLI::Option* opt, bool is_positional) const override;

  private:
    // The name column and its description, as CLI11 lays them out, wrapped.
    std::string Entry(const std::string& name, const std::string& description) const;
    // Every line of text wrapped, the continuation lines indented by indent blanks.
    std::string Block(const std::string& text, std::size_t indent) const;

    std::size_t width_;
};

} // namespace zeltoc_cli
