// The free-rectangles items and cache on their own: absolute ids, lookups between the two
// lists, item areas, hit tests, the rubber band's inset, clipping, contents and motion rectangles.

#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include "General/Com/Controls/FreeRectsControlAbstract.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ACache = AFreeRectsControl::ACache;
using AItem = ACache::AItem;

// Minimal concrete control for testing the cache alone. Each model item carries only a rectangle,
// and the cache makes one item per model item from that rectangle and its absolute id. The
// constructor builds the cache and places the control at (0, 0)-(200, 100).
class CBareControl : public AFreeRectsControl {
public:
    // A tests may rewrite mRect and call RestructCacheItems again to see the cache follow.
    class CModelItem : public AModelItem {
    public:
        CModelItem(const CModelItems* owner, const GT::CRectT<long>& rect) : AModelItem(owner), mRect(rect) {}
        GT::CRectT<long> mRect;
    };
    class CCache : public ACache {
    public:
        explicit CCache(const CSetupInfo& setup) : ACache(setup) {}
        // Copies the model rectangle and absolute id into a plain AItem at the given index and
        // ignores the last argument. The static_cast relies on every model item being a
        // CModelItem, which Add is the only way to ensure here.
        std::unique_ptr<AItem> CreateCacheItem(const AModelItem& item, long index, long) override
        {
            const auto& model = static_cast<const CModelItem&>(item);
            return std::make_unique<AItem>(model.mRect, index, model.GetAbsoluteId());
        }
        // Runs after the items are built. mReverse reverses their order so that positions stop
        // matching the model list. Each id in mExtraIds appends an item at (0, 100)-(10, 110) with
        // index -1, which no model item stands behind when the id matches none.
        void PostRestructItems(CItems& items, const CModelItems&) override
        {
            if (mReverse) {
                std::reverse(items.begin(), items.end());
            }
            for (std::uint64_t id : mExtraIds) {
                items.push_back(std::make_unique<AItem>(GT::CRectT<long>(0, 100, 10, 110), -1, id));
            }
        }
        bool mReverse = false;
        std::vector<std::uint64_t> mExtraIds;
    };

    // The creation error is ignored because this CreateCache always succeeds. MoveRect gives the
    // 200 x 100 control that the clipping and contents tests count on.
    explicit CBareControl(const ACache::CSetupInfo& setup = {})
    {
        std::string error;
        CreateCache(setup, error);
        MoveRect({0, 0, 200, 100});
    }
    bool CreateCache(const ACache::CSetupInfo& setup, std::string&) override
    {
        mCache = std::make_unique<CCache>(setup);
        return true;
    }
    // Returns the derived cache so tests can reach mReverse and mExtraIds.
    CCache* Cache() const override { return mCache.get(); }
    // Only the model list changes here. The cache sees the new item only after RestructCacheItems.
    // The owner pointer is the list itself, as AbsoluteIdsSkipZeroAndOne checks.
    void Add(const GT::CRectT<long>& rect) { mModelItems.push_back(std::make_unique<CModelItem>(&mModelItems, rect)); }
    // Indexes the cache list without a bounds check, so it is valid only after a
    // RestructCacheItems that produced at least i + 1 items.
    const AItem& Item(std::size_t i) const { return *mCache->GetItems()[i]; }

private:
    std::unique_ptr<CCache> mCache;
};

// Each test gets an empty built panel so the framework's services exist. A failed build prints the
// monitor text.
struct FreeRectsCache : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(f.BuildPanel("")) << f.mMonitor; }
    CControlFramework f;
};

} // namespace

