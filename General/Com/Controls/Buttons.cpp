/*
 * Reads the extra attributes of the three button controls, writes their press and release values,
 * and draws them. Reading is a chain: each ConvertFromElementDefs calls its base first, then takes
 * out the entries it knows and erases them from the list. An entry that does not parse fails the
 * whole read with a message. Drawing goes Draw, then DrawMain, then DrawFrame and DrawLabel in the
 * order isFrontLabel sets, and the subclasses override single steps. The rectangular button frames
 * through a bitmap operator whose cache Create builds once for omitSize. The round one filters
 * mouse events by circle and half, and DrawMain reads the releasing flag that HandleRelease holds.
 */
#include "General/Com/Controls/Buttons.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "General/Com/Controls/Utilities.h"
#include "Library/GT/Com/Trace.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>

namespace {

// The reader's refusal of one attribute's text.
bool Invalid(const CZulControl& control, const CZulElementDef& element)
{
    // The text goes out only when the view has a monitor output, but false is returned either way
    // and ends the caller's read.
    if (CZulTextOut* out = CZulView::GetMonitorOut()) {
        out->Write(FormatString("%s is invalid for %s. : %s : %s\n", element.mName.c_str(), control.GetType().c_str(),
                                control.GetAbsoluteName().c_str(), element.mContent.c_str()));
    }
    return false;
}

} // namespace

// ---- AButton

const std::string& AButton::Type()
{
    static const std::string sType = "button";
    return sType;
}

