// Helpers of the documentation interface tests: fixture paths, reading the interface's
// outputs, and a fixture that starts every test from the state of a freshly loaded library.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docapi/doc_state.h"
#include "support/scratch.h"
#include "zeltoc/docapi.h"
#include "zeltoc/toc.h"

namespace doctest {

inline std::string Fixture(const std::string& relative) {
    return std::string(ZEL_FIXTURES_DIR) + "/docapi/" + relative;
}

using zeltest::ScopedEnv;
using zeltest::ScratchDir;
using zeltest::Slurp;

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
