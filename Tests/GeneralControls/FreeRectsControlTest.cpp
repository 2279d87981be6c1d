// The free-rectangles control through its demonstration subclass: gestures and selection,
// the layers of a paint, keys, scrolling, tips, in-place editing and the script attributes.

#include "FreeRectsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using AItem = AFreeRectsControl::ACache::AItem;
using ACache = AFreeRectsControl::ACache;

namespace {

// One gesture scenario with its expectations: the selected indices, the current index (-1 for
// none), the hook log, and item 1's rectangle afterwards. That rectangle defaults to the sample's
// unmoved rectangle for cases that should not move it.
struct SGestureCase {
    const char* mName;
    std::function<void(CFreeRectsPanel&)> mGesture;
    std::vector<long> mSelected;
    long mCurrent;
    std::vector<std::string> mHooks;
    GT::CRectT<long> mItem1 = CSampleFreeRectsControl::ItemRect(1);
};

// Content (55, 25) lies between items 0, 1, 10 and 11.
GT::CPointT<long> Space(const CFreeRectsPanel& p, long dx = 0, long dy = 0)
{
    // Converts the content point to control coordinates with the current scroll, so the result
    // stays right after a scroll.
    return p.s->Cache()->ContentsToControl(GT::CPointT<long>(55 + dx, 25 + dy));
}

} // namespace

