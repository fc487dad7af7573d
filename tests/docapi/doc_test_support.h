// Helpers of the documentation interface tests: scratch directories, environment
// variables for the length of a test, reading the interface's outputs, and a fixture that
// starts every test from the state of a freshly loaded library.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docapi/doc_state.h"
#include "zeltoc/docapi.h"
#include "zeltoc/toc.h"

namespace doctest {

inline std::string Fixture(const std::string& relative) {
    return std::string(ZEL_FIXTURES_DIR) + "/docapi/" + relative;
}

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zeltoc-docapi-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = name.data();
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes bytes exactly as given (directories created); answers the path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path file(File(relative));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file.string();
    }
    // Copies a fixture file; answers the copy's path.
    std::string Copy(const std::string& fixture, const std::string& relative) const {
        const std::filesystem::path file(File(relative));
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(Fixture(fixture), file,
                                   std::filesystem::copy_options::overwrite_existing);
        return file.string();
    }

  private:
    std::string path_;
};

// The bytes of a file; "<missing>" when it cannot be opened.
inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

using CountFn = int (*)(int*);
using TextFn = int (*)(int, char*);

inline int Count(CountFn fn) {
    int count = -12345;
    EXPECT_EQ(fn(&count), 0);
    return count;
}

// Texts 1 to n of a label function, and a check that n + 1 and 0 are out of range.
inline std::vector<std::string> Texts(TextFn fn, int n) {
    std::vector<std::string> texts;
    char buffer[256];
    for (int i = 1; i <= n; ++i) {
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(fn(i, buffer), 0) << "position " << i;
        texts.emplace_back(buffer);
    }
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(fn(n + 1, buffer), -1) << "position " << n + 1;
    EXPECT_EQ(fn(0, buffer), -1);
    EXPECT_EQ(buffer[0], '#') << "an out-of-range position wrote into the buffer";
    return texts;
}

// Every text the function gives for the count it is bounded by.
inline std::vector<std::string> All(CountFn count, TextFn fn) {
    return Texts(fn, Count(count));
}

// Each test starts from a library whose documentation state is as the process began,
// without catalog or trace, and with an empty information message.
class DocApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zel::docapi::ResetState();
        ZELINSToc::sResetInfoMsg();
    }
    void TearDown() override {
        zel::docapi::ResetState();
        ZELINSToc::sClearInfoMsg();
    }
    ScopedEnv catalog_{"ZELMsgCatalogPath", std::nullopt};
    ScopedEnv traces_{"ZELTraceNames", std::nullopt};
    ScopedEnv driver_{"PXB_RQT_IN", std::nullopt};
};

} // namespace doctest
