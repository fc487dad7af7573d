// What every subcommand of the zeltoc tool shares: exit statuses, the tool's messages,
// loading the library's files, type and package names, and the JSON document.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text_escape.h"
#include "zeltoc/zeltoc.h"

namespace CLI {
class App;
}

namespace zeltoc_cli {

// Keys keep their order in a document, so that the output reads as documented.
using Json = nlohmann::ordered_json;

// The version of the document's fields; raised only when a field changes its meaning.
inline constexpr int kJsonSchema = 3;

// 0 success or nothing wrong; 1 a negative answer or problems found; 2 bad usage or a
// file that cannot be loaded; 130 a check stopped by Ctrl-C, as a shell reports it.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNegative = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

struct Context {
    bool json = false;
};

// A subcommand that CLI11 has parsed, run after the parse.
struct Command {
    CLI::App* app = nullptr;
    std::function<int(const Context&)> run;
};

// Each registers its subcommand on the application.
Command RegisterLevels(CLI::App& app);
Command RegisterInstalled(CLI::App& app);
Command RegisterList(CLI::App& app);
Command RegisterPlan(CLI::App& app);
Command RegisterCheck(CLI::App& app);
Command RegisterChecksum(CLI::App& app);
Command RegisterAddChecksums(CLI::App& app);
Command RegisterRemove(CLI::App& app);
Command RegisterValidate(CLI::App& app);
Command RegisterRdepends(CLI::App& app);
Command RegisterDepends(CLI::App& app);
Command RegisterShow(CLI::App& app);
Command RegisterUnowned(CLI::App& app);
Command RegisterDiff(CLI::App& app);
Command RegisterFiles(CLI::App& app);
Command RegisterOwner(CLI::App& app);
Command RegisterSeal(CLI::App& app);

// Whether the inventory has an entry of that name, of any type.
bool IsEntry(const ZELINSInstToc& inventory, const std::string& name);

// A message of the tool from the catalog "zeltoc" (along ZELMsgCatalogPath, as the
// library's own), with the English default: each "%s" of the default takes the next
// parameter, which the catalog's text takes as /p1 to /p4.
std::string Message(const char* key, const char* defaultFormat,
                    std::initializer_list<std::string> params = {});

// Writes text to standard error, ended by one line feed, and flushes it.
void PrintError(const std::string& text);

// The text of a library message string, without the line feeds that end it.
std::string Text(const ZELUnicodeString& message);
// The lines of a text, empty ones dropped.
std::vector<std::string> Lines(const std::string& text);

// The width of a text in columns: UTF-8 sequences count one (a catalog's texts and the labels
// may hold them); every other byte counts one.
std::size_t DisplayWidth(const std::string& text);
// The text followed by blanks up to width columns.
std::string PadRight(const std::string& text, std::size_t width);

// The names of the content types and package kinds, as the TOC lines write them.
std::optional<ZELINSType> ParseType(const std::string& text);
std::optional<ZELINSPkg> ParsePkg(const std::string& text);
std::string TypeName(ZELINSType type);
std::string PkgName(ZELINSPkg pkg);
// Every accepted name, for --help and the checks of CLI11.
std::vector<std::string> TypeNames();
std::vector<std::string> PkgNames();

// The processors online, at most 1024: the default number of threads of --jobs.
int OnlineProcessors();

// The inventory of an installation directory: DIR/control/PRESENT.
std::string PresentOf(const std::string& installDir);

// Loads an inventory or a medium; null with the reason in error when it cannot be loaded
// (a hint in the words of forms, the command's), and in failure, when given, why and on which line
// (0: none) as the library told it.
struct LoadFailure {
    ZELINSLoadError error = ZELINS_LoadOk;
    int line = 0;
    int system = 0; // the system's errno, when the file could not be opened or read
};
struct InputForms;
std::unique_ptr<ZELINSInstToc> LoadInventory(const std::string& path, const InputForms& forms,
                                             std::string& error, LoadFailure* failure = nullptr);
std::unique_ptr<ZELINSMediaToc> LoadMedia(const std::string& path, const InputForms& forms,
                                          std::string& error, LoadFailure* failure = nullptr);
// The number of a loaded file's last line when it has no line feed (so it is no entry, and
// a rewrite from the entries would drop it); 0 when every line is ended.
int UnterminatedLastLine(const ZELINSToc& toc);

// Unit names as the library takes them: 48-character fields. A name longer than a field
// holds is refused here rather than cut, so that two names never become one; nullopt
// with the reason in error.
struct NameArray {
    std::unique_ptr<_TabcharNameLength[]> names;
    uint64_t count = 0;
};
std::optional<NameArray> MakeNames(const std::vector<std::string>& names, std::string& error);

// One way in which a unit needs another, as a sentence, and as a JSON object (`unit`,
// `pkg`, `kind`: prerequisite, if-requisite, framework or service-pack, `needed`,
// `condition` or null, `depth`).
std::string NeedText(const ZELINSNeed& need);
Json NeedJson(const ZELINSNeed& need);

// {"schema": 3, "command": name}
Json Document(const std::string& command);
// Writes the document on standard output. Bytes that are not UTF-8 (labels in a
// single-byte encoding) are replaced rather than refused.
void EmitJson(const Json& document);

// Standard output of the tool: std::cout writes through it while it is installed. It keeps
// the first write error, so that a result that did not reach its reader (a full disk,
// /dev/full) is reported instead of ending as a success.
class CheckedOutput : public std::streambuf {
  public:
    // Puts itself behind std::cout until it is destroyed.
    CheckedOutput();
    ~CheckedOutput() override;
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // Flushes what is buffered; 0 when everything written so far reached standard output,
    // else the errno of the first failed write.
    int Finish();

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    // Writes the buffered bytes; false once a write failed.
    bool Drain();

    char buffer_[1 << 16];
    int error_ = 0;
    std::streambuf* previous_ = nullptr;
};

// Reports a failure that ends the command: the message on standard error and, with
// --json, a document with its "error"; answers the exit status.
int Fail(const Context& ctx, const std::string& command, const std::string& message, int status);

} // namespace zeltoc_cli