// With the counter at its maximum, the first item takes that value. The next ids wrap past 0 and 1
// to 2 and 3. Ids 0 and 1 are therefore free to stand for "no model item" in the next tests.
TEST_F(FreeRectsCache, AbsoluteIdsSkipZeroAndOne)
{
    // The counter is static and shared by every test, so it is saved and restored around the wrap.
    const std::uint64_t saved = AFreeRectsControl::AModelItem::sAbsoluteIdCounter;
    AFreeRectsControl::AModelItem::sAbsoluteIdCounter = std::numeric_limits<std::uint64_t>::max();
    CBareControl c;
    c.Add({});
    c.Add({});
    c.Add({});
    EXPECT_EQ(c.ModelItems()[0]->GetAbsoluteId(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(c.ModelItems()[1]->GetAbsoluteId(), 2u);
    EXPECT_EQ(c.ModelItems()[2]->GetAbsoluteId(), 3u);
    EXPECT_EQ(c.ModelItems()[1]->GetOwner(), &c.ModelItems());
    // Restores the old value, but never below 4, so the counter is not left at an id just handed
    // out (2 or 3).
    AFreeRectsControl::AModelItem::sAbsoluteIdCounter = std::max<std::uint64_t>(saved, 4);
}

TEST_F(FreeRectsCache, LookupsNeverHandOutAnotherItem)
{
    CBareControl c;
    for (long i = 0; i < 3; ++i) {
        c.Add({i * 20, 0, i * 20 + 10, 10});
    }
    c.RestructCacheItems(false, false);
    const std::uint64_t first = c.ModelItems()[0]->GetAbsoluteId();
    EXPECT_EQ(c.FindCacheItemByAbsoluteId(first), &c.Item(0));
    EXPECT_EQ(c.FindModelItemByCacheItem(&c.Item(2)), c.ModelItems()[2].get());
    // Id 0 is never handed out, so no item can match it.
    EXPECT_EQ(c.FindCacheItemByAbsoluteId(0), nullptr);
    EXPECT_EQ(c.FindModelItemByCacheItem(nullptr), nullptr);
    // An id absent from the list gives -1, not an index.
    EXPECT_EQ(AFreeRectsControl::AModelItem::FindModelItemIndex(c.ModelItems(), 12345), -1);

    // A subclass that reorders its items: the lookup by position no longer names the same item.
    c.Cache()->mReverse = true;
    c.RestructCacheItems(false, false);
    // After the reversal, item 0's id sits at position 2. The lookup returns nullptr rather than
    // whatever item now occupies the expected position.
    EXPECT_EQ(c.FindCacheItemByAbsoluteId(first), nullptr);
    // With three items, the middle one keeps position 1 after the reversal, so its lookup still
    // succeeds.
    EXPECT_EQ(c.FindCacheItemByAbsoluteId(c.ModelItems()[1]->GetAbsoluteId()), &c.Item(1));
}

// The extra items with ids 0 and 1 have no model item behind them. Every selection route is tried
// on each of them in turn, and none may mark it selected.
TEST_F(FreeRectsCache, ItemsWithoutAModelItemAreNeverSelected)
{
    CBareControl c;
    c.Add({0, 0, 10, 10});
    c.Cache()->mExtraIds = {0, 1};
    c.RestructCacheItems(false, false);
    // One model item plus the two extras.
    ASSERT_EQ(c.Cache()->GetItems().size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        c.SetItemSelect(&c.Item(i), true);
        c.ChangeCurrent(&c.Item(i), true, false, false);
        c.SelectItemByAbsoluteId(c.Item(i).GetAbsoluteId());
        // The band (-10, -10)-(500, 500) also covers item 0, which is why item 0 ends up selected
        // below.
        c.ExtendSelect(GT::CPointT<long>(-10, -10), GT::CPointT<long>(500, 500));
        EXPECT_FALSE(c.Item(i).IsSelect());
    }
    EXPECT_TRUE(c.Item(0).IsSelect());
    std::vector<std::uint64_t> ids;
    c.Cache()->GetSelectedAbsoluteIds(ids);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{c.Item(0).GetAbsoluteId()}));
    c.ClearItemSelect();
    EXPECT_FALSE(c.Item(0).IsSelect());
}

