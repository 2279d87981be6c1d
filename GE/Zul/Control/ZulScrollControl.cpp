/*
 * Implements a scroll bar whose whole state lives in five bound values: the visible window
 * (current lower and upper), the full scroll range, and an operated value set to 1 when a gesture
 * ends. UpdateCache turns these values into a knob size and position. BeginDrag chooses between
 * dragging the knob and paging toward the click; DoDrag follows the knob and HandleTimer repeats
 * the paging. Every move goes through ModifyValueIndex, which shifts both ends of the window by
 * the same amount. The drag position and grab offset are static, so all scroll controls share
 * them.
 */
#include "GE/Zul/Control/ZulScrollControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulGraphDisplay.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"
#include "Library/UL/Linux/Picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The keyword order fixes the reference order, so Value(0) to Value(4) are current lower, current
// upper, scroll lower, scroll upper and operated.
const std::array<const char*, 5> kScrollRefNames = {"currentRangeLowerValueRef", "currentRangeUpperValueRef",
                                               "scrollRangeLowerValueRef", "scrollRangeUpperValueRef",
                                               "operatedValueRef"};

// Limited to lie between the two bounds, given in either order.
long Limit(long value, long p, long q)
{
    return std::clamp(value, std::min(p, q), std::max(p, q));
}

void SetOperated(CZulValue* operated)
{
    // Writes 1 to the operated value and pushes it through the buffer manager in the usual order:
    // modify, send, update the view, then clear the modified set.
    CZulBufferManager* buffers = CZulView::GetBufferManager();
    if (operated == nullptr || buffers == nullptr) {
        return;
    }
    buffers->ModifyValueIndex(operated, 1);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}

} // namespace

const std::int32_t CZulScrollControl::sTimeouts[2] = {200, 50};
// kNoPosition in both coordinates means no press is being tracked; BeginDrag sets the position and
// EndDrag restores this.
GT::CPointT<long> CZulScrollControl::sCurrentPosition(CZulScrollControl::kNoPosition, CZulScrollControl::kNoPosition);
GT::CPointT<long> CZulScrollControl::sMouseOffset;

CZulScrollControl::CZulScrollControl() : mGraphDrawer(ZulGraph::CreateDrawer()) {}

CZulScrollControl::~CZulScrollControl() = default;

const std::string& CZulScrollControl::Type()
{
    static const std::string sType = "scroll";
    return sType;
}

long CZulScrollControl::MulDivRound(long a, long b, long c)
{
    if (c == 0) {
        return 0;
    }
    // Adding 0.5 before truncation rounds halves up for non-negative results, e.g. 7 x 3 / 2 =
    // 10.5 becomes 11 and 20 x 200 / 100 stays 40. The clamp bounds huge products before the cast.
    const double result = static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c) + 0.5;
    return static_cast<long>(std::clamp(result, -4.0e15, 4.0e15));
}

bool CZulScrollControl::ConvertScrollRefs(CZulElementDefs& elements, CZulValueRefs& refs)
{
    const std::vector<std::string> names = TakeTaggedContents(elements, kScrollRefNames);
    // The references are fixed by position; a "valueRef" would shift them.
    if (!refs.empty()) {
        return false;
    }
    for (const std::string& name : names) {
        refs.emplace_back(CZulName(name));
    }
    return true;
}

bool CZulScrollControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulDragControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    // Each recognised keyword is erased after use, and the iterator moves on only past unknown
    // ones, so the remaining definitions reach ConvertScrollRefs without them.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        const std::string name = GetAbsoluteName();
        if (it->mName == "direction") {
            long direction = 0;
            if (!ParseString(text, direction)) {
                return Report(FormatString("Direction is invalid for scroll. : %s : %s\n", name.c_str(), text.c_str()));
            }
            if (direction != 0 && direction != 1) {
                return Report(
                    FormatString("Direction must be 0 or 1 for scroll. : %s : %s\n", name.c_str(), text.c_str()));
            }
            // 0 lays the track vertically (top to bottom) and 1 horizontally, as Track reads it.
            mDirection = direction;
        } else if (it->mName == "knobColor") {
            if (!ParseString(text, mKnobColor)) {
                return Report(FormatString("Knob color %s is invalid for scroll. : %s\n", text.c_str(), name.c_str()));
            }
        } else if (it->mName == "bitmapRef") {
            mKnobDrawer.mBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mKnobDrawer.mBitmap == nullptr) {
                return Report(FormatString("Knob bitmap %s is invalid for scroll. : %s\n", text.c_str(), name.c_str()));
            }
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return ConvertScrollRefs(elements, mValueRefs);
}

