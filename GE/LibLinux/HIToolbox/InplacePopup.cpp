/*
 * Shows a choice from a menu in a small box that an owner lays over one of its areas. StartEdit
 * attaches the menu and current item and takes the keyboard focus. Clicks, arrow keys and the
 * confirm and cancel keys change mItem or end the edit. StopEdit is the single exit path: it hides
 * the box and tells the owner only when an edit was running. Drawing reads the chosen item's text
 * from the menu each time, so the box always shows mItem.
 */
#include "GE/LibLinux/HIToolbox/InplacePopup.h"

#include "GE/LibLinux/HIToolbox/TextPort.h"
#include "GE/LibLinux/HIToolbox/WidgetFrames.h"
#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetTheme.h"

#include <cmath>

namespace UI = Platform::Ui;

CFString CInplacePopup::ClassId() const { return std::string(kMakerPrefix) + ".InplacePopup"; }

bool CInplacePopup::RegisterSubclass(CObject::Factory factory, CEventList& events) {
    const EventTypeSpec specs[] = {{kEventClassControl, kEventControlHitTest},
                                   {kEventClassControl, kEventControlDraw},
                                   {kEventClassControl, kEventControlSetFocusPart},
                                   {kEventClassControl, kEventControlDeactivate},
                                   {kEventClassControl, kEventControlClick},
                                   {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}};
    events.Add(specs, sizeof specs / sizeof specs[0]);
    return CCustomView::RegisterSubclass(factory, events);
}

bool CInplacePopup::InitObjectSelf(EventRef initEvent) {
    // Focusable, so that it takes the arrow keys; a click does not move the focus itself.
    return CCustomView::InitObjectSelf(initEvent) && SetFeatures(0, kHIViewFeatureGetsFocusOnClick);
}

bool CInplacePopup::Init(CView* owner) {
    if (!owner) return false;
    mOwner = owner;
    return CCustomView::Init(owner->GetViewRef(), CGRectZero, false, true, nullptr);
}

OSStatus CInplacePopup::HandleEvent(EventHandlerCallRef, EventRef eventRef) {
    CCarbonEvent event(eventRef, true);
    if (event.Class() == kEventClassControl) {
        switch (event.Kind()) {
        case kEventControlHitTest: return EventHitTest(event);
        case kEventControlDraw: return EventDraw(event);
        case kEventControlSetFocusPart: return EventSetFocusPart(event);
        case kEventControlDeactivate: return EventDeactivate(event);
        case kEventControlClick: return EventClick(event);
        default: return eventNotHandledErr;
        }
    }
    if (event.Class() == kEventClassTextInput && event.Kind() == kEventTextInputUnicodeForKeyEvent)
        return EventUnicodeForKey(event);
    return eventNotHandledErr;
}

bool CInplacePopup::SetFontStyle(const ControlFontStyleRec& style) {
    mFontStyle = style;
    return true;
}

bool CInplacePopup::StartEdit(const CGRect& rect, MenuRef menu, short item) {
    auto fail = [this] {
        // Clearing the menu on failure makes EventDraw draw nothing for this box.
        mMenu = nullptr;
        mEditing = false;
        SetVisible(false);
        return false;
    };
    if (!menu || !IsValid()) return fail();
    mMenu = menu;
    mItem = item;
    if (!SetFrameRect(rect) || !SetVisible(true)) return fail();
    // The box must hold the keyboard focus to receive the arrow keys; if it cannot get the focus,
    // the edit does not start.
    if (!UI::GrabFocus(GetViewRef())) return fail();
    mEditing = true;
    Refresh(nullptr);
    return true;
}

void CInplacePopup::StopEdit(bool cancel) {
    // Editing ends before the box hides, so the focus loss that hiding raises ends nothing.
    const bool wasEditing = mEditing;
    mEditing = false;
    SetVisible(false);
    if (wasEditing && mOwner) {
        bool cancelled = cancel;
        mOwner->Invoke(FourCC("ipcs"), this, &cancelled);
    }
}

CGRect CInplacePopup::CalcTextRect(const CGRect& b) const {
    // For bounds (0,0,100,20) the text rectangle is (6,3,81,16), which leaves the right side free
    // for the arrow.
    return CGRectMake(b.origin.x + 6, b.origin.y + 3, b.size.width - 19, b.size.height - 4);
}

CGRect CInplacePopup::CalcArrowRect(const CGRect& b) const {
    // For the same bounds the arrow is a 7-by-7 square at (89,11), 11 in from the right edge and 9
    // up from the bottom.
    return CGRectMake(CGRectGetMaxX(b) - 11, b.origin.y + b.size.height - 9, 7, 7);
}

