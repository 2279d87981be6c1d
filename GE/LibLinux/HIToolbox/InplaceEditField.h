#pragma once
// A one-line text field that an owner view lays over one of its areas to let the user type
// in place. Every byte (in the system's Shift_JIS) is offered to the owner first ("iekf");
// Return or Enter confirm, Escape, focus loss and window deactivation cancel; the owner is
// told once ("iecl") and reads the text with GetEditText.

#include "GE/LibLinux/HIToolbox/CustomView.h"
#include "GE/LibLinux/HIToolbox/FontStyleRec.h"

#include <string>

// The record sent with "iekf": the byte about to go in (the owner may replace it), whether
// it is a single byte (0) or the lead (1) or trail (2) of a two-byte character, and whether
// the owner refuses it.
struct SInplaceKeyFilter {
    char character = 0;
    SInt32 kind = 0;
    bool reject = false;
};

bool ismbblead(unsigned char c);

class CInplaceEditField : public CCustomView {
public:
    CInplaceEditField() = default;
    ~CInplaceEditField() override = default;

    CFString ClassId() const override;
    bool RegisterSubclass(CObject::Factory factory, CEventList& events) override;
    bool InitObjectSelf(EventRef initEvent) override;
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    bool SetFontStyle(const ControlFontStyleRec& style) override;
    bool HasFocus() const override;
    bool SetFocus(short part) override;

    bool Init(CView* owner);
    using CCustomView::Init;
    // `rect` in the owner's local coordinates; `text` in Shift_JIS.
    bool StartEdit(const CGRect& rect, const char* text, short maxLength, bool autoSize, short maxWidth, bool frame);
    void StopEdit(bool cancel);
    // The text in Shift_JIS.
    std::string GetEditText() const;
    void SetEditText(const char* text);
    void SelectAll();
    bool HasSelection() const;
    bool IsEditing() const { return mEditing; }
    Platform::Ui::WidgetRef GetEntry() const { return mEntry; }

    virtual void DrawFrame(CGContext* ctx);
    virtual bool TooManyChars(long n) const;
    // Offers one byte; true when it goes in (possibly replaced), appended to `accepted`.
    virtual bool AttemptInputChar(char c, int kind, std::string& accepted);
    virtual void UserChangedText();
    virtual void AdjustTESize();
    virtual OSStatus EventHitTest(CCarbonEvent& event);
    virtual OSStatus EventDraw(CCarbonEvent& event);
    virtual OSStatus EventSetFocusPart(CCarbonEvent& event);
    virtual OSStatus EventDeactivate(CCarbonEvent& event);
    virtual OSStatus EventSetCursor(CCarbonEvent& event);
    virtual OSStatus EventBoundsChanged(CCarbonEvent& event);
    virtual OSStatus EventKeyDown(CCarbonEvent& event);
    virtual OSStatus EventUnicodeForKey(CCarbonEvent& event);

    static CCustomView* Make() { return new CInplaceEditField; }

private:
    void CloseEdit(bool cancel);
    // Bytes of the text now, less those an insertion will replace.
    long TextBytes() const;

    CView* mOwner = nullptr;
    CFontStyleRec mFontStyle;
    Platform::Ui::WidgetRef mEntry = nullptr;  // a child of the field's view
    bool mEditing = false;
    bool mAutoSize = false;
    bool mFrame = true;
    SInt16 mMaxLength = 255;
    SInt16 mMaxWidth = 0;
    // Bytes accepted so far by the insertion being filtered.
    long mPending = 0;
};