bool CZulScrollControl::Create(CZulPanel* parent)
{
    if (!CZulDragControl::Create(parent)) {
        return Report(FormatString("Unable to create scroll. : %s\n", GetAbsoluteName().c_str()));
    }
    if (mValueRefs.empty()) {
        return Report(FormatString("Value references are necessary for scroll. : %s.\n", GetAbsoluteName().c_str()));
    }
    // All five references must resolve, the operated one included; only the current lower value is
    // checked for an integer spec.
    for (int i = 0; i < 5; ++i) {
        if (Value(i) == nullptr) {
            return Report(FormatString("Value references are necessary for scroll. : %s.\n", GetAbsoluteName().c_str()));
        }
    }
    if (Value(0)->Spec() == nullptr || !Value(0)->Spec()->IsInteger()) {
        return Report(FormatString("Referred value must be integer for scroll. : %s\n", GetAbsoluteName().c_str()));
    }
    if (mKnobDrawer.mBitmap != nullptr && !mKnobDrawer.mBitmap->CreateBitmap()) {
        return Report(FormatString("Unable to create bitmap for %s. : %s\n", Type().c_str(), GetAbsoluteName().c_str()));
    }
    if (mGraphDrawer == nullptr) {
        mGraphDrawer = ZulGraph::CreateDrawer();
    }
    return true;
}

long CZulScrollControl::GetLowerScrollRange(const CZulValue& currentLower, const CZulValue& currentUpper,
                                            const CZulValue& scrollLower, const CZulValue& scrollUpper)
{
    const long cl = currentLower.GetIndex();
    const long cu = currentUpper.GetIndex();
    if (cu == cl) {
        return 0;
    }
    // The free range is the scroll length minus the window length, e.g. scroll range 0..100 with
    // window 10..30 gives 80.
    return (scrollUpper.GetIndex() - scrollLower.GetIndex()) - (cu - cl);
}

CZulScrollControl::SState CZulScrollControl::ReadState() const
{
    SState state;
    const CZulValue* values[4] = {Value(0), Value(1), Value(2), Value(3)};
    long* fields[4] = {&state.cl, &state.cu, &state.sl, &state.su};
    for (int i = 0; i < 4; ++i) {
        *fields[i] = values[i] != nullptr ? values[i]->GetIndex() : 0;
    }
    return state;
}

void CZulScrollControl::Track(long& a, long& b) const
{
    // a and b bound the knob's leading edge: the track start, and the track end less the knob
    // length, so the knob never runs past the control.
    if (mDirection == 0) {
        a = mRect.top;
        b = mRect.bottom - mKnobSize.height;
    } else {
        a = mRect.left;
        b = mRect.right - mKnobSize.width;
    }
}

void CZulScrollControl::UpdateCache()
{
    const SState s = ReadState();
    const long length = mDirection == 0 ? mRect.bottom - mRect.top : mRect.right - mRect.left;
    // Knob length is the window's share of the track, e.g. a window of 20 in a range of 100 on a
    // 200-pixel track gives 40. Limit takes its bounds in either order, so a track under 10 pixels
    // still gets a length between its own length and 10. An unscrollable state fills the whole
    // rect.
    if (s.Scrollable() && s.S() > 0) {
        const long k = Limit(MulDivRound(s.V(), length, s.S()), 10, length);
        mKnobSize = mDirection == 0 ? GT::CSizeT<long>(mRect.right - mRect.left, k)
                                    : GT::CSizeT<long>(k, mRect.bottom - mRect.top);
    } else {
        mKnobSize = GT::CSizeT<long>(mRect.right - mRect.left, mRect.bottom - mRect.top);
    }
    // The size must be set first, because IndexToKnobPosition reads mKnobSize through Track.
    mKnobPosition = IndexToKnobPosition(s.cl);
}

