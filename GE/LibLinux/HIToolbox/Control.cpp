/*
 * Binds a `CControl` to a window's view by id and kind. It adapts value, best-rect,
 * reference-constant and title calls to the toolkit widget. Calls on an unbound control return
 * false, zero or an empty title.
 */
#include "GE/LibLinux/HIToolbox/Control.h"

#include "Platform/Ui/WidgetHandle.h"

namespace UI = Platform::Ui;

bool CControl::Init(WindowRef window, const ControlID& id, const ControlKind* kind) {
    ControlRef found = FindControl(window, id, kind);
    if (!found) {
        // A failed lookup still goes through `Init`, with a null view, before false is returned.
        CView::Init(nullptr, false);
        return false;
    }
    return CView::Init(found, true);
}

ControlRef CControl::FindControl(WindowRef window, const ControlID& id, const ControlKind* kind) {
    return FindView(window, id, kind, nullptr);
}

// The toolkit reports nothing for these; a valid control always takes them.
bool CControl::SetValue(long value) { return IsValid() && (CView::SetValue(value), true); }
bool CControl::SetMinValue(long value) { return IsValid() && (CView::SetMinValue(value), true); }
bool CControl::SetMaxValue(long value) { return IsValid() && (CView::SetMaxValue(value), true); }

bool CControl::GetBestRect(Rect& rect, short* baselineOffset) const {
    // The rect is zeroed first, so an unbound control reports an empty rectangle.
    rect = QDRectZero;
    if (!IsValid()) return false;
    CGRect frame;
    GetFrameRect(frame);
    rect = ToQDRect(frame);
    // The best rect is simply the current frame. No baseline is known, so the offset is 0.
    if (baselineOffset) *baselineOffset = 0;
    return true;
}

long CControl::GetRefCon() const {
    long refCon = 0;
    long size = 0;
    // The reference constant is stored under the 'rfcn' data tag. A failed read yields 0, the same
    // as a stored 0.
    if (!GetData(FourCC("rfcn"), sizeof refCon, &refCon, &size, 0)) return 0;
    return refCon;
}

bool CControl::SetRefCon(long refCon) { return SetData(FourCC("rfcn"), sizeof refCon, &refCon, 0); }

CFString CControl::GetTitle() const { return IsValid() ? UI::GetText(GetViewRef()) : CFString(); }

unsigned char* CControl::GetTitle(Str255 title) const {
    title[0] = 0;
    // The title is converted from UTF-8 to Shift_JIS and then to a length-prefixed string. Because
    // `title[0]` is zeroed first, an unbound control yields an empty string.
    if (IsValid()) StringToP(Utf8ToSjis(UI::GetText(GetViewRef())), title);
    return title;
}

bool CControl::SetTitle(const CFString& title) {
    if (!IsValid()) return false;
    UI::SetText(GetViewRef(), title);
    return true;
}

bool CControl::SetTitle(ConstStr255Param title) {
    if (!IsValid()) return false;
    // The length-prefixed Shift_JIS title is turned into UTF-8 before it reaches the toolkit.
    UI::SetText(GetViewRef(), SjisToUtf8(PToString(title)));
    return true;
}