TEST(FreeRectsControl, GesturesSelectAndCallTheHooks)
{
    using P = CFreeRectsPanel;
    // Judging by the case names, modifier 1 acts as shift, 2 as command, and 3 as both.
    const auto click = [](long index, int modifiers = 0) {
        return [index, modifiers](P& p) { p.Click(p.At(index), modifiers); };
    };
    // Runs a then b on the same panel. Nesting it chains three or more steps.
    const auto then = [](std::function<void(P&)> a, std::function<void(P&)> b) {
        return [a, b](P& p) {
            a(p);
            b(p);
        };
    };
    // Item 1 is (60, 0)-(110, 20); its right edge strip is content x 108 and 109.
    const auto rightEdge = [](P& p) { return p.s->Cache()->ContentsToControl(GT::CPointT<long>(109, 10)); };
    // Items are laid out ten per row, so the box spanning items 1 and 12 covers 1, 2, 11 and 12.
    const SGestureCase cases[] = {
        {"click", click(1), {1}, 1, {"press 3 1", "release 3"}},
        {"shift range: the bounding box of current and clicked", then(click(1), click(12, 1)), {1, 2, 11, 12}, 12,
         {"press 3 1", "release 3", "press 3 12", "release 3"}},
        {"shift without a current item is a plain click", click(12, 1), {12}, 12, {"press 3 12", "release 3"}},
        {"command toggles on", then(click(1), click(2, 2)), {1, 2}, 2,
         {"press 3 1", "release 3", "press 3 2", "release 3"}},
        {"command toggles off, keep current", then(then(click(1), click(2, 2)), click(2, 2)), {1}, 2,
         {"press 3 1", "release 3", "press 3 2", "release 3", "press 3 2", "release 3"}},
        {"command toggles off without keep current",
         then([](P& p) { p.s->SetKeepCurrent(false); }, then(then(click(1), click(2, 2)), click(2, 2))), {1}, -1,
         {"press 3 1", "release 3", "press 3 2", "release 3", "press 3 2", "release 3"}},
        {"shift and command together are a plain click", then(click(1), click(2, 3)), {2}, 2,
         {"press 3 1", "release 3", "press 3 2", "release 3"}},
        {"a press on the part of an item under an embankment changes nothing",
         [](P& p) {
             // After the scroll, control point (25, 30) lies left of the list's edge at x 30. The
             // press lands on the embankment over item 0's hidden part.
             p.f.Wheel(100, 100, -2000, 1); // 10 pixels right: item 0 reaches under the left embankment
             p.Click({25, 30});
         },
         {}, -1, {"press 1 0"}},
        {"rubber band reaching 4 pixels into an item takes it",
         [](P& p) {
             // The band runs from content (55, 25) to (64, 34), reaching item 11's inner corner.
             p.Press(Space(p));
             p.Move(Space(p, 5, 5));
             p.Release(Space(p, 9, 9)); // (64, 34) is item 11's inner corner
         },
         {11}, -1, {"press 7 -", "hold 7", "release 7"}},
        {"rubber band short of the inset takes nothing",
         [](P& p) {
             // The click makes item 1 current. The band then ends at (63, 33), one short of the
             // inset, so the selection clears but the current item stays 1.
             p.Click(p.At(1));
             p.Press(Space(p));
             p.Release(Space(p, 8, 8));
         },
         {}, 1, {"press 3 1", "release 3", "press 7 -", "release 7"}},
        {"a move snaps to the sample's grid and ends at the release",
         [](P& p) {
             // Item 1 starts at (60, 0)-(110, 20). It ends at (100, 10)-(150, 30) rather than at
             // the raw offset of (33, 12), with its 50 x 20 size kept.
             p.Press(p.At(1));
             p.Move(p.At(1, 20, 6));
             p.Move(p.At(1, 33, 12));
             p.Release(p.At(1, 33, 12));
         },
         {1}, 1, {"press 3 1", "hold 3", "release 3"}, {100, 10, 150, 30}},
        {"a stretch of the right edge",
         [rightEdge](P& p) {
             // Dragging the right edge by +17 would give 127. The expected right edge is 125.
             const GT::CPointT<long> e = rightEdge(p);
             p.Press(e);
             p.Move({e.x + 17, e.y});
             p.Release({e.x + 17, e.y});
         },
         {1}, 1, {"press 5 1", "hold 5", "release 5"}, {60, 0, 125, 20}},
        {"a stretch past the left edge leaves one pixel",
         [rightEdge](P& p) {
             // The right edge would land at 10, left of x 60, so the item keeps one pixel: (60,
             // 0)-(61, 20).
             const GT::CPointT<long> e = rightEdge(p);
             p.Press(e);
             p.Move({e.x - 100, e.y});
             p.Release({e.x - 100, e.y});
         },
         {1}, 1, {"press 5 1", "hold 5", "release 5"}, {60, 0, 61, 20}},
        {"without motion a press selects and captures but moves nothing",
         [](P& p) {
             // Motion is switched off before the press, so the item keeps its rectangle.
             p.s->mEnableMotion = false;
             p.Press(p.At(1));
             p.Move(p.At(1, 40, 0));
             p.Release(p.At(1, 40, 0));
         },
         {1}, 1, {"press 0 -", "release 0"}},
        {"Esc cancels a move",
         [](P& p) {
             p.Press(p.At(1));
             p.Move(p.At(1, 40, 0));
             // Esc during the move puts item 1 back and marks the release hook with cancel.
             p.Key(CZulKeyInfo::KeyEscape);
             p.Release(p.At(1, 40, 0));
         },
         {1}, 1, {"press 3 1", "hold 3", "release 3 cancel"}},
        {"losing the focus cancels a move",
         [](P& p) {
             p.Press(p.At(1));
             p.Move(p.At(1, 40, 0));
             // Dropping the focus has the same effect as Esc.
             p.s->Activate(false);
             p.Release(p.At(1, 40, 0));
         },
         {1}, 1, {"press 3 1", "hold 3", "release 3 cancel"}},
        {"double click after the first click", then(click(2), [](P& p) {
             p.f.Mouse(CZulMouseInfo::TypeDoublePress, p.At(2).x, p.At(2).y);
         }),
         {2}, 2, {"press 3 2", "release 3", "double 0 2"}},
        {"double click outside the list area reaches no hook", then(click(2), [](P& p) {
             // (100, 15) lies above the list's top at y 20, so the double press is taken without a
             // hook.
             p.f.Mouse(CZulMouseInfo::TypeDoublePress, 100, 15);
         }),
         {2}, 2, {"press 3 2", "release 3"}},
        {"context click selects and asks for the menu", then(click(2), [](P& p) {
             p.f.Mouse(CZulMouseInfo::TypeControlClick, p.At(3).x, p.At(3).y);
         }),
         {3}, 3, {"press 3 2", "release 3", "context 0 3"}},
    };
    // Each case uses a fresh panel. The static sDraggingInfo is the only shared state, and it must
    // be cleared after every case.
    for (const SGestureCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CFreeRectsPanel p;
        ASSERT_TRUE(p.Build()) << p.f.mMonitor;
        c.mGesture(p);
        EXPECT_EQ(p.s->Selected(), c.mSelected);
        EXPECT_EQ(p.s->Current(), c.mCurrent);
        EXPECT_EQ(p.s->mHooks, c.mHooks);
        EXPECT_EQ(p.s->Item(1).GetRect(), c.mItem1);
        EXPECT_FALSE(p.s->GetMotion().IsActiveGesture());
        EXPECT_FALSE(p.s->IsDragging());
        EXPECT_EQ(AFreeRectsControl::sDraggingInfo.mControl, nullptr);
    }
}

TEST(FreeRectsControl, MoveWithItemDragOffEndsTheSame)
{
    // drag[16] is the character after the 16-character opening tag, i.e. the 0 or 1.
    for (const char* drag : {"<enableItemDrag>0</enableItemDrag>", "<enableItemDrag>1</enableItemDrag>"}) {
        SCOPED_TRACE(drag);
        CFreeRectsPanel p;
        ASSERT_TRUE(p.Build(VerticalRefs() + drag)) << p.f.mMonitor;
        EXPECT_EQ(p.s->IsEnableItemDrag(), drag[16] == '1');
        // Even with item dragging off, the press marks the control as dragging and records it in
        // the static sDraggingInfo.
        p.Press(p.At(1));
        EXPECT_TRUE(p.s->IsDragging());
        EXPECT_EQ(AFreeRectsControl::sDraggingInfo.mControl, p.s);
        p.Move(p.At(1, 15, 0));
        p.Move(p.At(1, 60, 0)); // beyond the operator's take-off distance
        p.Release(p.At(1, 60, 0));
        EXPECT_EQ(p.s->mHooks, (std::vector<std::string>{"press 3 1", "hold 3", "release 3"}));
        // Both settings end alike: the item moves by the full 60 pixels, from (60, 0) to (120, 0).
        EXPECT_EQ(p.s->Item(1).GetRect(), GT::CRectT<long>(120, 0, 170, 20));
        EXPECT_EQ(p.s->GetMotion().mState, AFreeRectsControl::MOTION_NONE);
        EXPECT_FALSE(p.s->IsDragging());
    }
}