GT::CPointT<long> CZulScrollControl::IndexToKnobPosition(long index) const
{
    const SState s = ReadState();
    long a = 0;
    long b = 0;
    Track(a, b);
    // Maps the index's offset from sl onto a..b in proportion to the free range. With a track of
    // 200, knob 40 (b - a = 160), sl 0 and R 80, index 10 lands at a + 20.
    const long p = s.Scrollable() ? Limit(a + MulDivRound(index - s.sl, b - a, s.R()), a, b) : a;
    if (mDirection == 0) {
        return GT::CPointT<long>((mRect.left + mRect.right) / 2 - mKnobSize.width / 2, p);
    }
    return GT::CPointT<long>(p, (mRect.top + mRect.bottom) / 2 - mKnobSize.height / 2);
}

long CZulScrollControl::MousePositionToIndex(const GT::CPointT<long>& point) const
{
    const SState s = ReadState();
    long a = 0;
    long b = 0;
    Track(a, b);
    // Subtracting the grab offset gives the position the knob's leading edge would take.
    const long q = mDirection == 0 ? point.y - sMouseOffset.y : point.x - sMouseOffset.x;
    // A knob as long as the track leaves no free track to scale by.
    if (!s.Scrollable() || b == a) {
        return s.sl;
    }
    // The inverse of IndexToKnobPosition: with the numbers there, an edge at a + 20 gives 0 + 20 x
    // 80 / 160 = 10.
    return Limit(s.sl + MulDivRound(q - a, s.R(), b - a), s.sl, s.sl + s.R());
}

void CZulScrollControl::BeginDrag(CZulMouseInfo* info)
{
    const GT::CPointT<long> point = info->GetPoint();
    // The press point is stored first, since IncreaseValueIndex below reads it as the limit that
    // paging stops at.
    sCurrentPosition = point;
    const GT::CRectT<long> knob(mKnobPosition.x, mKnobPosition.y, mKnobPosition.x + mKnobSize.width,
                                mKnobPosition.y + mKnobSize.height);
    // A press on the knob only records the grab offset, so DoDrag, which follows the pointer only
    // while mPagingDirection is 0, keeps that point of the knob under the pointer.
    if (IsInside(knob, point)) {
        sMouseOffset = GT::CPointT<long>(point.x - mKnobPosition.x, point.y - mKnobPosition.y);
        return;
    }
    // A press beside the knob pages. The offset along the track is half the knob, so the index
    // under the pointer is the one that centres the knob there. The direction is +1 when the press
    // lies past the knob's leading edge.
    if (mDirection == 1) {
        sMouseOffset = GT::CPointT<long>(mKnobSize.width / 2, point.y - mKnobPosition.y);
        mPagingDirection = mKnobPosition.x < point.x ? 1 : -1;
    } else {
        sMouseOffset = GT::CPointT<long>(point.x - mKnobPosition.x, mKnobSize.height / 2);
        mPagingDirection = mKnobPosition.y < point.y ? 1 : -1;
    }
    // One page happens at once; the first repeat follows after sTimeouts[0].
    IncreaseValueIndex();
    mTimers.Set(0, sTimeouts[0]);
}

bool CZulScrollControl::DoDrag(CZulMouseInfo* info)
{
    const GT::CPointT<long> point = info->GetPoint();
    if (point == sCurrentPosition) {
        return false;
    }
    sCurrentPosition = point;
    // While paging, only the stored position changes, which moves the limit that paging stops at.
    if (mPagingDirection == 0) {
        ModifyValueIndex(MousePositionToIndex(point));
    }
    return true;
}