void CInplacePopup::DrawBackground(CGContext* ctx, const CGRect& r) {
    UI::FillBrush(ctx, FrameOf(r), UI::EBrush::WindowBackground);
    UI::FrameBrush(ctx, FrameOf(r), UI::EBrush::Black);
}

void CInplacePopup::DrawContents(CGContext* ctx, const CGRect& r) {
    // The text port is saved and restored around drawing, because applying the font style changes
    // it.
    const STextPortState saved = CurrentTextPort();
    UI::DrawPopupArrow(ctx, FrameOf(CalcArrowRect(r)));
    mFontStyle.SetPort();
    const std::string text = mMenu ? mMenu->ItemText(mItem) : std::string();
    if (!text.empty()) {
        // The text uses the style's own colour only when kControlUseForeColorMask is set.
        const UI::STextStyle style = TextStyleOf(CurrentTextPort(), (mFontStyle.flags & kControlUseForeColorMask) != 0);
        const CGRect t = CalcTextRect(r);
        UI::DrawText(ctx, FrameOf(t), SjisToUtf8(text), style, UI::ETextState::Active);
    }
    CurrentTextPort() = saved;
}

OSStatus CInplacePopup::EventHitTest(CCarbonEvent& event) {
    return event.SetValue(kParamPart, typeControlPartCode, SInt16(1));
}

OSStatus CInplacePopup::EventDraw(CCarbonEvent& event) {
    if (!mMenu) return noErr;
    CGContext* ctx = nullptr;
    event.GetValue(kParamContext, typeCGContextRef, ctx);
    CGRect bounds;
    GetLocalFrameRect(bounds);
    StTextPort port;
    DrawBackground(ctx, bounds);
    DrawContents(ctx, bounds);
    return noErr;
}

OSStatus CInplacePopup::EventDeactivate(CCarbonEvent&) {
    // The box's own menu takes the window's input while it is open; that ends nothing.
    if (!UI::IsPopupMenuOpen()) StopEdit(false);
    return noErr;
}

OSStatus CInplacePopup::EventSetFocusPart(CCarbonEvent& event) {
    SInt16 part = 0;
    event.GetValue(kParamPart, typeControlPartCode, part);
    if (part == 0 && !UI::IsPopupMenuOpen()) StopEdit(false);
    return event.SetValue(kParamPart, typeControlPartCode, SInt16(part == 0 ? 0 : 1));
}

OSStatus CInplacePopup::EventClick(CCarbonEvent&) {
    if (!mMenu) return noErr;
    std::vector<std::string> items;
    for (const auto& item : mMenu->Items()) items.push_back(SjisToUtf8(item));
    const int chosen = UI::PopupMenuSelect(GetViewRef(), items, mItem);
    // Items are numbered from 1; a result of 0 or less leaves the current item as it was.
    if (chosen > 0) {
        mItem = SInt16(chosen);
        Refresh(nullptr);
    }
    // The menu took the input while it was open, so the focus is taken back if the edit is still
    // running.
    if (mEditing) UI::GrabFocus(GetViewRef());
    return noErr;
}

OSStatus CInplacePopup::EventUnicodeForKey(CCarbonEvent& event) {
    EventRef raw = nullptr;
    const OSStatus status = event.GetValue(kParamKeyboardEvent, typeEventRef, raw);
    // Only events that carry a raw keyboard event are handled; for any other event the lookup's
    // error status is returned.
    if (status != noErr) return status;
    CCarbonEvent keyboard(raw, true);
    return EventKeyDown(keyboard);
}

OSStatus CInplacePopup::EventKeyDown(CCarbonEvent& event) {
    char c = 0;
    const OSStatus status = event.GetValue(kParamCharCode, typeChar, c);
    if (status != noErr) return status;
    switch (static_cast<unsigned char>(c)) {
    case 13:
    case 3: StopEdit(false); return noErr;
    case 27: StopEdit(true); return noErr;
    // 28 and 30 (left and up arrows) step back, stopping at item 1.
    case 28:
    case 30:
        if (mItem > 1) {
            --mItem;
            Refresh(nullptr);
        }
        return noErr;
    case 29:
    case 31:
        // 29 and 31 (right and down arrows) step forward, stopping at the last item: with 3 items,
        // item 3 stays 3.
        if (mMenu && mItem < mMenu->CountItems()) {
            ++mItem;
            Refresh(nullptr);
        }
        return noErr;
    default: return eventNotHandledErr;
    }
}