// Item 0 is 20 x 20 at (10, 10). Each edge strip is two pixels wide: x 10 and 11 are left and x 12
// is body, while x 28 and 29 are right. The right and bottom coordinates are exclusive, so x 30
// and y 30 are outside. In the 4 x 4 item, the strips 50-51 and 52-53 leave no body, so (52, 12)
// is already the right-bottom corner.
TEST_F(FreeRectsCache, ItemAreas)
{
    CBareControl c;
    c.Add({10, 10, 30, 30});
    c.Add({50, 10, 54, 14}); // 4 x 4: no body at all
    c.RestructCacheItems(false, false);
    const ACache& cache = *c.Cache();
    struct Case {
        std::size_t mItem;
        GT::CPointT<long> mPoint;
        ACache::EItemArea mArea;
    };
    const Case cases[] = {
        {0, {20, 20}, ACache::ITEM_AREA_BODY},        {0, {10, 20}, ACache::ITEM_AREA_LEFT},
        {0, {11, 20}, ACache::ITEM_AREA_LEFT},         {0, {12, 20}, ACache::ITEM_AREA_BODY},
        {0, {28, 20}, ACache::ITEM_AREA_RIGHT},        {0, {20, 10}, ACache::ITEM_AREA_TOP},
        {0, {20, 29}, ACache::ITEM_AREA_BOTTOM},       {0, {10, 10}, ACache::ITEM_AREA_LEFT_TOP},
        {0, {29, 10}, ACache::ITEM_AREA_RIGHT_TOP},    {0, {10, 29}, ACache::ITEM_AREA_LEFT_BOTTOM},
        {0, {29, 29}, ACache::ITEM_AREA_RIGHT_BOTTOM}, {0, {30, 20}, ACache::ITEM_AREA_OUTSIDE},
        {0, {20, 30}, ACache::ITEM_AREA_OUTSIDE},      {1, {52, 12}, ACache::ITEM_AREA_RIGHT_BOTTOM},
        {1, {50, 10}, ACache::ITEM_AREA_LEFT_TOP},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(cache.GetItemArea(k.mPoint, &c.Item(k.mItem), nullptr), k.mArea) << k.mPoint.x << "," << k.mPoint.y;
    }
    // The optional output gets the point relative to the item's top-left: (15 - 10, 17 - 10) = (5,
    // 7).
    GT::CPointT<long> local;
    EXPECT_EQ(cache.GetItemArea({15, 17}, &c.Item(0), &local), ACache::ITEM_AREA_BODY);
    EXPECT_EQ(local, GT::CPointT<long>(5, 7));
    // With no item, the area is outside and the output point is set to none rather than left
    // unchanged.
    EXPECT_EQ(cache.GetItemArea({15, 17}, nullptr, &local), ACache::ITEM_AREA_OUTSIDE);
    EXPECT_TRUE(U::IsNone(local));
}

// Items 0 and 1 overlap over (20, 20)-(40, 40). Item 2 is only 6 pixels wide, so its inset for
// band selection is 3 where the 40-pixel items use 4.
TEST_F(FreeRectsCache, HitTestsAndTheRubberBandInset)
{
    CBareControl c;
    c.Add({0, 0, 40, 40});
    c.Add({20, 20, 60, 60});
    c.Add({100, 0, 106, 40}); // 6 wide: an inset of 3
    c.RestructCacheItems(false, false);
    c.UpdateCache();
    const ACache& cache = *c.Cache();
    std::vector<const AItem*> under;
    // The return value is the item latest in the list; under receives every hit item in list
    // order.
    EXPECT_EQ(cache.GetExistItems({30, 30}, &under), &c.Item(1)); // the later one is on top
    EXPECT_EQ(under, (std::vector<const AItem*>{&c.Item(0), &c.Item(1)}));
    // A miss returns nullptr and also empties the vector filled by the previous call.
    EXPECT_EQ(cache.GetExistItems({80, 80}, &under), nullptr);
    EXPECT_TRUE(under.empty());

    struct Case {
        GT::CPointT<long> mA;
        GT::CPointT<long> mB;
        std::vector<std::size_t> mItems;
    };
    // A band must reach the inset: x 3 misses item 0 while x 4 takes it. For item 2 (100 to 106),
    // a band over 100 to 102 misses and the point 103 takes it. The corners (70, 70) and (10, 10)
    // are put in order first, giving a band that covers items 0 and 1 but not item 2 at x 100.
    const Case cases[] = {
        {{0, 0}, {3, 40}, {}},        // only the outer 4 pixels of the 40-pixel item
        {{0, 0}, {4, 40}, {0}},
        {{102, 0}, {100, 40}, {}},    // the 6-pixel item's inset is 3
        {{103, 20}, {103, 20}, {2}},  // a single point inside the inner rectangle
        {{70, 70}, {10, 10}, {0, 1}}, // corners in any order
    };
    for (const Case& k : cases) {
        std::vector<const AItem*> items;
        cache.GetContainItemInAroundRect(k.mA, k.mB, items);
        std::vector<const AItem*> expected;
        for (std::size_t i : k.mItems) {
            expected.push_back(&c.Item(i));
        }
        EXPECT_EQ(items, expected) << k.mA.x << "," << k.mA.y << " " << k.mB.x << "," << k.mB.y;
    }
    // With true, the first item in view from the left is item 0. With false, the test expects the
    // last item.
    EXPECT_EQ(cache.GetVisibleItemH(true), &c.Item(0));
    EXPECT_EQ(cache.GetVisibleItemH(false), &c.Item(2)); // none at x 199: the last
}