bool AButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // The unlatch button keeps its function name to itself; the pressed look while a release
    // runs depends on whether there is one.
    for (const CZulElementDef& element : elements) {
        if (element.mName == "function") {
            // An empty content counts as no function, and a later "function" entry overrides an
            // earlier one.
            mHasFunction = !element.mContent.empty();
        }
    }
    if (!CZulUnlatchButton::ConvertFromElementDefs(elements)) {
        return false;
    }
    // Erase returns the following element, so the iterator moves on by itself only through the
    // continue path for names this class does not own.
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "isFrontLabel") {
            long front = 0;
            if (!ParseString(it->mContent, front)) {
                return Invalid(*this, *it);
            }
            // Any non-zero number means true.
            mIsFrontLabel = front != 0;
        } else if (it->mName == "pressValue" || it->mName == "releaseValue") {
            CZulExpression expression(it->mContent);
            // Evaluating binds the values it names, so the button redraws when they change.
            long result = -1;
            // Only success matters here, and the result is dropped. The expression is kept and
            // evaluated again on each press or release.
            if (!expression.EvaluateFirst(result, mValueRefs)) {
                return Invalid(*this, *it);
            }
            (it->mName == "pressValue" ? mPressValue : mReleaseValue) = expression;
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

long AButton::GetPressInteger(long n) const
{
    long result = n;
    return mPressValue.Evaluate(result, mValueRefs) ? result : n;
}

long AButton::GetReleaseInteger(long n) const
{
    // Seeded with 0 rather than n, but a failed evaluation still answers n.
    long result = 0;
    return mReleaseValue.Evaluate(result, mValueRefs) ? result : n;
}

void AButton::WriteValue(const CZulExpression& expression)
{
    long result = 0;
    // A failing expression leaves the value and the view untouched.
    if (!expression.Evaluate(result, mValueRefs)) {
        return;
    }
    U::ModifyIntegerValue(Value(-1), result, nullptr, false, false);
    U::UpdateViewAndClearModify(nullptr);
}

void AButton::HandlePress(CZulMouseInfo* info)
{
    // The base press runs first, then the press value is written.
    CZulUnlatchButton::HandlePress(info);
    WriteValue(mPressValue);
}

void AButton::HandleRelease(CZulMouseInfo* info)
{
    // The flag stays set through both the base release and the value write, so a DrawMain that
    // runs during them keeps the pressed look.
    const U::CFlagScope releasing(mReleasing);
    CZulUnlatchButton::HandleRelease(info);
    WriteValue(mReleaseValue);
}

void AButton::Draw(UL::ADrawInfo* drawInfo)
{
    DrawMain(drawInfo, mRect);
}

void AButton::DrawMain(UL::ADrawInfo* drawInfo, GT::CRectT<long> rect)
{
    // Nothing is drawn without draw info, for an empty or inverted rectangle, or outside the draw
    // region.
    if (drawInfo == nullptr || rect.right <= rect.left || rect.bottom <= rect.top ||
        !drawInfo->IntersectsDrawRegion(rect)) {
        return;
    }
    long state = mStateId;
    // The button keeps its pressed look while the function its release queued is under way.
    if (mReleasing && mHasFunction && state % 2 == 0 && state + 1 < GetStateCount()) {
        ++state;
    }
    // With a front label the label is drawn after the frame, so it lies over it; otherwise the
    // frame covers the label.
    if (mIsFrontLabel) {
        DrawFrame(drawInfo, rect, state);
        DrawLabel(drawInfo, rect, state);
    } else {
        DrawLabel(drawInfo, rect, state);
        DrawFrame(drawInfo, rect, state);
    }
}

void AButton::DrawFrame(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    if (mStateBitmap != nullptr) {
        // The bitmap is drawn at its own size from the top-left corner; the rectangle's extent is
        // not used.
        mStateBitmap->DrawState(drawInfo, GT::CPointT<long>(rect.left, rect.top), state);
    }
}

void AButton::DrawLabel(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    const long n = static_cast<long>(mTextWriters.size());
    if (n == 0) {
        return;
    }
    GT::CRectT<long> label = rect;
    // While feedback runs, the label shifts one pixel right and down unless it is flat.
    if (IsFeedbacking() && !mFlatLabel) {
        label = GT::CRectT<long>(label.left + 1, label.top + 1, label.right + 1, label.bottom + 1);
    }
    const long states = GetStateCount();
    long index = 0;
    // Picking the writer, for example with 6 states: fewer than 3 writers always use writer 0, and
    // 6 or more use the state itself. With 3 writers it is state / 2, so states 4 and 5 both use
    // writer 2.
    if (n < states / 2) {
        index = 0;
    } else if (n >= states) {
        index = state;
    } else {
        index = std::min(state / 2, n - 1);
    }
    // This keeps a state beyond the writers or a negative state in range.
    index = std::clamp(index, 0L, n - 1);
    mTextWriters[static_cast<std::size_t>(index)]->Write(drawInfo, label, GetText());
}

// ---- CRectButton

const std::string& CRectButton::Type()
{
    static const std::string sType = "rectButton";
    return sType;
}

bool CRectButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!AButton::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "omitSize") {
            ++it;
            continue;
        }
        long width = 0;
        long height = 0;
        if (!ParseString(it->mContent, width, height)) {
            return Invalid(*this, *it);
        }
        mOmitSize = GT::CSizeT<long>(width, height);
        it = elements.erase(it);
    }
    return true;
}

bool CRectButton::Create(CZulPanel* parent)
{
    if (!AButton::Create(parent)) {
        return false;
    }
    // Create fails when the rectangle is smaller than omitSize in either direction.
    if (mRect.right - mRect.left < mOmitSize.width || mRect.bottom - mRect.top < mOmitSize.height) {
        return Report(
            FormatString("less than 'omitSize'. : %s : %s\n", GetType().c_str(), GetAbsoluteName().c_str()));
    }
    mOperator.SetBitmap(mStateBitmap);
    if (HasOmitSize()) {
        // The cache is built once here, and every later point OmitDraw relies on it.
        mOperator.UpdateCache(mOmitSize);
        // Shrinks to omitSize at the same corner: 100x40 with omitSize 60x30 becomes 60x30. A zero
        // component such as 0x30 still counts as an omit size, and that width of 0 then makes
        // DrawMain draw nothing.
        mRect = GT::CRectT<long>(mRect.left, mRect.top, mRect.left + mOmitSize.width, mRect.top + mOmitSize.height);
    }
    return true;
}