void CZulScrollControl::EndDrag(CZulMouseInfo*)
{
    sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
    mPagingDirection = 0;
    SetOperated(Value(4));
}

bool CZulScrollControl::HandleTimer(CZulTimerInfo* info)
{
    // The base class sees the timer first; paging repeats only when the base class does not claim
    // it.
    if (CZulDragControl::HandleTimer(info)) {
        return true;
    }
    if (mDragging && mTimers.Contains(0) && mTimers.IsTimeout(0)) {
        if (mPagingDirection != 0) {
            IncreaseValueIndex();
            // Later repeats come every sTimeouts[1]; once paging has stopped, the timer is
            // removed.
            mTimers.Set(0, sTimeouts[1]);
        } else {
            mTimers.Remove(0);
        }
    }
    return false;
}

void CZulScrollControl::IncreaseValueIndex()
{
    const SState s = ReadState();
    if (!s.Scrollable()) {
        return;
    }
    // A page is one less than the window length V, but at least 1.
    long page = std::max(s.V() - 1, 1L);
    if (mPagingDirection <= 0) {
        page = -page;
    }
    long n = Limit(s.cl + page, s.sl, s.sl + s.R());
    const long m = MousePositionToIndex(sCurrentPosition);
    // Paging never passes the index under the pointer. E.g. cl 10, V 20, R 80, pointer index 50,
    // direction +1: pages give 29, 48, then 50. The next page gives 50 again, equal to cl, so
    // paging stops and the next timeout removes the timer.
    n = mPagingDirection < 0 ? std::max(n, m) : std::min(n, m);
    ModifyValueIndex(n);
    if (n == s.cl) {
        mPagingDirection = 0;
    }
}

void CZulScrollControl::ModifyValueIndex(long lowerIndex)
{
    const SState s = ReadState();
    CZulBufferManager* buffers = GetBufferManager();
    if (lowerIndex == s.cl || buffers == nullptr || Value(0) == nullptr || Value(1) == nullptr) {
        return;
    }
    buffers->ModifyValueIndex(Value(0), lowerIndex);
    // The upper end follows at lower + V, so the window keeps its length.
    buffers->ModifyValueIndex(Value(1), lowerIndex + s.V());
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}

void CZulScrollControl::IncreaseValueIndexE(long delta)
{
    const SState s = ReadState();
    if (!s.Scrollable()) {
        return;
    }
    // Moves by delta indices, limited to sl..sl + R; nothing happens when there is nothing to
    // scroll.
    ModifyValueIndex(Limit(s.cl + delta, s.sl, s.sl + s.R()));
}

std::unique_ptr<CZulWheelOperator> CZulScrollControl::ConstructWheelOperator()
{
    return std::make_unique<CZulScrollWheelOperator>(*this);
}

void CZulScrollControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr) {
        return;
    }
    // Without a knob bitmap, the knob is a solid rectangle in mKnobColor, or nothing if there is
    // no graph drawer.
    if (mKnobDrawer.mBitmap == nullptr) {
        if (mGraphDrawer != nullptr) {
            const GT::CRectT<long> knob(mKnobPosition.x, mKnobPosition.y, mKnobPosition.x + mKnobSize.width,
                                        mKnobPosition.y + mKnobSize.height);
            mGraphDrawer->FillSolidRect(drawInfo, knob, mKnobColor);
        }
        return;
    }
    // The corner pieces are recomputed for the current knob size before every draw, and state 0 is
    // drawn.
    mKnobDrawer.UpdateCache(mKnobSize);
    mKnobDrawer.OmitDrawState(drawInfo, mKnobPosition, 0);
}

void CZulScrollWheelOperator::HandleWheel(CZulWheelInfo& info)
{
    if (info.mHorizontal != 0) {
        return;
    }
    // Each whole 1000 of wheel delta is one index, so smaller deltas do nothing. The sign is
    // flipped: a delta of 2500 moves the lower end back by 2, toward sl.
    const double steps = std::trunc(info.mDelta / 1000.0);
    mScroll.IncreaseValueIndexE(-static_cast<long>(std::clamp(steps, -1.0e9, 1.0e9)));
}