// The control covers (0, 0)-(200, 100). CheckedContainRect returns the rectangle unchanged. The
// part that survives clipping, and which sides were cut, go to chipped.
TEST_F(FreeRectsCache, ClippingToTheControl)
{
    CBareControl c;
    c.UpdateCache(); // the control is (0, 0)-(200, 100), no embankments
    ACache& cache = *c.Cache();
    ACache::SChippedInfo chipped;
    // Wholly inside the control: nothing is cut, so chipped.mRect is none.
    EXPECT_EQ(cache.CheckedContainRect({10, 10, 20, 20}, chipped, nullptr), GT::CRectT<long>(10, 10, 20, 20));
    EXPECT_TRUE(U::IsNone(chipped.mRect));
    // The rectangle spans 230 > 200 on the right and -5 < 0 at the top. The clipped part is (190,
    // 0)-(200, 20), and only the right and top flags are set.
    EXPECT_EQ(cache.CheckedContainRect({190, -5, 230, 20}, chipped, nullptr), GT::CRectT<long>(190, -5, 230, 20));
    EXPECT_EQ(chipped.mRect, GT::CRectT<long>(190, 0, 200, 20));
    EXPECT_TRUE(chipped.mChippedRight && chipped.mChippedTop);
    EXPECT_FALSE(chipped.mChippedLeft || chipped.mChippedBottom);
    // A rectangle wholly outside the control yields none.
    EXPECT_TRUE(U::IsNone(cache.CheckedContainRect({300, 0, 310, 10}, chipped, nullptr)));
}

// With no items, the contents are just the margins, 7 x 3. They are smaller than the 200 x 100
// control, so the view cannot scroll and the largest visible left is 0.
TEST_F(FreeRectsCache, ContentsAndTheVisiblePosition)
{
    ACache::CSetupInfo setup;
    setup.mContentsMarginRight = 7;
    setup.mContentsMarginBottom = 3;
    CBareControl c(setup);
    c.UpdateCache();
    EXPECT_EQ(c.Cache()->GetContentsWidth(), 7);
    EXPECT_EQ(c.Cache()->GetContentsHeight(), 3);
    EXPECT_EQ(c.Cache()->GetMaxVisibleLeft(), 0);

    c.Add({-50, -50, -10, -10}); // wholly negative items do not lower the contents
    c.Add({0, 0, 500, 300});
    c.RestructCacheItems(false, false);
    c.UpdateCache();
    // The item spans 0 to 500 plus the margin of 7, and 0 to 300 plus 3. The negative item adds
    // nothing.
    EXPECT_EQ(c.Cache()->GetContentsWidth(), 507);
    EXPECT_EQ(c.Cache()->GetContentsHeight(), 303);
    // Both positions are within range: 507 - 200 = 307 and 303 - 100 = 203.
    c.Cache()->SetVisibleLeft(300);
    c.Cache()->SetVisibleTop(200);
    // The contents shrink below the visible position: it comes down to the new largest.
    static_cast<CBareControl::CModelItem&>(*c.ModelItems()[1]).mRect = {0, 0, 250, 150};
    c.RestructCacheItems(false, false);
    c.UpdateCache();
    // The contents shrink to 250 + 7 = 257 by 150 + 3 = 153. Against the 200 x 100 list, the
    // largest positions are 257 - 200 = 57 and 153 - 100 = 53.
    EXPECT_EQ(c.Cache()->GetVisibleLeft(), 57);
    EXPECT_EQ(c.Cache()->GetVisibleTop(), 53);
}

