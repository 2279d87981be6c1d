// The pop-up menu model: serial numbers and index paths, trimming lone levels, counting menus,
// sorting by a table; the builder with division and element creators; AutoDivide.

#include "ControlTestSupport.h"

#include "GE/Zul/FrameWork/ZulStringTablePopupMenuUtility.h"
#include "GE/Zul/FrameWork/ZulTable.h"

#include <gtest/gtest.h>

namespace {

using CItem = CZulPopupMenu::CItem;
using CItems = CZulPopupMenu::CItems;
using U = CZulStringTablePopupMenuUtility;

// a, b, (c, d), e
std::unique_ptr<CItem> SampleTree()
{
    // The root is a sub-menu item (true) with no text, and leaves are added with false.
    auto root = std::make_unique<CItem>("", std::make_unique<CItems>(), true);
    root->mSubItems->Add("a", false);
    root->mSubItems->Add("b", false);
    CItem& sub = root->mSubItems->Add("s", true);
    sub.mSubItems->Add("c", false);
    sub.mSubItems->Add("d", false);
    root->mSubItems->Add("e", false);
    return root;
}

class CPlainPrinter : public U::IPrinter {
public:
    std::string Print(long element) override { return std::to_string(element); }
};

std::string BuildDivided(long count, long maximum)
{
    CItem root("", std::make_unique<CItems>(), true);
    U::TBuilder builder;
    builder.AddCreator(std::make_unique<U::CElementItemCreator>(std::make_unique<CPlainPrinter>()));
    builder.AddCreator(std::make_unique<U::CDivisionItemCreator>(std::make_unique<U::CDivisionItemPrinter>(2, 0),
                                                                 count, maximum));
    CCountingIterator<long> elements(0, count);
    builder.Build(elements, root);
    return CRecordingPopupMenu::Describe(*root.mSubItems);
}

} // namespace

TEST(PopupMenu, SerialNumbersAndIndexPaths)
{
    const auto root = SampleTree();
    struct Case {
        long mSerial;
        std::vector<long> mPath;
    };
    // Serials count leaves depth first: a is 0, b is 1, c and d are 2 and 3 inside the sub-menu at
    // position 2, and e is 4. The path holds one index per level. Serials 5 and -1 find no leaf
    // and leave the path empty.
    const Case cases[] = {{0, {0}}, {1, {1}}, {2, {2, 0}}, {3, {2, 1}}, {4, {3}}, {5, {}}, {-1, {}}};
    for (const Case& c : cases) {
        // Starting from {9, 9} shows that the call replaces the path rather than appending to it.
        std::vector<long> path{9, 9};
        CZulPopupMenu::SerialToTreeIndex(*root->mSubItems, c.mSerial, path);
        EXPECT_EQ(path, c.mPath) << c.mSerial;
    }
    // There are two pop-up windows: the root menu and its single sub-menu.
    EXPECT_EQ(CZulPopupMenu::GetPopupWindowCount(*root), 2);
}

TEST(PopupMenu, TrimmingDropsALoneSubMenuLevelButKeepsALoneLeaf)
{
    CItem root("", std::make_unique<CItems>(), true);
    CItem& only = root.mSubItems->Add("group", true);
    for (int i = 0; i < 20; ++i) {
        only.mSubItems->Add(std::to_string(i), false);
    }
    // The root's only item is a sub-menu, so its 20 leaves move up to the root.
    CZulPopupMenu::TrimMenuItems(root);
    ASSERT_EQ(root.mSubItems->size(), 20u);
    EXPECT_EQ((*root.mSubItems)[19]->mText, "19");

    CItem leafRoot("", std::make_unique<CItems>(), true);
    leafRoot.mSubItems->Add("x", false);
    // A lone leaf is not a menu level, so it stays where it is.
    CZulPopupMenu::TrimMenuItems(leafRoot);
    EXPECT_EQ(CRecordingPopupMenu::Describe(*leafRoot.mSubItems), "x");
}

TEST(PopupMenu, SortingPutsTheTableFirstInItsOrder)
{
    CItems items;
    for (const char* t : {"x", "two", "y", "one"}) {
        items.Add(t, false);
    }
    CZulStringTable table;
    table.SetElements({"one", "two", "three"});
    // "one" and "two" come first, in the table's order. "three" is not among the items and adds
    // nothing. The other items follow.
    CZulPopupMenu::SortMenuItems(items, table);
    EXPECT_EQ(CRecordingPopupMenu::Describe(items), "one,two,x,y");
}

TEST(PopupMenu, AutoDivideKeepsDivisionsWithinTheMaximumAndEven)
{
    struct Case {
        long mCount;
        long mMaximum;
        std::vector<long> mStarts;
    };
    // In these cases the division count is the smallest that keeps each division within the
    // maximum, and sizes are spread evenly. 100/32 needs 4 divisions of 25. 33/32 needs 2, and the
    // first takes 17 of the 33. A count of zero or below, or a maximum of zero, gives no
    // divisions.
    const Case cases[] = {{100, 32, {0, 25, 50, 75}}, {33, 32, {0, 17}}, {64, 32, {0, 32}}, {10, 32, {0}},
                          {0, 32, {}},                {-5, 32, {}},     {10, 0, {}}};
    for (const Case& c : cases) {
        // Starting from {99} shows that AutoDivide replaces the vector rather than appending to
        // it.
        std::vector<long> starts{99};
        U::CDivisionItemCreator::AutoDivide(c.mCount, c.mMaximum, starts);
        EXPECT_EQ(starts, c.mStarts) << c.mCount << "/" << c.mMaximum;
    }
}

TEST(PopupMenu, TheBuilderMakesOneSubMenuPerDivisionAndAFlatListForOne)
{
    // With a maximum of 2, five elements make three sub-menus, each labelled with its first
    // element in two columns.
    EXPECT_EQ(BuildDivided(5, 2), " 0...[0,1], 2...[2,3], 4...[4]");
    // A single division gives a flat list with no sub-menu.
    EXPECT_EQ(BuildDivided(3, 32), "0,1,2");
    EXPECT_EQ(BuildDivided(0, 32), "");
}

TEST(PopupMenu, DivisionLabels)
{
    // With the arguments 3 and 1, Print(0) yields "1" right-aligned in three places, followed by
    // "...".
    EXPECT_EQ(U::CDivisionItemPrinter(3, 1).Print(0), "  1...");
    CZulStringTable table;
    table.SetElements({"a", "b"});
    // With a table, a division label is the table's element followed by "...".
    EXPECT_EQ(U::CDivisionItemPrinter(table).Print(1), "b...");
    EXPECT_EQ(U::CElementItemPrinter(table).Print(0), "a");
}
