#pragma once
// A scroller view (scroll bars around one scrollable child) and a view of ours whose only
// content is such a scroller filling it.

#include "GE/LibLinux/HIToolbox/CustomView.h"

enum : OptionBits {
    kHIScrollViewOptionsVertScroll = 1,
    kHIScrollViewOptionsHorizScroll = 2,
    kHIScrollViewOptionsAllowGrow = 4,
};

class CScrollView : public CView {
public:
    using CView::Init;
    bool Init(HIViewRef parent, const CGRect& frame, bool visible, OptionBits options);
};

class CScrollViewFrame : public CCustomView {
public:
    CFString ClassId() const override;
    bool InitObjectSelf(EventRef initEvent) override;
    CScrollView& GetScrollView() { return mScrollView; }

private:
    CScrollView mScrollView;
};
