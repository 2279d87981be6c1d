/*
 * Keeps a set of table views scrolling together under one set of scroll bars. Ids given at
 * construction are resolved in FinishCreateSelf. Every scroll operation then moves the scrolling
 * view and each listed view that was found, measured in the scrolling view's scroll unit.
 */
#include "GE/LibLinux/HIToolbox/MultiScrollerView.h"

CMultiScrollerView::CMultiScrollerView(PaneIDT id, PaneIDT scrolling, std::vector<PaneIDT> listed)
    : CPane(id), mScrollingId(scrolling), mListedIds(std::move(listed)) {}

void CMultiScrollerView::FinishCreateSelf() {
    // An id that names no table view leaves mScrolling null, which makes the scroll methods do
    // nothing and AdjustScrollBars throw.
    mScrolling = dynamic_cast<CTableViewEx*>(FindPaneByID(mScrollingId));
    mListed.clear();
    for (PaneIDT id : mListedIds) {
        CPane* pane = FindPaneByID(id);
        auto* view = dynamic_cast<CTableViewEx*>(pane);
        // A listed id that names no pane keeps a null slot that ForListed skips; one that names a
        // pane of another type is refused.
        if (pane && !view) throw CPaneError(FourCC("asrt"));
        mListed.push_back(view);
    }
    mReady = true;
}

void CMultiScrollerView::AdjustScrollBars() {
    // Nothing is adjusted before FinishCreateSelf has run.
    if (!mReady) return;
    if (!mScrolling) throw CPaneError(FourCC("asrt"));
    const SPoint32 at = mScrolling->GetScrollPosition();
    ForListed([&](CTableViewEx& v) { v.ScrollPinnedImageTo(at.h, at.v, true); });
}

void CMultiScrollerView::ThumbScroll(bool horizontal, SInt32 value) {
    if (!mScrolling) return;
    const SPoint32 unit = mScrolling->GetScrollUnit();
    const SPoint32 at = mScrolling->GetScrollPosition();
    // The thumb value is in units: value 3 with a vertical unit of 16 scrolls to 48. The other
    // axis keeps each view's own position.
    mScrolling->ScrollPinnedImageTo(horizontal ? value * unit.h : at.h, horizontal ? at.v : value * unit.v, true);
    ForListed([&](CTableViewEx& v) {
        const SPoint32 own = v.GetScrollPosition();
        v.ScrollPinnedImageTo(horizontal ? value * unit.h : own.h, horizontal ? own.v : value * unit.v, true);
    });
}

void CMultiScrollerView::Scroll(bool horizontal, SInt16 part) {
    if (!mScrolling) return;
    const SPoint32 unit = mScrolling->GetScrollUnit();
    const SInt32 step = horizontal ? unit.h : unit.v;
    auto units = [&](const CTableViewEx& v) -> SInt32 {
        // A page is the view's own size in units, less one and at least one: height 200 with step
        // 16 gives 12, so 11 units or 176 pixels. Each view pages by its own size.
        const SInt32 page = (horizontal ? v.Width() : v.Height()) / step;
        switch (part) {
        case kUpArrow: return -1;
        case kDownArrow: return 1;
        case kPageUp: return -std::max<SInt32>(1, page - 1);
        case kPageDown: return std::max<SInt32>(1, page - 1);
        // Any other part doesn't move.
        default: return 0;
        }
    };
    auto move = [&](CTableViewEx& v) {
        const SInt32 by = units(v) * step;
        v.ScrollPinnedImageBy(horizontal ? by : 0, horizontal ? 0 : by, true);
    };
    move(*mScrolling);
    ForListed(move);
}

void CMultiScrollerView::VertScroll(SInt16 part) { Scroll(false, part); }
void CMultiScrollerView::HorizScroll(SInt16 part) { Scroll(true, part); }

void CMultiScrollerView::VertScrollBy(SInt32 delta) {
    if (!mScrolling) return;
    // One pixel amount, from the scrolling view's unit, moves every view whatever its own unit.
    const SInt32 by = delta * mScrolling->GetScrollUnit().v;
    mScrolling->ScrollPinnedImageBy(0, by, true);
    ForListed([&](CTableViewEx& v) { v.ScrollPinnedImageBy(0, by, true); });
}

void CMultiScrollerView::HorizScrollBy(SInt32 delta) {
    if (!mScrolling) return;
    const SInt32 by = delta * mScrolling->GetScrollUnit().h;
    mScrolling->ScrollPinnedImageBy(by, 0, true);
    ForListed([&](CTableViewEx& v) { v.ScrollPinnedImageBy(by, 0, true); });
}

bool CMultiScrollerView::MouseWheelMoved(int axis, SInt32 delta) {
    // An inactive scroller declines the wheel and scrolls nothing.
    if (!IsActive()) return false;
    // Axis 0 is horizontal and any other axis vertical; the delta is negated.
    if (axis == 0) HorizScrollBy(-delta);
    else VertScrollBy(-delta);
    return true;
}
