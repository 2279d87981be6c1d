/*
 * Lays a one-line entry widget over an owner view so the user can edit text in place. StartEdit
 * places, sizes and focuses the field. Each typed insertion is converted to Shift_JIS, checked
 * against the byte limit, and offered byte by byte to the owner's filter. Whatever survives is
 * passed back to the entry as the replacement text. CloseEdit is the single exit path: it hides
 * the field and reports to the owner only if an edit was running, so confirm, cancel, focus loss
 * and deactivation all end the edit the same way.
 */
#include "GE/LibLinux/HIToolbox/InplaceEditField.h"

#include "GE/LibLinux/HIToolbox/TextPort.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetTheme.h"

#include <algorithm>
#include <cmath>

namespace UI = Platform::Ui;

bool ismbblead(unsigned char c) { return Draw::IsShiftJisLeadByte(c); }

CFString CInplaceEditField::ClassId() const { return std::string(kMakerPrefix) + ".InplaceEditField"; }

bool CInplaceEditField::RegisterSubclass(CObject::Factory factory, CEventList& events) {
    const EventTypeSpec specs[] = {{kEventClassControl, kEventControlHitTest},
                                   {kEventClassControl, kEventControlDraw},
                                   {kEventClassControl, kEventControlSetFocusPart},
                                   {kEventClassControl, kEventControlDeactivate},
                                   {kEventClassControl, kEventControlSetCursor},
                                   {kEventClassControl, kEventControlBoundsChanged},
                                   {kEventClassControl, kEventControlClick},
                                   {kEventClassControl, kEventControlValueFieldChanged},
                                   {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}};
    events.Add(specs, sizeof specs / sizeof specs[0]);
    return CCustomView::RegisterSubclass(factory, events);
}

bool CInplaceEditField::InitObjectSelf(EventRef initEvent) {
    if (!CCustomView::InitObjectSelf(initEvent) || !SetFeatures(kHIViewFeatureGetsFocusOnClick, 0)) return false;
    // The entry's inset is 2 when the field draws a frame, leaving room for the border that
    // DrawFrame paints around it.
    mEntry = UI::AttachEntry(GetViewRef(), mFrame ? 2 : 0);
    return mEntry != nullptr;
}

bool CInplaceEditField::Init(CView* owner) {
    // The field becomes a child of the owner's view, so the owner must already be a valid view.
    if (!owner || !owner->IsValid()) return false;
    mOwner = owner;
    return CCustomView::Init(owner->GetViewRef(), CGRectZero, false, true, nullptr);
}

OSStatus CInplaceEditField::HandleEvent(EventHandlerCallRef, EventRef eventRef) {
    CCarbonEvent event(eventRef, true);
    if (event.Class() == kEventClassControl) {
        switch (event.Kind()) {
        case kEventControlDeactivate: return EventDeactivate(event);
        case kEventControlHitTest: return EventHitTest(event);
        case kEventControlDraw: return EventDraw(event);
        case kEventControlSetFocusPart: return EventSetFocusPart(event);
        case kEventControlSetCursor: return EventSetCursor(event);
        case kEventControlClick: return noErr;  // the entry takes its own clicks
        case kEventControlBoundsChanged: return EventBoundsChanged(event);
        case kEventControlValueFieldChanged: UserChangedText(); return noErr;
        default: return eventNotHandledErr;
        }
    }
    if (event.Class() == kEventClassTextInput && event.Kind() == kEventTextInputUnicodeForKeyEvent)
        return EventUnicodeForKey(event);
    return eventNotHandledErr;
}

bool CInplaceEditField::HasFocus() const { return mEntry && UI::HasFocus(mEntry); }

bool CInplaceEditField::SetFocus(short part) {
    if (!IsValid() || !GetWindow()) return false;
    // A part of 0 (losing the focus) is accepted without doing anything; any other part moves the
    // keyboard focus into the entry.
    return part == 0 || UI::GrabFocus(mEntry);
}

