// Menu item creators: the counting iterator, ownership of printers and division starts, and
// the entity-selection creators with their lookups.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulEntitySelectionPopupMenuUtility.h"
#include "GE/Zul/FrameWork/ZulStringTablePopupMenuUtility.h"

#include <gtest/gtest.h>

namespace {

using E = CZulEntitySelectionPopupMenuUtility;
using S = CZulStringTablePopupMenuUtility;

// Answers every question with the id and category it was built with.
class CSource : public E::IMenuItemSource {
public:
    CSource(CZulEntityId id, std::int32_t category) : mId(id), mCategory(category) {}
    CZulEntityId CurrentEntityId() const override { return mId; }
    std::int32_t CurrentCategory() const override { return mCategory; }
    CZulEntityId mId;
    std::int32_t mCategory;
};

class CCountedPrinter : public S::IPrinter {
public:
    // The count is kept outside the printer, so it can be read after the creator that owns the
    // printer is gone.
    explicit CCountedPrinter(int* destroyed) : mDestroyed(destroyed) {}
    ~CCountedPrinter() override { ++*mDestroyed; }
    std::string Print(long element) override { return std::to_string(element); }
    int* mDestroyed;
};

class CEntityPrinter : public E::IPrinter {
public:
    // Prints only the entity's number, so labels can be checked as plain numbers.
    std::string Print(const E::IMenuItemSource& s) override { return std::to_string(s.CurrentEntityId().mNumber); }
};

// Owns what a creator hands out, as the builder's tree would.
struct SItems {
    // Only a fresh item, second true, is taken; false means the creator handed out an item it
    // already gave before, which its first owner holds.
    void Keep(const E::TResult& r)
    {
        if (r.second) {
            mOwned.emplace_back(r.first);
        }
    }
    std::vector<std::unique_ptr<CZulPopupMenu::CItem>> mOwned;
};

} // namespace

TEST(ItemCreators, CountingIteratorBounds)
{
    // The range is half-open: equal bounds give nothing, and (0,2) gives 0 then 1.
    CCountingIterator<long> empty(3, 3);
    EXPECT_FALSE(empty.HasNext());
    CCountingIterator<long> two(0, 2);
    EXPECT_EQ(two.Next(), 0);
    EXPECT_EQ(two.Next(), 1);
    EXPECT_FALSE(two.HasNext());
    CCountingIterator<long> below(5, 2); // current below... first above end: nothing
    EXPECT_FALSE(below.HasNext());
}

TEST(ItemCreators, PrintersAreDestroyedOnceAndCallersStartsStay)
{
    int destroyed = 0;
    std::vector<long> starts = {0, 5};
    {
        // Each creator owns its printer; leaving the scope must destroy each printer exactly once,
        // two in all.
        S::CElementItemCreator element(std::make_unique<CCountedPrinter>(&destroyed));
        S::CDivisionItemCreator division(std::make_unique<CCountedPrinter>(&destroyed), starts);
        // 5 is one of the division starts, so a fresh item comes back and is deleted here.
        auto item = division.CurrentItem(5);
        ASSERT_TRUE(item.second);
        EXPECT_EQ(item.first->mText, "5");
        delete item.first;
        // 4 starts no division, so no item comes back.
        EXPECT_EQ(division.CurrentItem(4).first, nullptr);
    }
    EXPECT_EQ(destroyed, 2);
    // The creator keeps the caller's vector of starts as it was.
    EXPECT_EQ(starts, (std::vector<long>{0, 5}));
}

