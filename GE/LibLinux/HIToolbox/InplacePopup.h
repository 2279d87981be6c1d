#pragma once
// The choice counterpart of the in-place field: a small pop-up box an owner lays over one of
// its areas. A click opens its menu (the choice goes on), the arrow keys step through the
// items, Return or Enter confirm, Escape cancels, and losing the focus or a window
// deactivation confirm; the owner is told once ("ipcs") and reads the item with GetValue.

#include "GE/LibLinux/HIToolbox/CustomView.h"
#include "GE/LibLinux/HIToolbox/FontStyleRec.h"
#include "GE/LibLinux/HIToolbox/Menu.h"

class CInplacePopup : public CCustomView {
public:
    CInplacePopup() = default;
    ~CInplacePopup() override = default;

    CFString ClassId() const override;
    bool RegisterSubclass(CObject::Factory factory, CEventList& events) override;
    bool InitObjectSelf(EventRef initEvent) override;
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    long GetValue() const override { return mItem; }
    bool SetFontStyle(const ControlFontStyleRec& style) override;

    bool Init(CView* owner);
    using CCustomView::Init;
    bool StartEdit(const CGRect& rect, MenuRef menu, short item);
    void StopEdit(bool cancel);
    bool IsEditing() const { return mEditing; }

    CGRect CalcTextRect(const CGRect& bounds) const;
    CGRect CalcArrowRect(const CGRect& bounds) const;
    void DrawBackground(CGContext* ctx, const CGRect& r);
    void DrawContents(CGContext* ctx, const CGRect& r);

    virtual OSStatus EventHitTest(CCarbonEvent& event);
    virtual OSStatus EventDraw(CCarbonEvent& event);
    virtual OSStatus EventSetFocusPart(CCarbonEvent& event);
    virtual OSStatus EventDeactivate(CCarbonEvent& event);
    virtual OSStatus EventClick(CCarbonEvent& event);
    virtual OSStatus EventKeyDown(CCarbonEvent& event);
    virtual OSStatus EventUnicodeForKey(CCarbonEvent& event);

    static CCustomView* Make() { return new CInplacePopup; }

private:
    CView* mOwner = nullptr;
    CFontStyleRec mFontStyle;
    MenuRef mMenu = nullptr;
    SInt16 mItem = 0;
    bool mEditing = false;
};
