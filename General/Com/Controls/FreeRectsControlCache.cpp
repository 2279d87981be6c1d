// The free-rectangles cache: the area rectangles, the contents size and visible position, the
// hit tests and the layers of a paint.

#include "General/Com/Controls/FreeRectsControlAbstract.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Trace.h"
#include "Library/UL/Linux/Picture.h"

#include <algorithm>

using ACache = AFreeRectsControl::ACache;

using U::Height;
using U::Width;

// The feature point is the integer midpoint of the item rect, so odd sums truncate: a rect from
// left 0 to right 5 gives x 2.
GT::CPointT<long> ACache::AItem::GetFeaturePoint() const
{
    return {(mRect.left + mRect.right) / 2, (mRect.top + mRect.bottom) / 2};
}

// The default body is the given rect inset by 2 pixels on each side; {0,0,20,10} gives {2,2,18,8}.
// GetItemArea uses this body to split an item into edge, corner and body zones.
GT::CRectT<long> ACache::AItem::GetBodyRect(const GT::CRectT<long>& rect) const
{
    return {rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
}

// Adds no tip bar texts by default and leaves the vector as it is.
void ACache::AItem::MakeTipbarTexts(std::vector<std::string>&) const {}

// Colors, embankment widths and contents margins are copied from the setup once. The graph drawer
// is created only when both a resource manager and its factory exist, and the drawing methods
// return early while it is null.
ACache::ACache(const CSetupInfo& setup)
    : mListBackColor(setup.mListBackColor), mEmbankmentBackColor(setup.mEmbankmentBackColor),
      mItemBackColor(setup.mItemBackColor), mItemSelectColor(setup.mItemSelectColor),
      mItemCurrentColor(setup.mItemCurrentColor), mDragAroundColor(setup.mDragAroundColor),
      mEmbankment(setup.mEmbankmentLeft, setup.mEmbankmentTop, setup.mEmbankmentRight, setup.mEmbankmentBottom),
      mContentsMarginRight(setup.mContentsMarginRight), mContentsMarginBottom(setup.mContentsMarginBottom)
{
    if (CZulResourceManager* resources = CZulView::GetResourceManager()) {
        if (IZulResourceFactory* factory = resources->GetFactory()) {
            mGraphDrawer = factory->CreateGraphDrawer();
        }
    }
}

ACache::~ACache()
{
    ClearCacheItems();
}

// Fails only when a panel picture exists and the bitmap operator cannot be created. The failure is
// then written to the monitor output if there is one; without a panel picture this always
// succeeds.
bool ACache::Create(const CZulControl& control)
{
    if (GetPanelPicture() != nullptr && !mBitmapOperator.Create()) {
        if (CZulTextOut* out = CZulView::GetMonitorOut()) {
            out->Write(GT::FormatString("Unable to create bitmap for %s. : %s\n", control.GetType().c_str(),
                                        control.GetAbsoluteName().c_str()));
        }
        return false;
    }
    return true;
}

// PreClearCacheItems runs while the items still exist. The current pointer is dropped before the
// items it may point into are destroyed.
void ACache::ClearCacheItems()
{
    PreClearCacheItems();
    mCurrentItem = nullptr;
    mItems.clear();
}

// Builds one cache item per model item, passing its index and the total count. If any creation
// returns null, the cache is emptied and PostRestructItems is skipped, so the cache ends up
// complete or empty. The two flags are not used here.
void ACache::RestructItems(const CModelItems& items, bool, bool)
{
    ClearCacheItems();
    const long count = static_cast<long>(items.size());
    for (long i = 0; i < count; ++i) {
        std::unique_ptr<AItem> item = CreateCacheItem(*items[static_cast<std::size_t>(i)], i, count);
        if (item == nullptr) {
            ClearCacheItems();
            return;
        }
        mItems.push_back(std::move(item));
    }
    PostRestructItems(mItems, items);
}

void ACache::PostRestructItems(CItems&, const CModelItems&) {}

// Area rects come first because the visible-position clamps in UpdateContentsArea read the list
// area's width and height.
void ACache::UpdateMain(AFreeRectsControl& control)
{
    UpdateAreaRects(control);
    UpdateContentsArea(control);
}

// Splits the control rect into a 3x3 grid. The list sits in the middle, inset by the embankment
// widths, with four edge strips and four corners around it. Any area not assigned below keeps the
// whole control rect from the loop. Example: control {0,0,100,80} with embankment left 5, top 10,
// right 5, bottom 10 gives list {5,10,95,70}, left strip {0,10,5,70} and left-top corner
// {0,0,5,10}.
void ACache::UpdateAreaRects(AFreeRectsControl& control)
{
    const GT::CRectT<long> c = control.GetRect();
    mControlRect = c;
    for (auto& r : mAreaRects) {
        r = c;
    }
    const long il = c.left + mEmbankment.left;
    const long it = c.top + mEmbankment.top;
    const long ir = c.right - mEmbankment.right;
    const long ib = c.bottom - mEmbankment.bottom;
    mAreaRects[CONTROL_AREA_LIST] = {il, it, ir, ib};
    mAreaRects[CONTROL_AREA_LEFT] = {c.left, it, il, ib};
    mAreaRects[CONTROL_AREA_TOP] = {il, c.top, ir, it};
    mAreaRects[CONTROL_AREA_RIGHT] = {ir, it, c.right, ib};
    mAreaRects[CONTROL_AREA_BOTTOM] = {il, ib, ir, c.bottom};
    mAreaRects[CONTROL_AREA_LEFT_TOP] = {c.left, c.top, il, it};
    mAreaRects[CONTROL_AREA_LEFT_BOTTOM] = {c.left, ib, il, c.bottom};
    mAreaRects[CONTROL_AREA_RIGHT_TOP] = {ir, c.top, c.right, it};
    mAreaRects[CONTROL_AREA_RIGHT_BOTTOM] = {ir, ib, c.right, c.bottom};
}

// The contents extent is the largest right and bottom edge over all items, measured from contents
// origin 0. With no items both are 0.
void ACache::CalcContentsRange(long& width, long& height)
{
    width = 0;
    height = 0;
    for (const auto& item : mItems) {
        width = std::max(width, item->GetRect().right);
        height = std::max(height, item->GetRect().bottom);
    }
}

// Gives the largest left offset that still fills the list area, and 0 when the contents fit.
// Contents width 500 and list width 200 give 300.
long ACache::GetMaxVisibleLeft() const
{
    return std::max(0L, mContentsWidth - Width(mAreaRects[CONTROL_AREA_LIST]));
}

long ACache::GetMaxVisibleTop() const
{
    return std::max(0L, mContentsHeight - Height(mAreaRects[CONTROL_AREA_LIST]));
}

// Recomputes the contents size plus margins and reads the visible position from the bound range
// values. The rest runs only when the size changed and no update is already in progress: refresh
// the scroll bars, bring the current item into view, clamp the visible position and update the
// view.
void ACache::UpdateContentsArea(AFreeRectsControl& control)
{
    const long oldWidth = mContentsWidth;
    const long oldHeight = mContentsHeight;
    CalcContentsRange(mContentsWidth, mContentsHeight);
    mContentsWidth += mContentsMarginRight;
    mContentsHeight += mContentsMarginBottom;
    // A scroll bar bound to the same values scrolls the control through here.
    if (control.mVCurrentRangeLower != nullptr) {
        // The range value counts scroll units, so a lower bound of 3 with a unit of 16 puts the
        // visible top at 48.
        mVisibleTop = control.mVCurrentRangeLower->GetInteger() * control.mVerticalScrollUnit;
    }
    if (control.mHCurrentRangeLower != nullptr) {
        mVisibleLeft = control.mHCurrentRangeLower->GetInteger() * control.mHorizontalScrollUnit;
    }
    // The flag is held set around the view update at the end. A nested call during that update
    // therefore only refreshes the sizes and scroll positions.
    if (control.mInContentsUpdate || (mContentsWidth == oldWidth && mContentsHeight == oldHeight)) {
        return;
    }
    // The scroll bars take the new contents size before scrolling to the current item and before
    // clamping.
    control.UpdateScroll(true, false);
    control.ScrollToVisibleCurrent({0, 0});
    bool lowered = false;
    // When the contents shrink, the offsets are clamped. Example: visible left 300 with a new
    // maximum of 100 becomes 100, and the scroll bars are refreshed again with the lowered value.
    if (mVisibleLeft > GetMaxVisibleLeft()) {
        mVisibleLeft = GetMaxVisibleLeft();
        lowered = true;
    }
    if (mVisibleTop > GetMaxVisibleTop()) {
        mVisibleTop = GetMaxVisibleTop();
        lowered = true;
    }
    if (lowered) {
        control.UpdateScroll(false, false);
    }
    U::CFlagScope updating(control.mInContentsUpdate);
    U::UpdateViewAndClearModify(nullptr);
}

// Subtracts the list origin and adds the scroll offset. With list left 5 and visible left 300,
// control x 15 maps to contents x 310. ContentsToControl is its exact inverse.
GT::CPointT<long> ACache::ControlToContents(const GT::CPointT<long>& p) const
{
    const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
    return {p.x - list.left + mVisibleLeft, p.y - list.top + mVisibleTop};
}

GT::CPointT<long> ACache::ContentsToControl(const GT::CPointT<long>& p) const
{
    const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
    return {p.x + list.left - mVisibleLeft, p.y + list.top - mVisibleTop};
}

// Only the top-left corner is mapped and the width and height are kept, because the mapping is a
// pure translation.
GT::CRectT<long> ACache::ContentsToControl(const GT::CRectT<long>& r) const
{
    const GT::CPointT<long> lt = ContentsToControl(GT::CPointT<long>(r.left, r.top));
    return {lt.x, lt.y, lt.x + Width(r), lt.y + Height(r)};
}

GT::CRectT<long> ACache::ControlToContents(const GT::CRectT<long>& r) const
{
    const GT::CPointT<long> lt = ControlToContents(GT::CPointT<long>(r.left, r.top));
    return {lt.x, lt.y, lt.x + Width(r), lt.y + Height(r)};
}

// Returns the first item in list order containing the leftmost or rightmost visible column of the
// list, tested at contents y 0 only. The right column is visible left plus list width minus 1.
// With no hit it falls back to the first or last item, so the result is null only when there are
// no items.
const ACache::AItem* ACache::GetVisibleItemH(bool left) const
{
    if (mItems.empty()) {
        return nullptr;
    }
    const long x = left ? mVisibleLeft : mVisibleLeft + Width(mAreaRects[CONTROL_AREA_LIST]) - 1;
    for (const auto& item : mItems) {
        if (IsInside(item->GetRect(), {x, 0})) {
            return item.get();
        }
    }
    return left ? mItems.front().get() : mItems.back().get();
}

// The point and the item rect are both in contents coordinates. local receives the offset inside
// the item, or the none point when outside. With a 20x10 item the body is {2,2,18,8}: dx 1, dy 5
// gives LEFT; dx 19, dy 9 gives RIGHT_BOTTOM; dx 10, dy 5 gives BODY.
ACache::EItemArea ACache::GetItemArea(const GT::CPointT<long>& point, const AItem* item, GT::CPointT<long>* local) const
{
    if (local != nullptr) {
        *local = U::NonePoint();
    }
    if (item == nullptr || !IsInside(item->GetRect(), point)) {
        return ITEM_AREA_OUTSIDE;
    }
    const GT::CRectT<long>& r = item->GetRect();
    const long dx = point.x - r.left;
    const long dy = point.y - r.top;
    if (local != nullptr) {
        *local = {dx, dy};
    }
    const GT::CRectT<long> body = item->GetBodyRect({0, 0, Width(r), Height(r)});
    const bool left = dx < body.left;
    const bool right = !left && dx >= body.right;
    const bool above = dy < body.top;
    const bool below = !above && dy >= body.bottom;
    if (left) {
        return above ? ITEM_AREA_LEFT_TOP : below ? ITEM_AREA_LEFT_BOTTOM : ITEM_AREA_LEFT;
    }
    if (right) {
        return above ? ITEM_AREA_RIGHT_TOP : below ? ITEM_AREA_RIGHT_BOTTOM : ITEM_AREA_RIGHT;
    }
    return above ? ITEM_AREA_TOP : below ? ITEM_AREA_BOTTOM : ITEM_AREA_BODY;
}

// The point is in control coordinates and is mapped to contents first. Returns the last item in
// list order that contains it, or null. items, when given, collects every hit in list order.
const ACache::AItem* ACache::GetExistItems(const GT::CPointT<long>& point, std::vector<const AItem*>* items) const
{
    if (items != nullptr) {
        items->clear();
    }
    const GT::CPointT<long> c = ControlToContents(point);
    const AItem* last = nullptr;
    for (const auto& item : mItems) {
        if (IsInside(item->GetRect(), c)) {
            last = item.get();
            if (items != nullptr) {
                items->push_back(last);
            }
        }
    }
    return last;
}

// Orders the two corner points into a rect whatever the drag direction.
GT::CRectT<long> ACache::GetAroundRect(GT::CPointT<long> a, GT::CPointT<long> b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Each item rect is shrunk by 4 pixels per side, or by half its size when under 9. It is collected
// when the band reaches into that inner rect, so the band need not cover the item's outer edge.
// Example: width 6 gives an inset of 3, leaving a zero-width centre line.
void ACache::GetContainItemInAroundRect(const GT::CPointT<long>& a, const GT::CPointT<long>& b,
                                        std::vector<const AItem*>& items) const
{
    items.clear();
    const GT::CRectT<long> band = GetAroundRect(a, b);
    for (const auto& item : mItems) {
        const GT::CRectT<long>& r = item->GetRect();
        const long w = Width(r);
        const long h = Height(r);
        const long insetX = w >= 9 ? 4 : w / 2;
        const long insetY = h >= 9 ? 4 : h / 2;
        const GT::CRectT<long> inner(r.left + insetX, r.top + insetY, r.right - insetX, r.bottom - insetY);
        if (U::IsContainRect(band, inner, false)) {
            items.push_back(item.get());
        }
    }
}

bool ACache::IsContainControl(const GT::CRectT<long>& rect, bool whole) const
{
    return U::IsContainRect(mControlRect, rect, whole);
}

// Collects the absolute ids of the selected items in item order; the vector is cleared first.
void ACache::GetSelectedAbsoluteIds(std::vector<std::uint64_t>& ids) const
{
    ids.clear();
    for (const auto& item : mItems) {
        if (item->IsSelect()) {
            ids.push_back(item->GetAbsoluteId());
        }
    }
}

// Finds no near item by default and only traces the call.
const ACache::AItem* ACache::FindNearSelectedCacheItem(const AItem*) const
{
    TRACE("ACache::FindNearSelectedCacheItem \n");
    return nullptr;
}

// Maps a contents rect to control coordinates. Returns the none rect when it lies fully outside
// the control, and the rect with empty chipped info when fully inside. Otherwise it returns the
// unclipped rect, and chipped holds the clipped part and the cut sides. Control {0,0,100,80} and
// rect {90,10,120,30} give chipped rect {90,10,100,30} with only the right side cut.
GT::CRectT<long> ACache::CheckedContainRect(const GT::CRectT<long>& rect, SChippedInfo& chipped, const AItem*)
{
    const GT::CRectT<long> r = ContentsToControl(rect);
    chipped = SChippedInfo();
    if (!IsContainControl(r, false)) {
        return U::NoneRect();
    }
    if (IsContainControl(r, true)) {
        return r;
    }
    const GT::CRectT<long>& c = mControlRect;
    chipped.mRect = {std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                     std::min(r.bottom, c.bottom)};
    chipped.mChippedLeft = r.left < c.left;
    chipped.mChippedRight = r.right > c.right;
    chipped.mChippedTop = r.top < c.top;
    chipped.mChippedBottom = r.bottom > c.bottom;
    return r;
}

// --- Drawing ---------------------------------------------------------------------------------

void ACache::DrawItemMain(UL::ADrawInfo* drawInfo, bool active, GT::CRectT<long> around, const CMotionInfo& motion,
                          const AItem* motionItem)
{
    // Paint order: the ghost at the motion item's original place first, then every other item.
    // Next, items caught by the drag band are drawn again in the around state. The motion item at
    // its dragged place goes last so it sits on top.
    if (motionItem != nullptr) {
        DrawMotionItem(drawInfo, active, motion, *motionItem, true);
    }
    DrawItems(drawInfo, active, motionItem);
    std::vector<const AItem*> banded;
    GetContainItemInAroundRect({around.left, around.top}, {around.right, around.bottom}, banded);
    DrawEmphasisItems(drawInfo, active, DRAW_STATE_AROUND, &banded, nullptr);
    if (motionItem != nullptr) {
        DrawMotionItem(drawInfo, active, motion, *motionItem, false);
    }
}

// Unselected visible items are drawn first. Selected ones are gathered and drawn after them so
// they overlay, and the current item is drawn last. The result reports only draws of unselected
// items.
bool ACache::DrawItems(UL::ADrawInfo* drawInfo, bool active, const AItem* motionItem)
{
    bool drawn = false;
    std::vector<const AItem*> selected;
    for (const auto& item : mItems) {
        if (item.get() == motionItem) {
            continue;
        }
        SChippedInfo chipped;
        const GT::CRectT<long> r = CheckedContainRect(item->GetRect(), chipped, item.get());
        if (U::IsNone(r)) {
            continue;
        }
        if (item->IsSelect()) {
            selected.push_back(item.get());
        } else if (IsContainControl(r, false)) {
            if (DrawItem(drawInfo, active, {item.get(), DRAW_STATE_NORMAL, r, chipped}, false)) {
                drawn = true;
            }
        }
    }
    DrawEmphasisItems(drawInfo, active, DRAW_STATE_NORMAL, &selected, motionItem);
    DrawEmphasisItems(drawInfo, active, DRAW_STATE_CURRENT, nullptr, motionItem);
    return drawn;
}

// For the current state the list is ignored, and mCurrentItem is drawn unless it is null, skipped
// or outside the control. For other states each listed item except skip is drawn in that state; a
// null list draws nothing.
bool ACache::DrawEmphasisItems(UL::ADrawInfo* drawInfo, bool active, EDrawState state,
                               const std::vector<const AItem*>* items, const AItem* skip)
{
    if (state == DRAW_STATE_CURRENT) {
        if (mCurrentItem == nullptr || mCurrentItem == skip) {
            return false;
        }
        SChippedInfo chipped;
        const GT::CRectT<long> r = CheckedContainRect(mCurrentItem->GetRect(), chipped, mCurrentItem);
        if (U::IsNone(r)) {
            return false;
        }
        return DrawItem(drawInfo, active, {mCurrentItem, DRAW_STATE_CURRENT, r, chipped}, false);
    }
    if (items == nullptr) {
        return false;
    }
    bool drawn = false;
    for (const AItem* item : *items) {
        if (item == skip) {
            continue;
        }
        SChippedInfo chipped;
        const GT::CRectT<long> r = CheckedContainRect(item->GetRect(), chipped, item);
        if (!U::IsNone(r) && DrawItem(drawInfo, active, {item, state, r, chipped}, false)) {
            drawn = true;
        }
    }
    return drawn;
}

// Fills the whole rect with a brightened base color and then the body with the base color, both
// clipped to the control. Selected or banded items use the select color. The current item also
// gets a frame.
bool ACache::DrawItem(UL::ADrawInfo* drawInfo, bool, CDrawItemInfo info, bool)
{
    if (mGraphDrawer == nullptr) {
        return false;
    }
    const bool emphasised = info.mItem->IsSelect() || info.mDrawState == DRAW_STATE_AROUND;
    const GT::CRectT<long> body = info.mItem->GetBodyRect(info.mRect);
    const CZulColor base = emphasised ? mItemSelectColor : mItemBackColor;
    U::DrawFillRect(*mGraphDrawer, drawInfo, info.mRect, U::ToBright(base, 100), &mControlRect);
    U::DrawFillRect(*mGraphDrawer, drawInfo, body, base, &mControlRect);
    if (info.mDrawState == DRAW_STATE_CURRENT) {
        U::DrawFrameRect(*mGraphDrawer, drawInfo, info.mRect, mItemCurrentColor, &mControlRect);
    }
    return true;
}

// With origin set, a bright select-colored block marks where the item sits. Otherwise the zone
// under the press point picks the kind of move or stretch, and the resulting rect is drawn framed
// in the current color, without clamping.
void ACache::DrawMotionItem(UL::ADrawInfo* drawInfo, bool active, const CMotionInfo& motion, const AItem& item,
                            bool origin)
{
    if (mGraphDrawer == nullptr) {
        return;
    }
    if (origin) {
        U::DrawFillRect(*mGraphDrawer, drawInfo, ContentsToControl(item.GetRect()), U::ToBright(mItemSelectColor, 100),
                        &mControlRect);
        return;
    }
    const EItemArea area = GetItemArea(motion.mPressPoint, &item, nullptr);
    const GT::CRectT<long> target = GetProhibitionMotionRect(motion, item, area, false, false, false);
    if (U::IsNone(target)) {
        return;
    }
    SChippedInfo chipped;
    const GT::CRectT<long> r = CheckedContainRect(target, chipped, nullptr);
    if (U::IsNone(r)) {
        return;
    }
    DrawItem(drawInfo, active, {&item, DRAW_STATE_NORMAL, r, chipped}, true);
    U::DrawFrameRect(*mGraphDrawer, drawInfo, r, mItemCurrentColor, &mControlRect);
}

// Fills and frames the given rect as passed, with no clip to the control.
bool ACache::DrawAroundRect(UL::ADrawInfo* drawInfo, bool, GT::CRectT<long> rect)
{
    if (mGraphDrawer == nullptr) {
        return false;
    }
    U::DrawFillRect(*mGraphDrawer, drawInfo, rect, mDragAroundColor, nullptr);
    U::DrawFrameRect(*mGraphDrawer, drawInfo, rect, mItemSelectColor, nullptr);
    return true;
}

// Fills the list area only; DrawListFrame draws nothing by default but reports success.
bool ACache::DrawListBack(UL::ADrawInfo* drawInfo, bool)
{
    if (mGraphDrawer == nullptr) {
        return false;
    }
    U::DrawFillRect(*mGraphDrawer, drawInfo, mAreaRects[CONTROL_AREA_LIST], mListBackColor, nullptr);
    return true;
}

bool ACache::DrawListFrame(UL::ADrawInfo*, bool)
{
    return true;
}

// An area with zero width or height draws nothing and returns false. A zero embankment on one side
// therefore leaves that strip and its corners unpainted.
bool ACache::DrawEmbankment(UL::ADrawInfo* drawInfo, bool, EControlArea area)
{
    const GT::CRectT<long>& r = mAreaRects[area];
    if (Width(r) < 1 || Height(r) < 1) {
        return false;
    }
    UL::APicture* picture = GetPanelPicture() != nullptr ? GetPanelPicture()->GetPicture() : nullptr;
    if (picture != nullptr && drawInfo != nullptr) {
        // The panel picture is the whole panel in panel coordinates: the embankments show the
        // panel's background through.
        picture->Draw(*drawInfo, {r.left, r.top}, {Width(r), Height(r)}, {r.left, r.top});
        return true;
    }
    if (mGraphDrawer != nullptr) {
        U::DrawFillRect(*mGraphDrawer, drawInfo, r, mEmbankmentBackColor, nullptr);
    }
    return true;
}

// Both motion points are in contents coordinates. Returns the none rect when either point is none
// or the current point maps outside the control. A move offsets the item by the drag delta,
// optionally pushed back to nonnegative contents coordinates. A stretch moves only the edges named
// by the zone. Any other state returns the item rect unchanged.
GT::CRectT<long> ACache::GetProhibitionMotionRect(const CMotionInfo& motion, const AItem& item, EItemArea area,
                                                  bool clampLeft, bool clampTop, bool)
{
    if (U::IsNone(motion.mPoint) || U::IsNone(motion.mPressPoint) ||
        !IsInside(mControlRect, ContentsToControl(motion.mPoint))) {
        return U::NoneRect();
    }
    const long dx = motion.mPoint.x - motion.mPressPoint.x;
    const long dy = motion.mPoint.y - motion.mPressPoint.y;
    GT::CRectT<long> r = item.GetRect();
    if (motion.mState == AFreeRectsControl::MOTION_MOVE) {
        r = U::OffsetRect(r, dx, dy);
        if (clampLeft && r.left < 0) {
            r = U::OffsetRect(r, -r.left, 0);
        }
        if (clampTop && r.top < 0) {
            r = U::OffsetRect(r, 0, -r.top);
        }
        return r;
    }
    if (motion.mState != AFreeRectsControl::MOTION_STRETCH) {
        return r;
    }
    const GT::CRectT<long> old = r;
    if (area == ITEM_AREA_LEFT || area == ITEM_AREA_LEFT_TOP || area == ITEM_AREA_LEFT_BOTTOM) {
        // Each stretched edge stays at least 1 pixel from its opposite edge. Example: item
        // {10,10,50,40} in the LEFT zone with dx 60 gets left min(49,70), which is 49, leaving
        // width 1.
        r.left = std::min(old.right - 1, old.left + dx);
    }
    if (area == ITEM_AREA_RIGHT || area == ITEM_AREA_RIGHT_TOP || area == ITEM_AREA_RIGHT_BOTTOM) {
        r.right = std::max(r.left + 1, old.right + dx);
    }
    if (area == ITEM_AREA_TOP || area == ITEM_AREA_LEFT_TOP || area == ITEM_AREA_RIGHT_TOP) {
        r.top = std::min(old.bottom - 1, old.top + dy);
    }
    if (area == ITEM_AREA_BOTTOM || area == ITEM_AREA_LEFT_BOTTOM || area == ITEM_AREA_RIGHT_BOTTOM) {
        r.bottom = std::max(r.top + 1, old.bottom + dy);
    }
    return r;
}