bool CInplaceEditField::StartEdit(const CGRect& rect, const char* text, short maxLength, bool autoSize,
                                  short maxWidth, bool frame) {
    auto fail = [this] {
        mEditing = false;
        // A field that could not be placed or shown does not stay on screen.
        SetVisible(false);
        return false;
    };
    // fail also hides the field, so a failed start never leaves a stale box on screen.
    if (!IsValid() || !mOwner) return fail();
    mEditing = false;
    UI::SetText(mEntry, SjisToUtf8(text ? text : ""));
    SelectAll();
    mMaxLength = maxLength;
    mAutoSize = autoSize;
    mMaxWidth = maxWidth;
    mFrame = frame;
    CGRect r = rect;
    if (frame) {
        // A frame widens the box by 2 on each side and takes 4 from the width limit, e.g.
        // (10,10,100,20) becomes (8,8,104,24) and a limit of 200 becomes 196.
        r = CGRectMake(r.origin.x - 2, r.origin.y - 2, r.size.width + 4, r.size.height + 4);
        mMaxWidth = SInt16(mMaxWidth - 4);
    }
    CGRect bounds;
    mOwner->GetLocalFrameRect(bounds);
    // The box is clipped to the owner's own frame; if nothing of it is left inside, the edit does
    // not start.
    r = CGRectIntersection(r, bounds);
    if (CGRectIsEmpty(r)) return fail();
    if (mAutoSize && mMaxWidth <= 0) {
        // With no width limit given, the limit is the room from the box's left edge to the owner's
        // right edge, less 4, and less 4 more with a frame: width 300, x 8, framed gives 288 - 4 =
        // 284.
        mMaxWidth = SInt16(std::trunc(bounds.size.width - r.origin.x - 4) - (frame ? 4 : 0));
        if (mMaxWidth <= 0) mAutoSize = false;
    }
    if (!SetFrameRect(r)) return fail();
    UI::SetEntryInset(mEntry, mFrame ? 2 : 0);
    AdjustTESize();
    if (!SetVisible(true)) return fail();
    SelectAll();
    SetFocus(-1);
    // mEditing turns true only after every step has succeeded, so a CloseEdit raised during setup
    // hides the field but tells the owner nothing.
    mEditing = true;
    Refresh(nullptr);
    return true;
}

void CInplaceEditField::StopEdit(bool cancel) { CloseEdit(cancel); }

void CInplaceEditField::CloseEdit(bool cancel) {
    // Editing ends before the field hides: the focus loss that hiding raises then finds
    // nothing to close, so the owner hears of this edit once, with the right flag.
    const bool wasEditing = mEditing;
    mEditing = false;
    SetVisible(false);
    if (wasEditing && mOwner) {
        bool cancelled = cancel;
        mOwner->Invoke(FourCC("iecl"), this, &cancelled);
    }
}

std::string CInplaceEditField::GetEditText() const { return mEntry ? Utf8ToSjis(UI::GetText(mEntry)) : std::string(); }

void CInplaceEditField::SetEditText(const char* text) {
    if (!mEntry) return;
    UI::SetText(mEntry, SjisToUtf8(text ? text : ""));
    SelectAll();
}

void CInplaceEditField::SelectAll() { UI::SelectEntryRegion(mEntry, 0, -1); }

bool CInplaceEditField::HasSelection() const {
    int start = 0, end = 0;
    // A failed query or an empty (collapsed) selection both count as no selection.
    return UI::GetEntrySelection(mEntry, start, end) && start != end;
}

