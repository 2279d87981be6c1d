/*
 * Wraps four stock widgets as controls. Each one either binds an existing control by id, checked
 * against its kind constant through CControl::Init, or creates a new widget, places it and applies
 * its first settings. MakeIn does the shared create-and-attach step for static and edit text. The
 * pop-up button copies its menu's items into the widget and keeps its value range in step with
 * them. The image view keeps opacity, alpha and scaling itself and pushes all three to the widget
 * together on each change.
 */
#include "GE/LibLinux/HIToolbox/StandardControls.h"

#include "Platform/Ui/WidgetHandle.h"

namespace UI = Platform::Ui;

namespace {

// Makes a stock control in the window's content at the bounds, bound without an extra
// reference; false (nothing left behind) when any step fails.
bool MakeIn(CControl& control, WindowRef window, UI::EWidgetKind kind, const Rect& bounds) {
    // This check comes before anything is created, so a window without a content view leaves
    // nothing to undo.
    HIViewRef content = CView::GetContentView(window);
    if (!content) return false;
    UI::WidgetRef widget = UI::CreateStock(kind);
    if (!widget) return false;
    // A widget that could not be attached is released here, since no control holds it yet.
    if (!UI::AddChild(content, widget)) {
        UI::WidgetRelease(widget);
        return false;
    }
    // From here on the control holds the widget, so a failed SetFrameRect leaves it bound and
    // attached.
    control.Init(widget, false);
    return control.SetFrameRect(bounds);
}

}  // namespace

bool CStaticText::Init(WindowRef window, const ControlID& id) { return CControl::Init(window, id, &kStaticTextControlKind); }

bool CStaticText::Init(WindowRef window, const Rect& bounds, bool visible, const CFString& text,
                       const ControlFontStyleRec* style) {
    if (!MakeIn(*this, window, UI::EWidgetKind::Label, bounds)) return false;
    SetTitle(text);
    if (style) SetFontStyle(*style);
    return SetVisible(visible);
}

bool CEditText::Init(WindowRef window, const ControlID& id) { return CControl::Init(window, id, &kEditTextControlKind); }

bool CEditText::Init(WindowRef window, const Rect& bounds, const CFString& text, const ControlFontStyleRec* style,
                     bool password) {
    if (!MakeIn(*this, window, UI::EWidgetKind::Entry, bounds)) {
        // A control that was made and placed goes again.
        if (HIViewRef made = Detach(false)) {
            UI::RemoveFromParent(made);
            UI::WidgetRelease(made);
        }
        return false;
    }
    SetTitle(text);
    if (style) SetFontStyle(*style);
    if (password) UI::SetEntryPassword(GetViewRef(), true);
    return true;
}

bool CPopupButton::Init(WindowRef window, const ControlID& id) {
    return CControl::Init(window, id, &kPopupButtonControlKind);
}

MenuRef CPopupButton::GetMenuHandle() const { return IsValid() ? mMenu : nullptr; }
SInt16 CPopupButton::GetMenuID() const { return IsValid() && mMenu ? mMenu->Id() : 0; }

// The previous menu is handed back, not freed, because the button does not own its menu.
MenuRef CPopupButton::SetMenuHandle(MenuRef menu) {
    if (!IsValid()) return nullptr;
    MenuRef before = mMenu;
    mMenu = menu;
    std::vector<std::string> items;
    // Each item passes through SjisToUtf8 before it reaches the widget. A null menu gives an empty
    // list, which clears the widget's items.
    if (menu)
        for (const auto& item : menu->Items()) items.push_back(SjisToUtf8(item));
    UI::SetMenuItems(GetViewRef(), items);
    // The range is recomputed after the items change so that it matches the new count.
    SetMenuMinMax();
    return before;
}

void CPopupButton::SetMenuMinMax() {
    if (!IsValid()) return;
    const int n = mMenu ? mMenu->CountItems() : 0;
    // Example: three items give min 1 and max 3. A missing or empty menu gives 0 and 0.
    if (n > 0) {
        SetMaxValue(n);
        SetMinValue(1);
    } else {
        SetMaxValue(0);
        SetMinValue(0);
    }
}

bool CImageView::Init(WindowRef window, const ControlID& id) { return CControl::Init(window, id, &kImageViewControlKind); }

bool CImageView::Init(HIViewRef parent, const CGRect& frame, bool visible, const std::string& imagePath) {
    UI::WidgetRef widget = UI::CreateStock(UI::EWidgetKind::Image);
    if (!widget) return false;
    CView::Init(widget, false);
    // An empty path leaves the widget without an image; SetImageFile is not called.
    if (!imagePath.empty()) UI::SetImageFile(widget, imagePath);
    // Unlike MakeIn, this binds before attaching, and it attaches to any parent view rather than
    // to a window's content.
    return AddToSuperView(parent) && SetFrameRect(frame) && SetVisible(visible);
}

bool CImageView::SetImage(const std::string& imagePath) {
    if (!IsValid()) return false;
    UI::SetImageFile(GetViewRef(), imagePath);
    return true;
}
// All three drawing fields go to the widget together, so each setter only updates its own field
// and then calls this.
void CImageView::ApplyDrawing() { UI::SetImageDrawing(GetViewRef(), mOpaque, mAlpha, mScaleToFit); }
bool CImageView::IsOpaque() const { return IsValid() && mOpaque; }
bool CImageView::SetOpaque(bool opaque) {
    if (!IsValid()) return false;
    mOpaque = opaque;
    ApplyDrawing();
    return true;
}
// The getters return defaults (alpha 0, false flags) while the control is invalid, not the stored
// fields.
float CImageView::GetAlpha() const { return IsValid() ? mAlpha : 0.0f; }
bool CImageView::SetAlpha(float alpha) {
    if (!IsValid()) return false;
    mAlpha = alpha;
    ApplyDrawing();
    return true;
}
bool CImageView::GetScaleToFit() const { return IsValid() && mScaleToFit; }
bool CImageView::SetScaleToFit(bool scale) {
    if (!IsValid()) return false;
    mScaleToFit = scale;
    ApplyDrawing();
    return true;
}
