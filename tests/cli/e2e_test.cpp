// End-to-end tests of the zeltoc tool: each case of cases.txt runs the built zeltoc on a
// fixture tree and compares its standard output, standard error and exit status with the
// expected files under expected/ (a missing file means empty). The documents of --json
// cases are parsed back and compared as JSON. Absolute paths in the outputs are written
// ${EX} (examples/), ${FIX} (tests/cli/fixtures/) and ${TMP} (the case's own directory),
// and the free space of a file system as <FREE>. With ZELTOC_UPDATE_EXPECTED=1 the
// expected files are rewritten from what the tool does, for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "process.h"
#include "support/hostile.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

const std::string kTool = ZELTOC_EXE;
const std::string kCliDir = ZELTOC_CLI_DIR;
const std::string kExamples = ZELTOC_EXAMPLES_DIR;
const std::string kFixtures = kCliDir + "/fixtures";
const std::string kExpected = kCliDir + "/expected";
const std::string kSchemaDir = ZELTOC_SCHEMA_DIR;
// The validator of the JSON documents: the system's Python, where python3-jsonschema goes.
const std::string kPython = "/usr/bin/python3";

struct Case {
    std::string name;
    int status = 0;
    std::string setup;
    std::vector<std::string> env;
    std::vector<std::string> args;
    // path in the case's directory = expected file, compared after the run
    std::vector<std::pair<std::string, std::string>> files;
    int line = 0;
};

// Test names and failure messages show the case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return "";
    }
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Words separated by blanks; double quotes group a word that holds blanks.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) {
                words.push_back(word);
            }
            word.clear();
            any = false;
        } else {
            word.push_back(c);
            any = true;
        }
    }
    if (any) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t bar = line.find('|', from);
        fields.push_back(Trim(line.substr(from, bar == std::string::npos ? bar : bar - from)));
        if (bar == std::string::npos) {
            return fields;
        }
        from = bar + 1;
    }
}