TEST(EntitySelection, DivisionsBanksTypesAndCategories)
{
    SItems items;
    // With size 10 and 1 added to the printed number, entities 0, 10 and 20 start divisions
    // labelled 1, 11 and 21, right-aligned in three columns.
    E::CDivisionItemCreator division(10, 1);
    std::vector<std::string> labels;
    for (std::int32_t n = 0; n < 25; ++n) {
        const auto r = division.CurrentItem(CSource(CZulEntityId(1, 0, 0, n), 0));
        if (r.first != nullptr) {
            labels.push_back(r.first->mText);
        }
        items.Keep(r);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"  1...", " 11...", " 21..."}));
    E::CDivisionItemCreator wide(10, 0);
    const auto r1000 = wide.CurrentItem(CSource(CZulEntityId(1, 0, 0, 1000), 0));
    items.Keep(r1000);
    // With nothing added, 1000 prints in full, wider than three columns.
    EXPECT_EQ(r1000.first->mText, "1000...");
    E::CDivisionItemCreator none(0, 0); // no size: no divisions, no division by zero
    EXPECT_EQ(none.CurrentItem(CSource(CZulEntityId(1, 0, 0, 0), 0)).first, nullptr);

    E::CBankItemCreator bank(std::make_unique<CEntityPrinter>());
    E::CTypeItemCreator type(std::make_unique<CEntityPrinter>());
    int banks = 0;
    int types = 0;
    // These ids differ only in their last two numbers, which gives two bank items and a single
    // type item.
    for (const CZulEntityId& id : {CZulEntityId(1, 0, 0, 0), CZulEntityId(1, 0, 0, 1), CZulEntityId(1, 0, 1, 0)}) {
        const auto b = bank.CurrentItem(CSource(id, 0));
        const auto t = type.CurrentItem(CSource(id, 0));
        banks += b.first != nullptr;
        types += t.first != nullptr;
        items.Keep(b);
        items.Keep(t);
    }
    EXPECT_EQ(banks, 2);
    EXPECT_EQ(types, 1);

    E::CCategoryItemCreator category(std::make_unique<CEntityPrinter>());
    const auto c2 = category.CurrentItem(CSource(CZulEntityId(1, 0, 0, 0), 2));
    const auto c0 = category.CurrentItem(CSource(CZulEntityId(1, 0, 0, 1), 0));
    // Category 2 came before, so its first item comes back again, not fresh.
    const auto again = category.CurrentItem(CSource(CZulEntityId(1, 0, 0, 2), 2));
    EXPECT_TRUE(c2.second);
    EXPECT_TRUE(c0.second);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, c2.first);
    items.Keep(c2);
    items.Keep(c0);

    E::CCategorizedDivisionItemCreator divided(2, 2, 0);
    std::vector<bool> fresh;
    std::vector<CZulPopupMenu::CItem*> got;
    for (std::int32_t cat : {0, 1, 0, 0}) {
        const auto r = divided.CurrentItem(CSource(CZulEntityId(1, 0, 0, 0), cat));
        fresh.push_back(r.second);
        got.push_back(r.first);
        items.Keep(r);
    }
    // Going back to category 0 hands back its earlier item as not fresh, and SItems leaves it
    // unowned.
    EXPECT_EQ(fresh, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(got[2], got[0]);
}

TEST(EntitySelection, LeafLookups)
{
    SItems items;
    E::CEntityItemCreator plain(std::make_unique<CEntityPrinter>());
    for (std::int32_t n = 0; n < 3; ++n) {
        items.Keep(plain.CurrentItem(CSource(CZulEntityId(1, 0, 0, n), 0)));
    }
    // Find by id gives the item's index, or -1 for an id never seen.
    EXPECT_EQ(plain.Find(CZulEntityId(1, 0, 0, 2)), 2);
    EXPECT_EQ(plain.Find(CZulEntityId(1, 0, 0, 9)), -1);
    // Find by index gives the id, or all -2 past the end.
    EXPECT_TRUE(plain.Find(5) == CZulEntityId(-2, -2, -2, -2));
    // The second item printed entity 1.
    EXPECT_EQ(items.mOwned[1]->mText, "1");

    E::CCategorizedEntityItemCreator grouped(2, std::make_unique<CEntityPrinter>());
    items.Keep(grouped.CurrentItem(CSource(CZulEntityId(1, 0, 0, 10), 1)));
    items.Keep(grouped.CurrentItem(CSource(CZulEntityId(1, 0, 0, 20), 0)));
    items.Keep(grouped.CurrentItem(CSource(CZulEntityId(1, 0, 0, 30), 1)));
    // Lookups follow the category order: 20 in category 0 is index 0, then 10 and 30 in category 1
    // are indexes 1 and 2.
    EXPECT_EQ(grouped.Find(CZulEntityId(1, 0, 0, 20)), 0);
    EXPECT_EQ(grouped.Find(CZulEntityId(1, 0, 0, 30)), 2);
    EXPECT_TRUE(grouped.Find(1) == CZulEntityId(1, 0, 0, 10));
    EXPECT_TRUE(grouped.Find(3) == CZulEntityId(-2, -2, -2, -2));
    EXPECT_TRUE(grouped.Find(-1) == CZulEntityId(-2, -2, -2, -2));
}
