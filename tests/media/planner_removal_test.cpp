// GetSizeFilesToRemove and GetMaxSizeCaf: sums of chosen size slots and the largest size
// of the named units, without planning.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "planner_support.h"

namespace {

using plantest::Names;
using plantest::Unit;

Unit Slotted(const std::string& name, int seq, const std::string& slots, uint64_t size,
             const std::string& type = "code") {
    Unit unit;
    unit.name = name;
    unit.seq = seq;
    unit.slots = slots;
    unit.size = size;
    unit.type = type;
    if (type == "documentation") {
        unit.pkg = "PDO";
    }
    return unit;
}

// S: slot k holds 2^k, and a ninth slot that is never read; T30, T50: contributions of 30
// and 50; Three: only three slots; Zero: no slot; Doc: a documentation unit; W twice, the
// code unit first.
std::vector<std::string> Medium() {
    return plantest::MediaLines(
        {Slotted("S", 3, "1 2 4 8 16 32 64 128 1000 ", 100), Slotted("T30", 4, "30 ", 300),
         Slotted("T50", 5, "20 30 ", 50), Slotted("Three", 6, "1 2 4 ", 7),
         Slotted("Zero", 7, "", 0), Slotted("Doc", 8, "5 ", 900, "documentation"),
         Slotted("W", 9, "7 ", 1), Slotted("W", 10, "9 ", 2000, "documentation")});
}

class RemovalSizes : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(setup_.Loaded()) << setup_.Error(); }
    plantest::Setup setup_{Medium()};
};

struct RemoveCase {
    int excludeMask;
    std::vector<std::string> names;
    uint64_t total;
    uint64_t maxSize;
};

void PrintTo(const RemoveCase& c, std::ostream* os) {
    *os << "mask " << c.excludeMask << " names";
    for (const std::string& name : c.names) {
        *os << ' ' << name;
    }
}

class FilesToRemove : public RemovalSizes, public testing::WithParamInterface<RemoveCase> {};

TEST_P(FilesToRemove, SumsTheSlotsLeftInByTheMask) {
    const RemoveCase& c = GetParam();
    const Names names(c.names);
    uint64_t maxSize = 99;
    EXPECT_EQ(
        setup_.Media().GetSizeFilesToRemove(c.excludeMask, names.Size(), names.Data(), maxSize),
        c.total);
    EXPECT_EQ(maxSize, c.maxSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesToRemove,
    testing::Values(
        // Slots 0 to 7 count unless their bit is set; only the low 8 bits matter; a
        // single contributing unit leaves no largest of several.
        RemoveCase{0, {"S"}, 255, 0}, RemoveCase{255, {"S", "T30"}, 0, 0},
        RemoveCase{128, {"S"}, 127, 0}, RemoveCase{256, {"S"}, 255, 0},
        RemoveCase{-1, {"S", "T50"}, 0, 0}, RemoveCase{0x180, {"S", "T30"}, 157, 127},
        RemoveCase{0x0F, {"S", "T50"}, 240, 0}, RemoveCase{0, {"T30", "T50"}, 80, 50},
        RemoveCase{0, {"T50"}, 50, 0},
        // A name given twice counts twice.
        RemoveCase{0, {"T50", "T50"}, 100, 50},
        // A line with three slots contributes those three.
        RemoveCase{0, {"Three", "T30"}, 37, 30},
        // Names not on the medium are passed over; contributions all 0 but one.
        RemoveCase{0, {"X", "T30"}, 30, 0}, RemoveCase{0, {"T30", "Zero"}, 30, 0},
        RemoveCase{0, {}, 0, 0},
        // Any type; the first entry of a name in file order.
        RemoveCase{0, {"Doc", "T30"}, 35, 30}, RemoveCase{0, {"W", "T30"}, 37, 30}));

TEST_F(RemovalSizes, MoreThan4096NamesCountNothing) {
    Names names;
    for (int i = 0; i <= 4096; ++i) {
        names.Add("T30");
    }
    uint64_t maxSize = 99;
    EXPECT_EQ(setup_.Media().GetSizeFilesToRemove(0, names.Size(), names.Data(), maxSize), 0u);
    EXPECT_EQ(maxSize, 0u);
    EXPECT_EQ(setup_.Media().GetMaxSizeCaf(names.Size(), names.Data()), 0u);
}

TEST_F(RemovalSizes, MaxSizeCafIsTheLargestSizeOfTheNamedUnits) {
    const ZELINSMediaToc& media = setup_.Media();
    const Names all{"S", "T30", "X", "T50"};
    EXPECT_EQ(media.GetMaxSizeCaf(all.Size(), all.Data()), 300u);
    const Names missing{"X", "Y"};
    EXPECT_EQ(media.GetMaxSizeCaf(missing.Size(), missing.Data()), 0u);
    EXPECT_EQ(media.GetMaxSizeCaf(0, all.Data()), 0u);
    // Any type, and the first W in file order (size 1, not 2000).
    const Names typed{"Doc", "W"};
    EXPECT_EQ(media.GetMaxSizeCaf(typed.Size(), typed.Data()), 900u);
    const Names w{"W"};
    EXPECT_EQ(media.GetMaxSizeCaf(w.Size(), w.Data()), 1u);
}

// Sums that do not fit in 64 bits, or that would read as all bits set, are refused: all
// bits set, maxSize 0 and a message in the information message, never a wrapped total.
TEST(RemovalSizesOverflow, RefusesATotalThatDoesNotFit) {
    const std::string half = "9223372036854775808 ";
    const std::string all = "18446744073709551615 ";
    plantest::Setup setup(plantest::MediaLines(
        {Slotted("H1", 3, half, 0), Slotted("H2", 4, half, 0), Slotted("Slots", 5, half + half, 0),
         Slotted("All", 6, all, 0), Slotted("One", 7, "1 ", 0)}));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    struct Case {
        std::vector<std::string> names;
        uint64_t total;
        uint64_t maxSize;
    };
    const Case cases[] = {
        {{"H1", "H2"}, plantest::kFailed, 0}, // the total wraps
        {{"Slots"}, plantest::kFailed, 0},    // one unit's slots wrap
        {{"All"}, plantest::kFailed, 0},      // the total is the failure value
        {{"All", "One"}, plantest::kFailed, 0},
        {{"H1", "One"}, (uint64_t{1} << 63) + 1, uint64_t{1} << 63},
    };
    for (const Case& c : cases) {
        const Names names(c.names);
        uint64_t maxSize = 99;
        ZELINSToc::sResetInfoMsg();
        EXPECT_EQ(setup.Media().GetSizeFilesToRemove(0, names.Size(), names.Data(), maxSize),
                  c.total)
            << c.names.front();
        EXPECT_EQ(maxSize, c.maxSize) << c.names.front();
        EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(),
                  c.total == plantest::kFailed
                      ? "ZELINSMediaToc::GetSizeFilesToRemove: the total size is too large to be "
                        "counted\n"
                      : "")
            << c.names.front();
        ZELINSToc::sClearInfoMsg();
    }
}

} // namespace
