#pragma once
// A scroller whose scrolling also moves a list of further views inside it, by the scrolling
// view's unit, each pinned to its own image.

#include "GE/LibLinux/HIToolbox/TableViewEx.h"

class CMultiScrollerView : public CPane {
public:
    // `scrolling` is the view the bars scroll; `listed` the ids of the views that follow.
    CMultiScrollerView(PaneIDT id, PaneIDT scrolling, std::vector<PaneIDT> listed);

    void FinishCreateSelf() override;
    // Scroll-bar parts.
    enum EPart : SInt16 { kUpArrow = 20, kDownArrow = 21, kPageUp = 22, kPageDown = 23 };
    void VertScroll(SInt16 part);
    void HorizScroll(SInt16 part);
    void ThumbScroll(bool horizontal, SInt32 value);
    void VertScrollBy(SInt32 delta);
    void HorizScrollBy(SInt32 delta);
    bool MouseWheelMoved(int axis, SInt32 delta);
    // Every listed view to the scrolling view's position.
    void AdjustScrollBars();

private:
    void Scroll(bool horizontal, SInt16 part);
    template <class F> void ForListed(F f) {
        for (CTableViewEx* v : mListed)
            if (v) f(*v);
    }

    PaneIDT mScrollingId;
    std::vector<PaneIDT> mListedIds;
    CTableViewEx* mScrolling = nullptr;
    std::vector<CTableViewEx*> mListed;
    bool mReady = false;
};
