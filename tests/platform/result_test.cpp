// The result of the value interfaces: a value or an error, never both, and the error that a
// caught exception becomes.
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/current_error.h"
#include "zeltoc/result.h"

namespace {

using Ints = ZELResult<std::vector<int>>;

TEST(Result, HoldsTheValueOrTheError) {
    // The success side: asking a good result for its error is allowed and gives a default
    // ZELError.
    const Ints value(std::vector<int>{1, 2});
    ASSERT_TRUE(value.ok());
    EXPECT_TRUE(static_cast<bool>(value));
    EXPECT_EQ(*value, (std::vector<int>{1, 2}));
    EXPECT_EQ(value->size(), 2u);
    EXPECT_EQ(value.error(), ZELError());

    // An empty value is a value, not a failure.
    EXPECT_TRUE(Ints(std::vector<int>()).ok());

    const Ints failed(ZELError{ZELErrorCode::OutOfMemory, "F: out of memory", "reason"});
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_EQ(failed.error().code, ZELErrorCode::OutOfMemory);
    EXPECT_EQ(failed.error().message, "F: out of memory");
    EXPECT_EQ(failed.error().systemReason, "reason");
    // The value of a failed result is never made up: value() throws, as an empty std::optional
    // does. The cast discards the returned reference on purpose.
    EXPECT_THROW(static_cast<void>(failed.value()), std::bad_optional_access);

    // A result without its value never passes for a success.
    EXPECT_EQ(Ints(ZELError{}).error().code, ZELErrorCode::Internal);
}

TEST(Result, ComparesValuesAndErrors) {
    // The two errors share their code and differ only in the message, so a comparison by code
    // alone would fail the last row.
    const ZELError memory{ZELErrorCode::OutOfMemory, "F: out of memory", ""};
    const ZELError other{ZELErrorCode::OutOfMemory, "G: out of memory", ""};
    struct Row {
        const char* what;
        Ints a;
        Ints b;
        bool equal;
    };
    // The third row uses an empty vector, because a failed result must not equal an empty value.
    const Row rows[] = {
        {"equal values", std::vector<int>{1}, std::vector<int>{1}, true},
        {"different values", std::vector<int>{1}, std::vector<int>{2}, false},
        {"a value and an error", std::vector<int>{}, memory, false},
        {"equal errors", memory, memory, true},
        {"different messages", memory, other, false},
    };
    for (const Row& row : rows) {
        // Both operators are checked for each row, so they cannot disagree with each other.
        EXPECT_EQ(row.a == row.b, row.equal) << row.what;
        EXPECT_EQ(row.a != row.b, !row.equal) << row.what;
    }
    // A result can also be compared with a bare vector, and a failed one differs even from an
    // empty vector.
    EXPECT_TRUE(Ints(std::vector<int>{3}) == std::vector<int>{3});
    EXPECT_TRUE(Ints(memory) != std::vector<int>{});
}

// The exception being handled, as the error the interface answers.
ZELError ErrorOfThrown(void (*raise)()) {
    try {
        raise();
    } catch (...) {
        // CurrentError is given only the name to put in front, so it has to be called while the
        // exception is still being handled, inside the catch block.
        return zel::CurrentError("ZELSomething");
    }
    return ZELError();
}

TEST(Result, ACaughtExceptionBecomesItsError) {
    struct Row {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the rows capture nothing.
        void (*raise)();
        ZELError error;
    };
    // The name given to CurrentError comes first in each message. Only bad_alloc gets a system
    // reason; a standard exception gives its what() text, and a thrown int, which has none, gets a
    // fixed phrase.
    const Row rows[] = {
        {"memory",
         [] { throw std::bad_alloc(); },
         {ZELErrorCode::OutOfMemory, "ZELSomething: out of memory", "Cannot allocate memory"}},
        {"a standard exception",
         [] { throw std::runtime_error("it broke"); },
         {ZELErrorCode::Internal, "ZELSomething: it broke", ""}},
        {"anything else",
         [] { throw 7; },
         {ZELErrorCode::Internal, "ZELSomething: an unexpected failure", ""}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ErrorOfThrown(row.raise), row.error) << row.what;
    }
}

} // namespace