// The item is (40, 20)-(50, 40), pressed at (45, 30). Each case moves the pointer to mTo and
// expects the rectangle the gesture would give the item.
TEST_F(FreeRectsCache, MotionRectangles)
{
    CBareControl c;
    c.Add({40, 20, 50, 40}); // 10 wide
    c.RestructCacheItems(false, false);
    c.UpdateCache();
    ACache& cache = *c.Cache();
    const AItem& item = c.Item(0);
    AFreeRectsControl::CMotionInfo m;
    m.mPressPoint = {45, 30};
    m.mModelItemId = item.GetAbsoluteId();
    struct Case {
        long mState;
        ACache::EItemArea mArea;
        GT::CPointT<long> mTo;
        bool mClamp;
        GT::CRectT<long> mRect;
    };
    // A left stretch by +15 would put the left edge at 55, past the right edge at 50, so one pixel
    // is left at the right. A right stretch to x 5 likewise leaves (40, 41). The right-bottom case
    // adds (+5, +5) to both far edges. A move by (-40, -30) gives (0, -10)-(10, 10). With
    // clamping, (-45, -30) is pushed back to start at (0, 0). The around gesture leaves the item's
    // own rectangle unchanged.
    const Case cases[] = {
        {AFreeRectsControl::MOTION_STRETCH, ACache::ITEM_AREA_LEFT, {60, 30}, false, {49, 20, 50, 40}},
        {AFreeRectsControl::MOTION_STRETCH, ACache::ITEM_AREA_RIGHT, {5, 30}, false, {40, 20, 41, 40}},
        {AFreeRectsControl::MOTION_STRETCH, ACache::ITEM_AREA_RIGHT_BOTTOM, {50, 35}, false, {40, 20, 55, 45}},
        {AFreeRectsControl::MOTION_STRETCH, ACache::ITEM_AREA_TOP, {45, 50}, false, {40, 39, 50, 40}},
        {AFreeRectsControl::MOTION_MOVE, ACache::ITEM_AREA_BODY, {5, 0}, false, {0, -10, 10, 10}},
        {AFreeRectsControl::MOTION_MOVE, ACache::ITEM_AREA_BODY, {0, 0}, true, {0, 0, 10, 20}},
        {AFreeRectsControl::MOTION_AROUND, ACache::ITEM_AREA_BODY, {0, 0}, false, {40, 20, 50, 40}},
    };
    for (const Case& k : cases) {
        m.mState = k.mState;
        m.mPoint = k.mTo;
        EXPECT_EQ(cache.GetProhibitionMotionRect(m, item, k.mArea, k.mClamp, k.mClamp, false), k.mRect)
            << k.mState << " " << k.mArea;
    }
    m.mState = AFreeRectsControl::MOTION_MOVE;
    m.mPoint = {250, 30}; // the pointer left the control: no rectangle
    EXPECT_TRUE(U::IsNone(cache.GetProhibitionMotionRect(m, item, ACache::ITEM_AREA_BODY, false, false, false)));
    const AFreeRectsControl::AModelItem* model = nullptr;
    // With the pointer outside the control, the model item is still reported but the rectangle is
    // none.
    EXPECT_TRUE(U::IsNone(c.GetMotionRect(m, &model)));
    EXPECT_EQ(model, c.ModelItems()[0].get());
    m.mPoint = {50, 32};
    // The pointer moves (+5, +2) from the press, so the item becomes (45, 22)-(55, 42).
    EXPECT_EQ(c.GetMotionRect(m, &model), GT::CRectT<long>(45, 22, 55, 42));
    // Id 0 names no item, so both results are empty.
    m.mModelItemId = 0;
    EXPECT_TRUE(U::IsNone(c.GetMotionRect(m, &model)));
    EXPECT_EQ(model, nullptr);
}