// name | status | setup | env | arguments | files after the run
std::vector<Case> LoadCases() {
    std::vector<Case> cases;
    std::ifstream in(kCliDir + "/cases.txt");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (Trim(line).empty() || Trim(line)[0] == '#') {
            continue;
        }
        const std::vector<std::string> fields = Fields(line);
        Case c;
        c.line = number;
        c.name = fields.size() > 0 ? fields[0] : "";
        c.status = fields.size() > 1 ? std::atoi(fields[1].c_str()) : -1;
        c.setup = fields.size() > 2 && fields[2] != "-" ? fields[2] : "";
        if (fields.size() > 3 && fields[3] != "-") {
            c.env = Words(fields[3]);
        }
        if (fields.size() > 4) {
            c.args = Words(fields[4]);
        }
        if (fields.size() > 5 && fields[5] != "-") {
            for (const std::string& item : Words(fields[5])) {
                const std::size_t eq = item.find('=');
                c.files.emplace_back(item.substr(0, eq),
                                     eq == std::string::npos ? "" : item.substr(eq + 1));
            }
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return text;
    }
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

struct Places {
    std::string tmp;

    std::string Expand(const std::string& text) const {
        return ReplaceAll(ReplaceAll(ReplaceAll(text, "${TMP}", tmp), "${FIX}", kFixtures), "${EX}",
                          kExamples);
    }
    std::string Normalize(std::string text) const {
        text = ReplaceAll(text, tmp, "${TMP}");
        text = ReplaceAll(text, kFixtures, "${FIX}");
        text = ReplaceAll(text, kExamples, "${EX}");
        static const std::regex freeSpace("Free space: [0-9]+ bytes");
        return std::regex_replace(text, freeSpace, "Free space: <FREE> bytes");
    }
    void Normalize(ordered_json& json) const {
        if (json.is_string()) {
            json = Normalize(json.get<std::string>());
        } else if (json.is_structured()) {
            for (auto& [key, value] : json.items()) {
                if (key == "free" && value.is_number()) {
                    value = "<FREE>";
                } else {
                    Normalize(value);
                }
            }
        }
    }
};

std::string ReadFile(const std::string& path, bool* exists = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (exists) {
        *exists = static_cast<bool>(in);
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    if (text.empty()) {
        fs::remove(path);
        return;
    }
    std::ofstream(path, std::ios::binary) << text;
}

bool Updating() {
    const char* update = std::getenv("ZELTOC_UPDATE_EXPECTED");
    return update && std::string(update) == "1";
}

// The environment of a run: no variable of the library unless the case sets it.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "HOME"}) {
        if (const char* value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

class TempDir {
  public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "zeltoc-cli-XXXXXX").string();
        if (!::mkdtemp(templ.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        // The real path, as the tool prints it.
        path_ = fs::canonical(templ).string();
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Compares one output with its expected file (or rewrites the file).
void ExpectText(const std::string& what, const std::string& actual, const std::string& file) {
    if (Updating()) {
        WriteFile(file, actual);
        return;
    }
    const std::string expected = ReadFile(file);
    EXPECT_EQ(expected, actual) << what << " differs from " << file << "; it was:\n" << actual;
}

// The document holds to the JSON Schema of its command, as a real validator (Python's
// jsonschema) reads it; skipped where the validator is not installed.
void ExpectValidAgainstSchema(const std::string& actual) {
    TempDir tmp;
    const std::string file = tmp.path() + "/document.json";
    WriteFile(file, actual);
    const cli_test::Outcome outcome = cli_test::Run(
        kPython, {kCliDir + "/validate_json.py", kSchemaDir, file}, Environment({}), tmp.path());
    if (outcome.status == 77) {
        return;
    }
    EXPECT_EQ(0, outcome.status) << "the document does not hold to its schema:\n"
                                 << outcome.err << actual;
}

void ExpectJson(const Places& places, const std::string& actual, const std::string& file) {
    ordered_json document;
    try {
        document = ordered_json::parse(actual);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "standard output is not one JSON document (" << e.what() << "):\n"
                      << actual;
        return;
    }
    EXPECT_EQ(document.value("schema", 0), 3) << "the document lacks \"schema\": 3";
    ExpectValidAgainstSchema(actual);
    places.Normalize(document);
    if (Updating()) {
        WriteFile(file, document.dump(2) + "\n");
        return;
    }
    ordered_json expected;
    try {
        expected = ordered_json::parse(ReadFile(file));
    } catch (const std::exception& e) {
        ADD_FAILURE() << file << " is not JSON: " << e.what() << "; the document was:\n"
                      << document.dump(2);
        return;
    }
    EXPECT_EQ(expected, document) << "the document differs from " << file << "; it was:\n"
                                  << document.dump(2);
}

class CliCase : public ::testing::TestWithParam<Case> {};

TEST_P(CliCase, OutputsAndStatusAreAsExpected) {
    const Case& c = GetParam();
    ASSERT_FALSE(c.name.empty()) << "cases.txt line " << c.line;
    TempDir tmp;
    Places places{tmp.path()};
    if (!c.setup.empty()) {
        fs::copy(places.Expand(c.setup), tmp.path(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    std::vector<std::string> args;
    std::string outFile;
    std::string inFile;
    for (const std::string& arg : c.args) {
        // ">FILE": standard output goes to FILE, as a shell's redirection sends it; "<FILE":
        // standard input comes from FILE.
        if (arg.size() > 1 && arg[0] == '>') {
            outFile = places.Expand(arg.substr(1));
        } else if (arg.size() > 1 && arg[0] == '<') {
            inFile = places.Expand(arg.substr(1));
        } else {
            args.push_back(places.Expand(arg));
        }
    }
    std::vector<std::string> extra;
    for (const std::string& var : c.env) {
        extra.push_back(places.Expand(var));
    }

    const cli_test::Outcome outcome =
        cli_test::Run(kTool, args, Environment(extra), tmp.path(), outFile, inFile);

    SCOPED_TRACE("case " + c.name + " (cases.txt line " + std::to_string(c.line) + ")");
    EXPECT_EQ(c.status, outcome.status) << "standard error was:\n" << outcome.err;
    const std::string base = kExpected + "/" + c.name;
    const bool json = std::find(c.args.begin(), c.args.end(), "--json") != c.args.end();
    if (json && outFile.empty()) {
        ExpectJson(places, outcome.out, base + ".json");
    } else {
        ExpectText("standard output", places.Normalize(outcome.out), base + ".out");
    }
    ExpectText("standard error", places.Normalize(outcome.err), base + ".err");
    for (const auto& [path, expected] : c.files) {
        bool exists = false;
        const std::string content = ReadFile(places.Expand(path), &exists);
        EXPECT_TRUE(exists) << path << " is missing after the run";
        ExpectText(path, places.Normalize(content), kExpected + "/" + expected);
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCase, ::testing::ValuesIn(LoadCases()), CaseName);

TEST(CliCases, NamesAreUnique) {
    std::map<std::string, int> seen;
    for (const Case& c : LoadCases()) {
        EXPECT_EQ(0, seen[c.name]++) << c.name << " appears twice in cases.txt";
    }
}

// A signal during a check: the tool asks the library to stop, which it does before the
// next entry, with its message; the summary follows and the exit status tells the signal.
// The check is held in a call that blocks: its first progress line, written to a terminal
// whose output stays suspended (Ctrl-S). The signal must end that write, not restart it: a
// restarted write would wait for good.
TEST(CliInterrupt, ASignalStopsACheckBlockedInACall) {
    struct Case {
        int signal;
        int status;
        const char* expected;
    };
    for (const Case& c :
         {Case{SIGINT, 130, "interrupt_check"}, Case{SIGTERM, 143, "interrupt_check_sigterm"}}) {
        SCOPED_TRACE(c.expected);
        TempDir tmp;
        Places places{tmp.path()};
        fs::copy(kExamples + "/install", tmp.path(), fs::copy_options::recursive);
        cli_test::Child child =
            cli_test::Start(kTool, {"check", tmp.path() + "/linux64"}, Environment({}), tmp.path(),
                            /*errTerminal=*/true, /*errStopped=*/true);
        ASSERT_TRUE(cli_test::WaitUntilBlockedWritingErr(child));
        ASSERT_EQ(0, ::kill(child.pid, c.signal));
        const cli_test::Outcome outcome = cli_test::Finish(child);

        // The tool ends by itself, with the status of an interrupted check.
        EXPECT_FALSE(outcome.signaled) << outcome.err;
        EXPECT_EQ(c.status, outcome.status) << outcome.err;
        ExpectText("standard output", places.Normalize(outcome.out),
                   kExpected + "/" + c.expected + ".out");
        // The progress line never reached the terminal, so nothing is blanked out.
        EXPECT_EQ("", outcome.err);
    }
}

// On a terminal, the check shows its progress on standard error, one entry after the other
// on the same line, and clears it before the results.
TEST(CliProgress, ACheckOnATerminalShowsItsProgress) {
    cli_test::Child child =
        cli_test::Start(kTool, {"check", kExamples + "/install/linux64", "--level", "0"},
                        Environment({}), kCliDir, /*errTerminal=*/true);
    const cli_test::Outcome outcome = cli_test::Finish(child);
    EXPECT_EQ(0, outcome.status);
    EXPECT_NE(std::string::npos, outcome.err.find("\rchecking 1/13 SYSTEM")) << outcome.err;
    EXPECT_NE(std::string::npos, outcome.err.find("\rchecking 13/13 PartDesignDoc.prd"))
        << outcome.err;
    // The line is blanked out and the cursor put back at its start.
    EXPECT_EQ('\r', outcome.err.empty() ? '\0' : outcome.err.back()) << outcome.err;
}

// On a narrow terminal every redraw of the line stays short of the last column, so the
// line never wraps and the terminal never scrolls.
TEST(CliProgress, TheProgressLineIsCutToTheTerminalsWidth) {
    cli_test::Child child = cli_test::Start(
        kTool, {"check", kExamples + "/install/linux64", "--level", "0"}, Environment({}), kCliDir,
        /*errTerminal=*/true, /*errStopped=*/false, /*errColumns=*/20);
    const cli_test::Outcome outcome = cli_test::Finish(child);
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ(0u, outcome.err.find("\rchecking 1/13 SYSTE\r")) << outcome.err;
    std::size_t from = 0;
    int redraws = 0;
    while ((from = outcome.err.find('\r', from)) != std::string::npos) {
        const std::size_t next = outcome.err.find('\r', from + 1);
        const std::size_t end = next == std::string::npos ? outcome.err.size() : next;
        EXPECT_LE(end - from - 1, 19u) << outcome.err;
        from = end;
        ++redraws;
    }
    EXPECT_EQ(redraws, 15) << outcome.err;
}

std::vector<std::string> EntriesOf(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The writers of the tool (the metrics of a check, add-checksums) never replace a FIFO or a
// device by a regular file, never create a file where a dangling link points, and a FIFO
// given as the control file to read never holds add-checksums. The device, a copy of
// /dev/null made in the case's own directory, only where the suite runs as root.
TEST(CliWriters, NoWriterReplacesWhatIsNoRegularFile) {
    TempDir tmp;
    const std::string fifo = tmp.path() + "/fifo";
    const std::string device = tmp.path() + "/null";
    const std::string dangling = tmp.path() + "/dangling";
    fs::create_directory(tmp.path() + "/store");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, ::symlink("store/target", dangling.c_str()));
    std::vector<std::string> targets = {fifo, dangling};
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)));
        targets.push_back(device);
    } else {
        std::cout << "skipped: the device node needs root\n";
    }
    const std::string control = kFixtures + "/addsums/linux64/control/UNIT";
    for (const std::string& target : targets) {
        const std::string refusal =
            target == dangling ? dangling + " is a symbolic link to " + tmp.path() +
                                     "/store/target, which does not exist; nothing written\n"
                               : target + " is not a regular file; nothing written\n";
        struct Case {
            std::vector<std::string> args;
            std::string err;
        };
        const std::vector<Case> cases = {
            {{"check", kExamples + "/install/linux64", "--level", "0", "--metrics", target},
             refusal + "zeltoc: check: the metrics cannot be written to " + target +
                 (target == dangling ? ": No such file or directory\n" : "\n")},
            {{"add-checksums", control, target},
             refusal + "zeltoc: add-checksums: " + target + " not written\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args.front() + " writing " + target);
            const std::string kind = zeltest::KindOf(target);
            const std::vector<std::string> before = EntriesOf(tmp.path());
            const cli_test::Outcome outcome =
                cli_test::Run(kTool, c.args, Environment({}), tmp.path());
            EXPECT_EQ(2, outcome.status);
            EXPECT_EQ(c.err, outcome.err);
            EXPECT_EQ(kind, zeltest::KindOf(target));
            EXPECT_EQ(before, EntriesOf(tmp.path()));
            EXPECT_EQ("missing", zeltest::KindOf(tmp.path() + "/store/target"));
        }
    }
    // Read as the control file, a FIFO or a device is refused at once, and NEW not written.
    std::vector<std::string> olds = {fifo};
    if (root) {
        olds.push_back(device);
    }
    for (const std::string& old : olds) {
        SCOPED_TRACE("add-checksums reading " + old);
        const std::string created = tmp.path() + "/NEW";
        const cli_test::Outcome outcome =
            cli_test::Run(kTool, {"add-checksums", old, created}, Environment({}), tmp.path());
        EXPECT_EQ(2, outcome.status);
        EXPECT_EQ("zeltoc: add-checksums: " + old + ": not a regular file, so no control file; " +
                      created + " not written\n",
                  outcome.err);
        EXPECT_EQ("missing", zeltest::KindOf(created));
    }
}

// A lock file that is a hard link to another file is never taken: the other file is not
// truncated to a pid nor given PRESENT's owner and mode, by a dry run, a refused removal or
// one that would go ahead (and then writes nothing).
TEST(CliWriters, ALockFileLinkedToAnotherFileIsLeftAlone) {
    TempDir tmp;
    fs::copy(kExamples + "/install", tmp.path(), fs::copy_options::recursive);
    const std::string present = tmp.path() + "/linux64/control/PRESENT";
    const std::string before = ReadFile(present);
    const std::string victim = tmp.path() + "/victim";
    WriteFile(victim, "keep me\n");
    ASSERT_EQ(0, ::chmod(victim.c_str(), 0620));
    ASSERT_EQ(0, ::chmod(present.c_str(), 0644));
    ASSERT_EQ(0, ::link(victim.c_str(), (present + ".lock").c_str()));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"remove", "--dry-run", "--present", present, "PartDraftLink.prd"}, 0, ""},
        {{"remove", "--present", present, "MATH"}, 1, ""},
        {{"remove", "--present", present, "PartDraftLink.prd"},
         2,
         "zeltoc: remove: " + present +
             ".lock is not a regular file of a single name, so it is not taken as the "
             "lock of " +
             present + "; nothing written\nzeltoc: remove: " + present + " not written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const cli_test::Outcome outcome = cli_test::Run(kTool, c.args, Environment({}), tmp.path());
        EXPECT_EQ(c.status, outcome.status) << outcome.err;
        if (!c.err.empty()) {
            EXPECT_EQ(c.err, outcome.err);
        }
        EXPECT_EQ("keep me\n", ReadFile(victim));
        struct stat st {};
        ASSERT_EQ(0, ::stat(victim.c_str(), &st));
        EXPECT_EQ(0620u, st.st_mode & 07777);
        EXPECT_EQ(2u, st.st_nlink);
        EXPECT_EQ(before, ReadFile(present));
    }
}

} // namespace