void CRectButton::DrawMain(UL::ADrawInfo* drawInfo, GT::CRectT<long> rect)
{
    if (HasOmitSize()) {
        // The rectangle passed in is ignored; it is always rebuilt from mRect.
        rect = GT::CRectT<long>(mRect.left, mRect.top, mRect.left + mOmitSize.width, mRect.top + mOmitSize.height);
    } else {
        rect = mRect;
    }
    AButton::DrawMain(drawInfo, rect);
}

void CRectButton::DrawFrame(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    if (!HasOmitSize()) {
        AButton::DrawFrame(drawInfo, rect, state);
        return;
    }
    // Uses the cache built in Create; nothing is rebuilt per draw.
    mOperator.OmitDraw(drawInfo, GT::CPointT<long>(rect.left, rect.top), state);
}

// ---- CCircleButton

const std::string& CCircleButton::Type()
{
    static const std::string sType = "circleButton";
    return sType;
}

bool CCircleButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!AButton::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "halfMode") {
            ++it;
            continue;
        }
        long mode = 0;
        if (!ParseString(it->mContent, mode)) {
            return Invalid(*this, *it);
        }
        // Any integer is taken; values other than 1 and 2 behave as no half.
        mHalfMode = static_cast<std::int32_t>(mode);
        it = elements.erase(it);
    }
    return true;
}

bool CCircleButton::HandleMouse(CZulMouseInfo* info)
{
    const GT::CPointT<long> p = info->GetPoint();
    const GT::CRectT<long>& r = mRect;
    // For the rectangle (0,0,100,60): cx 50, cy 30 and radius 30. The point (50,5) gives 625 <
    // 900, so it is inside. The comparison is strict, so the rim is outside.
    const long cx = (r.left + r.right) / 2;
    const long cy = (r.top + r.bottom) / 2;
    const long radius = std::min(r.right - r.left, r.bottom - r.top) / 2;
    const long dx = p.x - cx;
    const long dy = p.y - cy;
    const bool inside = IsInside(r, p) && dx * dx + dy * dy < radius * radius;
    // A point outside the circle is ignored unless a drag is under way, so the base still sees the
    // move or release that ends it.
    if (!mDragging && !inside) {
        return false;
    }
    const bool insideHalf =
        inside && !(mHalfMode == HalfUpper && p.y > cy) && !(mHalfMode == HalfLower && p.y < cy);
    const bool draggingMove = mDragging && info->mType == CZulMouseInfo::TypeMove;
    // The flag is cleared by any event other than a drag move, such as the release that ends the
    // drag.
    if (!draggingMove) {
        mOutsideHalf = false;
    }
    if (mHalfMode != HalfUpper && mHalfMode != HalfLower) {
        return CZulUnlatchButton::HandleMouse(info);
    }
    // A press outside the active half is refused.
    if ((info->mType == CZulMouseInfo::TypePress || info->mType == CZulMouseInfo::TypeDoublePress) && !insideHalf) {
        return false;
    }
    if (draggingMove) {
        TRACE("mHalfMode=%d isInsideHalfMode=%d \n", mHalfMode, insideHalf);
        const bool outside = !inside || !insideHalf;
        // Invalidates only when the side changes, so the look flips once per crossing.
        if (outside != mOutsideHalf) {
            mOutsideHalf = outside;
            Invalidate(nullptr);
        }
    }
    return CZulUnlatchButton::HandleMouse(info);
}

void CCircleButton::DrawFrame(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    // A pressed (odd) state falls back to its released even state while the drag is outside.
    if (mOutsideHalf && state % 2 == 1) {
        --state;
    }
    AButton::DrawFrame(drawInfo, rect, state);
}

void CCircleButton::DrawLabel(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    const long h = rect.bottom - rect.top;
    GT::CRectT<long> label = rect;
    if (mHalfMode == HalfUpper) {
        // With h = 41, each half is 21 rows high and both share the middle row.
        label.bottom = rect.bottom - h / 2;
    } else if (mHalfMode == HalfLower) {
        label.top = rect.top + h / 2;
    }
    AButton::DrawLabel(drawInfo, label, state);
}
