/*
 * Wraps a stock scroller widget as a view placed under a given parent, and builds a custom frame
 * view whose only content is one such scroller bound to all four of its edges.
 */
#include "GE/LibLinux/HIToolbox/ScrollView.h"

#include "Platform/Ui/WidgetHandle.h"


namespace UI = Platform::Ui;

bool CScrollView::Init(HIViewRef parent, const CGRect& frame, bool visible, OptionBits options) {
    UI::WidgetRef scroller = UI::CreateStock(UI::EWidgetKind::Scroller);
    if (!scroller) return false;
    CView::Init(scroller, false);
    UI::SetScrollBars(scroller, options & kHIScrollViewOptionsHorizScroll, options & kHIScrollViewOptionsVertScroll);
    // Chained with &&, so a failed attach skips framing and visibility. Only the two scroll-bar
    // option bits are read here; the grow bit is not.
    return AddToSuperView(parent) && SetFrameRect(frame) && SetVisible(visible);
}

CFString CScrollViewFrame::ClassId() const { return std::string(kMakerPrefix) + ".ScrollViewFrame"; }

bool CScrollViewFrame::InitObjectSelf(EventRef initEvent) {
    CGRect rect;
    if (GetEventParameter(initEvent, FourCC("Rect"), typeHIRect, sizeof rect, &rect) != noErr) GetLocalFrameRect(rect);
    UInt32 options = 0;
    // An init event without options gets all three bits, so both scroll bars appear.
    if (GetEventParameter(initEvent, FourCC("Optn"), typeUInt32, sizeof options, &options) != noErr)
        options = kHIScrollViewOptionsVertScroll | kHIScrollViewOptionsHorizScroll | kHIScrollViewOptionsAllowGrow;
    // Subviews must be allowed before the scroller is added as this view's child. Bindings on all
    // four sides keep the scroller filling the frame.
    if (!SetFeatures(kHIViewFeatureAllowsSubviews, 0)) return false;
    if (!mScrollView.Init(GetViewRef(), rect, true, options)) return false;
    return mScrollView.SetBindings(true, true, true, true);
}
