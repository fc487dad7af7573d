// What the harnesses share: a scratch directory for the files they hand the library, and a
// way to stop on a broken property so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace zelfuzz {

// One directory a process under the system's temporary directory, removed at exit. The
// library never sees the fuzzer's own files, and parallel fuzzing processes do not meet.
inline const std::string& ScratchDir() {
    // Never destroyed: the exit handler that removes the directory runs after the static
    // destructors of the objects made before it was registered.
    static const std::string* const dir = [] {
        auto* path = new std::string(
            (std::filesystem::temp_directory_path() / "zeltoc-fuzz-XXXXXX").string());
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