bool CZulScrollControl::CBitmapKnobDrawer::Create()
{
    return mBitmap != nullptr && mBitmap->CreateBitmap();
}

void CZulScrollControl::CBitmapKnobDrawer::UpdateCache(const GT::CSizeT<long>& knobSize)
{
    mCache.Update(mBitmap, knobSize);
}

void CZulScrollControl::CBitmapKnobDrawer::OmitDrawState(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& topLeft,
                                                         long state)
{
    mCache.Draw(mBitmap, drawInfo, topLeft, state);
}

void CZulScrollControl::CBitmapKnobDrawer::OmitDrawState(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect,
                                                         long state)
{
    UpdateCache(GT::CSizeT<long>(rect.right - rect.left, rect.bottom - rect.top));
    mCache.Draw(mBitmap, drawInfo, GT::CPointT<long>(rect.left, rect.top), state);
}

void CZulScrollControl::CBitmapKnobDrawer::CCache::Update(CZulStateBitmap* bitmap, const GT::CSizeT<long>& size)
{
    if (bitmap == nullptr) {
        return;
    }
    const GT::CSizeT<long> state = bitmap->GetStateSize();
    mStateWidth = state.width;
    mStateHeight = state.height;
    mHorizontal = bitmap->IsHorizontal();
    // Halves rounded down, also for odd negative sizes.
    mLeftWidth = size.width >= 0 ? size.width / 2 : -((-size.width + 1) / 2);
    mRightWidth = size.width - mLeftWidth;
    mTopHeight = size.height >= 0 ? size.height / 2 : -((-size.height + 1) / 2);
    mBottomHeight = size.height - mTopHeight;
    mRightSourceX = mStateWidth - mRightWidth;
    mBottomSourceY = mStateHeight - mBottomHeight;
}

void CZulScrollControl::CBitmapKnobDrawer::CCache::Draw(CZulStateBitmap* bitmap, UL::ADrawInfo* drawInfo,
                                                        const GT::CPointT<long>& point, long state)
{
    if (bitmap == nullptr || drawInfo == nullptr || bitmap->GetPicture() == nullptr || state < 0 ||
        state >= bitmap->GetStateCount()) {
        return;
    }
    // Pieces larger than one state image would reach into its neighbours; they are cut to it.
    const long left = std::clamp(mLeftWidth, 0L, mStateWidth);
    const long right = std::clamp(mRightWidth, 0L, mStateWidth);
    const long top = std::clamp(mTopHeight, 0L, mStateHeight);
    const long bottom = std::clamp(mBottomHeight, 0L, mStateHeight);
    const long rightX = std::max(0L, mRightSourceX);
    const long bottomY = std::max(0L, mBottomSourceY);
    // State images sit side by side in a horizontal bitmap and are stacked otherwise, so state 2
    // of 30-pixel images starts at x 60.
    const long ox = mHorizontal ? state * mStateWidth : 0;
    const long oy = mHorizontal ? 0 : state * mStateHeight;
    UL::APicture* picture = bitmap->GetPicture();
    const auto piece = [&](long dx, long dy, long w, long h, long sx, long sy) {
        if (w > 0 && h > 0) {
            picture->Draw(*drawInfo, GT::CPointT<long>(point.x + dx, point.y + dy), GT::CSizeT<long>(w, h),
                          GT::CPointT<long>(sx, sy));
        }
    };
    // Top-left, top-right, bottom-left and bottom-right pieces, each taken from the matching
    // corner of the state image.
    piece(0, 0, left, top, ox, oy);
    piece(mLeftWidth, 0, right, top, ox + rightX, oy);
    piece(0, mTopHeight, left, bottom, ox, oy + bottomY);
    piece(mLeftWidth, mTopHeight, right, bottom, ox + rightX, oy + bottomY);
}
