// What the harnesses share: a scratch directory for the files they hand the library, and a
// way to stop on a broken property so that libFuzzer keeps the input.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace zelfuzz {

// Where the scratch directories go: $TMPDIR when set, else /dev/shm when it is there (the
// harnesses write their inputs once each, and memory is the fastest place for that), else
// the system's temporary directory.
inline std::string ScratchParent() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') {
        return tmpdir;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path().string();
}

// Removes the scratch directories of processes that are gone: a harness that crashes, or
// that the fuzzer stops, leaves its directory behind.
inline void RemoveOrphanedScratchDirs(const std::string& parent) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = item.path().filename().string();
        constexpr std::string_view kPrefix = "zeltoc-fuzz-";
        if (name.rfind(kPrefix, 0) != 0) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(item.path(), ignored);
        }
    }
}

// One directory a process under ScratchParent(), named after the process and removed at
// exit. The
// library never sees the fuzzer's own files, and parallel fuzzing processes do not meet.
inline const std::string& ScratchDir() {
    // Never destroyed: the exit handler that removes the directory runs after the static
    // destructors of the objects made before it was registered.
    static const std::string* const dir = [] {
        RemoveOrphanedScratchDirs(ScratchParent());
        auto* path = new std::string(ScratchParent() + "/zeltoc-fuzz-" +
                                     std::to_string(::getpid()) + "-XXXXXX");
        if (::mkdtemp(path->data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchDir(), ignored);
        });
        return path;
    }();
    return *dir;
}

// Writes bytes exactly as given, making the directories on the way; answers the path.
inline std::string WriteFile(const std::string& relative, std::string_view bytes) {
    const std::filesystem::path file = std::filesystem::path(ScratchDir()) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::abort();
    }
    return file.string();
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text with its control and non-ASCII bytes escaped, so a report shows every byte.
inline std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out.push_back(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out;
}

// A property of the library does not hold: say which and stop, so the input is kept.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\n*** property broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The library reads no catalog and writes no trace unless a harness asks for it.
inline void QuietEnvironment() {
    ::unsetenv("ZELMsgCatalogPath");
    ::unsetenv("ZELTraceNames");
}

} // namespace zelfuzz

namespace zelfuzz {

// A TOC input: the TOC file, and after a line "=PCFG.list=" the visibility list written
// beside it (none without that line).
struct TocInput {
    std::string toc;
    bool hasVisibility = false;
    std::string visibility;
};

inline TocInput SplitTocInput(std::string_view data) {
    constexpr std::string_view kMarker = "\n=PCFG.list=\n";
    TocInput input;
    const std::size_t at = data.find(kMarker);
    if (at == std::string_view::npos) {
        input.toc = std::string(data);
        return input;
    }
    // The TOC keeps the line feed of its last line.
    input.toc = std::string(data.substr(0, at + 1));
    input.hasVisibility = true;
    input.visibility = std::string(data.substr(at + kMarker.size()));
    return input;
}

// Writes the TOC as dir/name and the visibility list beside it (or removes an old one);
// answers the TOC's path.
inline std::string WriteTocInput(const TocInput& input, const std::string& dir,
                                 const std::string& name) {
    const std::string visibility = ScratchDir() + "/" + dir + "/PCFG.list";
    if (input.hasVisibility) {
        WriteFile(dir + "/PCFG.list", input.visibility);
    } else {
        std::error_code ignored;
        std::filesystem::remove(visibility, ignored);
    }
    return WriteFile(dir + "/" + name, input.toc);
}

} // namespace zelfuzz

namespace zelfuzz {

// A section of an input: a line "[name]" or "[name argument]" starts it, and it holds the
// bytes up to the next such line, each line with its line feed, exactly as given. Bytes
// before the first section are a comment. The planner scenarios of the tests have this form.
struct Section {
    std::string name;
    std::string argument;
    std::string text;
};

inline std::vector<Section> SplitSections(std::string_view data) {
    std::vector<Section> sections;
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t end = data.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? data.size() : end + 1;
        std::string_view line = data.substr(at, next - at);
        std::string_view bare = line;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) {
            bare.remove_suffix(1);
        }
        if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']' &&
            bare.find_first_of("[]", 1) == bare.size() - 1) {
            const std::string_view inside = bare.substr(1, bare.size() - 2);
            const std::size_t space = inside.find(' ');
            Section section;
            section.name = std::string(inside.substr(0, space));
            if (space != std::string_view::npos) {
                section.argument = std::string(inside.substr(space + 1));
            }
            sections.push_back(std::move(section));
        } else if (!sections.empty()) {
            sections.back().text.append(line);
        }
        at = next;
    }
    return sections;
}

// The first section of that name, or null.
inline const Section* FindSection(const std::vector<Section>& sections, std::string_view name) {
    for (const Section& section : sections) {
        if (section.name == name) {
            return &section;
        }
    }
    return nullptr;
}

// The blank-separated words of a text.
inline std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string_view::npos) {
        const std::size_t end = text.find_first_of(" \t\r\n", at);
        words.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? text.size() : end;
    }
    return words;
}

// The settings of a "[request]" section: for each line "key words...", the words after
// the key, the last line of a key winning.
inline std::vector<std::string> Setting(const Section* request, std::string_view key,
                                        bool* given = nullptr) {
    std::vector<std::string> value;
    if (given) {
        *given = false;
    }
    if (!request) {
        return value;
    }
    std::size_t at = 0;
    const std::string& text = request->text;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::vector<std::string> words = Words(std::string_view(text).substr(at, end - at));
        if (!words.empty() && words.front() == key) {
            words.erase(words.begin());
            value = std::move(words);
            if (given) {
                *given = true;
            }
        }
        at = end + 1;
    }
    return value;
}

// The lines of a text without their line feeds; a last line without one counts.
inline std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A name as a caller hands it in a 48-character field: cut to the field's 47 characters.
inline void CopyName(std::string_view name, char (&field)[48]) {
    const std::size_t length = std::min<std::size_t>(name.size(), sizeof field - 1);
    name.copy(field, length);
    field[length] = '\0';
}

} // namespace zelfuzz