long CInplaceEditField::TextBytes() const {
    const std::string utf8 = UI::GetText(mEntry);
    int start = 0, end = 0;
    UI::GetEntrySelection(mEntry, start, end);
    // Characters to bytes of the UTF-8 text, then the selected part in Shift_JIS.
    auto offset = [&](int chars) {
        std::size_t i = 0;
        // Each step moves past one lead byte and then past any UTF-8 continuation bytes
        // (10xxxxxx). For "aあ", offset(2) moves to 1 after 'a', then past the three bytes of 'あ'
        // to 4.
        for (int n = 0; n < chars && i < utf8.size(); ++n) {
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
        return i;
    };
    const std::size_t a = offset(std::min(start, end)), b = offset(std::max(start, end));
    const long selected = long(Utf8ToSjis(utf8.substr(a, b - a)).size());
    // For "abc" with "b" selected this gives 3 - 1 = 2, because the selected bytes are about to be
    // replaced by the insertion.
    return long(Utf8ToSjis(utf8).size()) - selected;
}

// mPending counts the bytes this same insertion has already accepted. With a limit of 10, a 9-byte
// text and nothing pending, one byte fits (10 is not more than 10), and the next does not.
bool CInplaceEditField::TooManyChars(long n) const { return TextBytes() + mPending + n > mMaxLength; }

bool CInplaceEditField::AttemptInputChar(char c, int kind, std::string& accepted) {
    if (TooManyChars(1)) {
        UI::WidgetBeep();
        return false;
    }
    SInplaceKeyFilter filter{c, kind, false};
    // The filter applies only when the owner reports that it handled "iekf"; otherwise the byte
    // goes in unchanged.
    if (mOwner && mOwner->Invoke(FourCC("iekf"), this, &filter)) {
        if (filter.reject) {
            UI::WidgetBeep();
            return false;
        }
        c = filter.character;
    }
    accepted += c;
    ++mPending;
    return true;
}

void CInplaceEditField::UserChangedText() {
    AdjustTESize();
    Refresh(nullptr);
}

void CInplaceEditField::AdjustTESize() {
    // Only auto-sized fields change size as the text changes.
    if (!mAutoSize) return;
    const std::string entered = UI::GetText(mEntry);
    const bool empty = entered.empty();
    // An empty field is measured as one blank for its height. Made anew rather than assigned:
    // GCC 12 takes the assignment into an empty string for an overlapping copy (-Wrestrict).
    const std::string text = empty ? std::string(" ") : entered;
    CGRect frame;
    if (!GetFrameRect(frame)) return;
    const float inset = mFrame ? 2 : 0;
    const float innerWidth = frame.size.width - 2 - 2 * inset;
    const float innerHeight = frame.size.height - 2 * inset;
    const UI::STextStyle style = TextStyleOf(STextPortState(), false);
    double width = 0, height = 0;
    UI::MeasureText(text, style, width, height);
    if (empty) width = 2;
    // The width is capped at mMaxWidth, and the height never grows past the current inner height.
    // Measuring 70 against a 50-wide inner area with a cap of 60 gives 60, so dx = 10.
    const float newWidth = std::min(float(width), float(mMaxWidth));
    const float newHeight = std::min(float(height), innerHeight);
    const float dx = newWidth - innerWidth;
    const float dy = newHeight - innerHeight;
    if (dx == 0 && dy == 0) return;
    // With justification -1 the field also moves left by dx, so its right edge stays where it was
    // as it grows.
    if (mFontStyle.just == -1) MoveBy(-dx, 0);
    ResizeBy(dx, dy);
    // The inset is set again because the frame has just changed size.
    UI::SetEntryInset(mEntry, mFrame ? 2 : 0);
}

bool CInplaceEditField::SetFontStyle(const ControlFontStyleRec& style) {
    mFontStyle = style;
    CFontStyleRec resolved(style);
    StTextPort port;
    resolved.SetPort();
    // The entry's style is read from the text port just set from the resolved record;
    // justification -1 is passed as a separate flag.
    UI::SetEntryStyle(mEntry, TextStyleOf(CurrentTextPort(), false), style.just == -1);
    return true;
}

void CInplaceEditField::DrawFrame(CGContext* ctx) {
    CGRect bounds;
    GetLocalFrameRect(bounds);
    const Rect q = ToQDRect(bounds);
    const UI::SFrame f{double(q.left), double(q.top), double(q.right - q.left), double(q.bottom - q.top)};
    UI::FillBrush(ctx, f, UI::EBrush::White);
    // The white fill is always drawn; the black border only when the field has a frame.
    if (mFrame) UI::FrameBrush(ctx, f, UI::EBrush::Black);
}

OSStatus CInplaceEditField::EventHitTest(CCarbonEvent& event) {
    // Every point in the field counts as part 1, so a click anywhere hits it.
    return event.SetValue(kParamPart, typeControlPartCode, SInt16(1));
}

OSStatus CInplaceEditField::EventDraw(CCarbonEvent& event) {
    CGContext* ctx = nullptr;
    event.GetValue(kParamContext, typeCGContextRef, ctx);
    DrawFrame(ctx);
    return noErr;
}

OSStatus CInplaceEditField::EventSetCursor(CCarbonEvent&) {
    UI::SetCursor(GetViewRef(), UI::ECursor::IBeam);
    return noErr;
}

OSStatus CInplaceEditField::EventBoundsChanged(CCarbonEvent&) {
    UI::SetEntryInset(mEntry, mFrame ? 2 : 0);
    return noErr;
}

OSStatus CInplaceEditField::EventDeactivate(CCarbonEvent&) {
    CloseEdit(true);
    return noErr;
}

OSStatus CInplaceEditField::EventSetFocusPart(CCarbonEvent& event) {
    SInt16 part = 0;
    event.GetValue(kParamPart, typeControlPartCode, part);
    // Losing the focus cancels the edit; any other part is answered as part 1.
    if (part == 0) CloseEdit(true);
    const SInt16 answer = part == 0 ? 0 : 1;
    return event.SetValue(kParamPart, typeControlPartCode, answer);
}

OSStatus CInplaceEditField::EventKeyDown(CCarbonEvent& event) {
    char c = 0;
    const OSStatus status = event.GetValue(kParamCharCode, typeChar, c);
    if (status != noErr) return status;
    switch (static_cast<unsigned char>(c)) {
    // Return (13) and Enter (3) confirm the edit, and Escape (27) cancels it.
    case 13:
    case 3: CloseEdit(false); return noErr;
    case 27: CloseEdit(true); return noErr;
    default: return eventNotHandledErr;  // editing keys stay with the entry; texts come as insertions
    }
}

OSStatus CInplaceEditField::EventUnicodeForKey(CCarbonEvent& event) {
    EventRef raw = nullptr;
    // When the raw keyboard event is present, only the confirm and cancel keys are decided here,
    // and the text parameter is not read.
    if (event.GetValue(kParamKeyboardEvent, typeEventRef, raw) == noErr && raw) {
        CCarbonEvent keyboard(raw, true);
        return EventKeyDown(keyboard);
    }
    std::string* replacement = nullptr;
    UInt32 size = 0;
    OSStatus status = event.ParamSize(kParamText, size);
    if (status != noErr) return status;
    std::string utf8(size, '\0');
    status = event.Get(kParamText, typeUTF8Text, size, utf8.data());
    if (status != noErr) return status;
    event.GetValue(kParamReplacement, typeVoidPtr, replacement);
    const std::string sjis = Utf8ToSjis(utf8);
    std::string accepted;
    // The pending count starts at zero for each insertion and is reset again after it, so
    // TooManyChars never carries bytes over from a previous insertion.
    mPending = 0;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(sjis[i]);
        if (!ismbblead(byte)) {
            AttemptInputChar(char(byte), 0, accepted);
            continue;
        }
        // A lead byte needs room for two bytes and a trail byte after it; otherwise the rest of
        // the insertion is dropped. With a limit of 4, text "ab" and insertion "cあ", 'c' is
        // accepted, then 2+1+2 = 5 > 4 stops the loop.
        if (TooManyChars(2) || i + 1 >= sjis.size()) {
            UI::WidgetBeep();
            break;
        }
        // A character goes in whole or not at all.
        std::string pair;
        const long pendingBefore = mPending;
        if (AttemptInputChar(char(byte), 1, pair) && AttemptInputChar(sjis[i + 1], 2, pair)) accepted += pair;
        else mPending = pendingBefore;
        ++i;
    }
    mPending = 0;
    // The owner's filtered text is handed back as UTF-8 to replace what was typed; an empty string
    // means nothing goes in.
    if (replacement) *replacement = SjisToUtf8(accepted);
    if (!accepted.empty()) UserChangedText();
    return noErr;
}