// A single paint, taken mid-move with item 2 selected, item 1 being moved and item 3 current, must
// emit each layer after the one before it.
TEST(FreeRectsControl, OnePaintDrawsTheLayersInOrder)
{
    CFreeRectsPanel p;
    ASSERT_TRUE(p.Build()) << p.f.mMonitor;
    p.Click(p.At(2));
    // Modifier 2 adds item 1 to the selection while the press also starts its move.
    p.Press(p.At(1), 2); // command: 1 and 2 selected, 1 pressed for a move
    p.Move(p.At(1, 40, 40));
    p.s->CurrentItemByAbsoluteId(p.s->Id(3), false); // a current item other than the moved one
    p.f.Draw(p.s);
    const std::vector<std::string>& log = p.f.mDraws.mLines;
    // Maps an item's content rectangle into control coordinates, with an optional extra offset,
    // and formats it the way the draw log does.
    const auto rect = [&p](long index, long dx = 0, long dy = 0) {
        return RectText(U::OffsetRect(p.s->Cache()->ContentsToControl(p.s->Item(index).GetRect()), dx, dy));
    };
    // The moved item snaps to (100, 40) in content coordinates: control (130, 60).
    const std::vector<std::string> layers = {
        "fill 30,20,330,140 800080008000",                   // list back
        "fill " + rect(1) + " FFFF53FF53FF",                  // ghost at the starting place
        "fill " + rect(0) + " FFFFFFFFFFFF",                  // an unselected item
        "fill " + rect(4) + " FFFFFFFFFFFF",
        "fill " + rect(2) + " FFFF53FF53FF",                  // the selected item above them
        "fill " + rect(3) + " FFFFFFFFFFFF",                  // the current item, again, framed
        "line 1 4000E000F000 (210,20)(210,39)",               // its frame, clipped to the control
        "fill 130,60,180,80 FFFF53FF53FF",                    // the moved item on top
        "line 1 4000E000F000 (130,60)(130,79)",
        "fill 10,20,30,140 000000000000",                     // embankments last: left, top, bottom
        "fill 30,10,330,20 000000000000",
        "fill 30,140,330,150 000000000000",
        "fill 10,10,30,20 000000000000",                      // then the two corners that have a size
        "fill 10,140,30,150 000000000000",
    };
    std::size_t at = 0;
    for (const std::string& layer : layers) {
        // rfind(layer, 0) == 0 is a prefix test, so a log line may carry more text after the
        // expected one. The search resumes after the previous match to enforce order.
        const auto found = std::find_if(log.begin() + static_cast<std::ptrdiff_t>(at), log.end(),
                                        [&layer](const std::string& line) { return line.rfind(layer, 0) == 0; });
        ASSERT_NE(found, log.end()) << "missing in order: " << layer;
        at = static_cast<std::size_t>(found - log.begin()) + 1;
    }
    // The moved item is not drawn at its place (only its ghost is); the empty right embankment
    // and right corners draw nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), "fill " + rect(1) + " FFFF53FF53FF"), 1);
    // Exactly five embankment fills appear: the left, top and bottom embankments and the two
    // corners that have a size.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find(" 000000000000") != std::string::npos; }),
              5);
    // Ends the move before the panel is destroyed.
    p.Release(p.At(1, 40, 40));
}

// While the band is dragged, item 11 inside it is painted in the selection colour after the band.
// The selection itself changes only at the release.
TEST(FreeRectsControl, RubberBandItemsDrawSelectedWhileDragged)
{
    CFreeRectsPanel p;
    ASSERT_TRUE(p.Build()) << p.f.mMonitor;
    p.Press(Space(p));
    p.Move(Space(p, 20, 20));
    p.f.Draw(p.s);
    const std::vector<std::string>& log = p.f.mDraws.mLines;
    // The band spans content (55, 25) to (75, 45), matching the press and move points from Space.
    const GT::CRectT<long> band = p.s->Cache()->ContentsToControl(GT::CRectT<long>(55, 25, 75, 45));
    const GT::CRectT<long> item11 = p.s->Cache()->ContentsToControl(p.s->Item(11).GetRect());
    const auto band_at = std::find(log.begin(), log.end(), "fill " + RectText(band) + " C000C000C000");
    const auto item_at = std::find(log.begin(), log.end(), "fill " + RectText(item11) + " FFFF53FF53FF");
    ASSERT_NE(band_at, log.end());
    ASSERT_NE(item_at, log.end());
    EXPECT_LT(band_at, item_at);
    EXPECT_TRUE(p.s->Selected().empty()); // only drawn so until the release
    p.Release(Space(p, 20, 20));
    EXPECT_EQ(p.s->Selected(), (std::vector<long>{11}));
}
