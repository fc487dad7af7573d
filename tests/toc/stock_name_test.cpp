// Name lists and the filling that the queries share.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toc/name_list.h"
#include "zeltoc/stock_name.h"

namespace {

// Works for both list types, as it needs only GetNbName and GetName. Names beyond the count are
// not looked at, even if their bytes are still in the list.
template <class List> std::vector<std::string> Names(List& list) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < list.GetNbName(); ++i) {
        out.emplace_back(list.GetName(static_cast<int>(i)));
    }
    return out;
}

TEST(StockName, ResetKeepsTheBytesButCountsNothing) {
    auto list = std::make_unique<ZELINSStockName>();
    // Reset returns the list's own name array, and the caller fills it directly. The count does
    // not follow by itself: it must be written through GetNbNameAddress.
    _TabcharNameLength* names = list->Reset();
    std::strcpy(names[0], "KLM");
    *list->GetNbNameAddress() = 1;
    EXPECT_EQ(list->GetNbName(), 1u);
    EXPECT_EQ(list->Reset(), names);
    EXPECT_EQ(list->GetNbName(), 0u);
    // Only the count went back to 0, so a slot that is not filled again still shows its former
    // name.
    EXPECT_STREQ(list->GetName(0), "KLM");
}

TEST(StockName, AssignmentCopiesNamesAndLabelPointers) {
    static const char* const label = "Label of KLM";
    auto from = std::make_unique<ZELINSStockName>();
    auto to = std::make_unique<ZELINSStockName>();
    std::strcpy(from->Reset()[1], "MNO");
    from->GetTabLabel()[1] = label;
    *from->GetNbNameAddress() = 2;
    *to = *from;
    EXPECT_EQ(to->GetNbName(), 2u);
    EXPECT_STREQ(to->GetName(1), "MNO");
    // Compares addresses, not text: the list copies the pointer to a label, so the label must
    // outlive each list that refers to it. Here it is static.
    EXPECT_EQ(to->GetLabel(1), label);
}

TEST(StockNameInst, CapacityZeroHoldsNoArrays) {
    // A negative capacity is taken as 0. Reset and GetTabLabel then return null, so a caller must
    // check the capacity before writing through them.
    for (const int capacity : {0, -5}) {
        ZELINSStockNameInst list(capacity);
        EXPECT_EQ(list.Capacity(), 0);
        EXPECT_EQ(list.Reset(), nullptr);
        EXPECT_EQ(list.GetTabLabel(), nullptr);
        EXPECT_EQ(list.GetNbName(), 0u);
        ZELINSStockNameInst copy(list);
        EXPECT_EQ(copy.Reset(), nullptr);
    }
}

TEST(StockNameInst, CopiesOwnTheirArrays) {
    static const char* const label = "Label";
    auto original = std::make_unique<ZELINSStockNameInst>(3);
    std::strcpy(original->Reset()[2], "PQR");
    original->GetTabLabel()[2] = label;
    *original->GetNbNameAddress() = 3;

    ZELINSStockNameInst copied(*original);
    // Starts with room for one name, so the assignment has to take over the capacity of 3 along
    // with the contents.
    ZELINSStockNameInst assigned(1);
    assigned = *original;
    ZELINSStockNameInst& self = assigned;
    assigned = self; // assigning a list to itself keeps it
    // Changing the original after the copying shows up any shared name array: a copy that shared
    // it would now read "XXX".
    std::strcpy(original->GetName(2), "XXX");
    for (ZELINSStockNameInst* list : {&copied, &assigned}) {
        EXPECT_EQ(list->Capacity(), 3);
        EXPECT_EQ(list->GetNbName(), 3u);
        EXPECT_STREQ(list->GetName(2), "PQR");
        EXPECT_EQ(list->GetLabel(2), label);
        // The label arrays are separate, although the label pointers in them are equal.
        EXPECT_NE(list->GetTabLabel(), original->GetTabLabel());
    }
    original.reset(); // the copies stand alone
    EXPECT_STREQ(copied.GetName(2), "PQR");
}

TEST(NameListFiller, AddsEachNameOnceInOrderAndSortsBothWays) {
    auto list = std::make_unique<ZELINSStockName>();
    zel::NameListFiller filler(*list);
    using Added = zel::NameListFiller::Added;
    EXPECT_EQ(filler.Add("B"), Added::kAdded);
    EXPECT_EQ(filler.Add("AB"), Added::kAdded);
    // A name already in the list is reported as held and not stored again, so four names remain
    // from five calls.
    EXPECT_EQ(filler.Add("B"), Added::kHeld);
    EXPECT_EQ(filler.Add("A"), Added::kAdded);
    EXPECT_EQ(filler.Add("\xe9"), Added::kAdded);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"B", "AB", "A", "\xe9"}));
    // Byte order of unsigned characters: 0xE9 after every ASCII letter.
    filler.Sort(false);
    // A name that is the beginning of another comes first: "A" before "AB".
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"A", "AB", "B", "\xe9"}));
    filler.Sort(true); // a FIX list
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"\xe9", "B", "AB", "A"}));
    EXPECT_FALSE(filler.Overflowed());
}

TEST(NameListFiller, NeverWritesPastTheCapacity) {
    ZELINSStockNameInst two(2);
    zel::NameListFiller filler(two);
    using Added = zel::NameListFiller::Added;
    EXPECT_EQ(filler.Add("A"), Added::kAdded);
    EXPECT_EQ(filler.Add("B"), Added::kAdded);
    // The search for a held name comes before the check for room, so a repeated name does not
    // count as overflow even in a full list. Only "C" does.
    EXPECT_EQ(filler.Add("A"), Added::kHeld);
    EXPECT_EQ(filler.Add("C"), Added::kFull);
    EXPECT_TRUE(filler.Overflowed());
    EXPECT_EQ(Names(two), (std::vector<std::string>{"A", "B"}));

    ZELINSStockNameInst none(0);
    zel::NameListFiller empty(none);
    // With capacity 0 there is no array to write to, so the very first name is refused.
    EXPECT_EQ(empty.Add("A"), Added::kFull);
    EXPECT_EQ(none.GetNbName(), 0u);
}

TEST(NameListFiller, FullMessageNamesTheQueryAndTheLimit) {
    // The last argument appears twice in the text, once after the limit and once for what is left
    // out.
    EXPECT_EQ(zel::ListFullMessage("ZELINSInstToc", "GetPackageInst", 7, "names").str(),
              "ZELINSInstToc::GetPackageInst: the list is full at 7 names, further names are "
              "left out\n");
}

} // namespace
