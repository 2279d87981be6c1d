#include "GE/LibLinux/HIToolbox/MultiScrollerView.h"

#include "Platform/Ui/WidgetPane.h"

namespace UI = Platform::Ui;

CMultiScrollerView::CMultiScrollerView(PaneIDT id, PaneIDT scrolling, std::vector<PaneIDT> listed)
    : CPane(id), mScrollingId(scrolling), mListedIds(std::move(listed)) {}

void CMultiScrollerView::FinishCreateSelf() {
    mScrolling = dynamic_cast<CTableViewEx*>(FindPaneByID(mScrollingId));
    mListed.clear();
    for (PaneIDT id : mListedIds) {
        CPane* pane = FindPaneByID(id);
        auto* view = dynamic_cast<CTableViewEx*>(pane);
        if (pane && !view) throw CPaneError(FourCC("asrt"));
        mListed.push_back(view);
    }
    mReady = true;
}

void CMultiScrollerView::AdjustScrollBars() {
    if (!mReady) return;
    if (!mScrolling) throw CPaneError(FourCC("asrt"));
    const SPoint32 at = mScrolling->GetScrollPosition();
    ForListed([&](CTableViewEx& v) { v.ScrollPinnedImageTo(at.h, at.v, true); });
    UpdateBars();
}

CMultiScrollerView::~CMultiScrollerView() {
    for (auto& bar : mBars) UI::WatchScrollBar(bar.Get(), nullptr);
}

void CMultiScrollerView::AttachScrollBars(int thickness) {
    if (!GetWidget()) return;
    const double w = Width(), h = Height();
    for (int axis = 0; axis < 2; ++axis) {
        const bool horizontal = axis == 0;
        if (!mBars[axis]) {
            mBars[axis] = UI::CWidgetHandle::Adopt(UI::CreateScrollBar(horizontal));
            UI::AddChild(GetWidget(), mBars[axis].Get());
            UI::WatchScrollBar(mBars[axis].Get(), [this, horizontal](int part, double value) {
                if (part == UI::kScrollThumb) ThumbScroll(horizontal, SInt32(value + 0.5));
                else if (horizontal) HorizScroll(SInt16(part));
                else VertScroll(SInt16(part));
            });
        }
        if (horizontal) {
            UI::SetFrame(mBars[axis].Get(), {0, h - thickness, w - thickness, double(thickness)});
            UI::SetBindings(mBars[axis].Get(), true, false, true, true);
        } else {
            UI::SetFrame(mBars[axis].Get(), {w - thickness, 0, double(thickness), h - thickness});
            UI::SetBindings(mBars[axis].Get(), false, true, true, true);
        }
    }
    UpdateBars();
}

void CMultiScrollerView::UpdateBars() {
    if (!mScrolling) return;
    const SPoint32 unit = mScrolling->GetScrollUnit(), at = mScrolling->GetScrollPosition();
    const SPoint32 image = mScrolling->GetImageSize();
    const SInt32 frame[2] = {mScrolling->Width(), mScrolling->Height()};
    const SInt32 sizes[2] = {image.h, image.v}, units[2] = {unit.h, unit.v}, origins[2] = {at.h, at.v};
    for (int axis = 0; axis < 2; ++axis) {
        if (!mBars[axis]) continue;
        const SInt32 beyond = std::max<SInt32>(0, sizes[axis] - frame[axis]);
        UI::SetScrollBarRange(mBars[axis].Get(), origins[axis] / units[axis], (beyond + units[axis] - 1) / units[axis],
                              std::max<SInt32>(1, frame[axis] / units[axis]));
    }
}

void CMultiScrollerView::ThumbScroll(bool horizontal, SInt32 value) {
    if (!mScrolling) return;
    const SPoint32 unit = mScrolling->GetScrollUnit();
    const SPoint32 at = mScrolling->GetScrollPosition();
    mScrolling->ScrollPinnedImageTo(horizontal ? value * unit.h : at.h, horizontal ? at.v : value * unit.v, true);
    ForListed([&](CTableViewEx& v) {
        const SPoint32 own = v.GetScrollPosition();
        v.ScrollPinnedImageTo(horizontal ? value * unit.h : own.h, horizontal ? own.v : value * unit.v, true);
    });
    UpdateBars();
}

void CMultiScrollerView::Scroll(bool horizontal, SInt16 part) {
    if (!mScrolling) return;
    const SPoint32 unit = mScrolling->GetScrollUnit();
    const SInt32 step = horizontal ? unit.h : unit.v;
    auto units = [&](const CTableViewEx& v) -> SInt32 {
        const SInt32 page = (horizontal ? v.Width() : v.Height()) / step;
        switch (part) {
        case kUpArrow: return -1;
        case kDownArrow: return 1;
        case kPageUp: return -std::max<SInt32>(1, page - 1);
        case kPageDown: return std::max<SInt32>(1, page - 1);
        default: return 0;
        }
    };
    auto move = [&](CTableViewEx& v) {
        const SInt32 by = units(v) * step;
        v.ScrollPinnedImageBy(horizontal ? by : 0, horizontal ? 0 : by, true);
    };
    move(*mScrolling);
    ForListed(move);
    UpdateBars();
}

void CMultiScrollerView::VertScroll(SInt16 part) { Scroll(false, part); }
void CMultiScrollerView::HorizScroll(SInt16 part) { Scroll(true, part); }

void CMultiScrollerView::VertScrollBy(SInt32 delta) {
    if (!mScrolling) return;
    const SInt32 by = delta * mScrolling->GetScrollUnit().v;
    mScrolling->ScrollPinnedImageBy(0, by, true);
    ForListed([&](CTableViewEx& v) { v.ScrollPinnedImageBy(0, by, true); });
    UpdateBars();
}

void CMultiScrollerView::HorizScrollBy(SInt32 delta) {
    if (!mScrolling) return;
    const SInt32 by = delta * mScrolling->GetScrollUnit().h;
    mScrolling->ScrollPinnedImageBy(by, 0, true);
    ForListed([&](CTableViewEx& v) { v.ScrollPinnedImageBy(by, 0, true); });
    UpdateBars();
}

bool CMultiScrollerView::MouseWheelMoved(int axis, SInt32 delta) {
    if (!IsActive()) return false;
    if (axis == 0) HorizScrollBy(-delta);
    else VertScrollBy(-delta);
    return true;
}
