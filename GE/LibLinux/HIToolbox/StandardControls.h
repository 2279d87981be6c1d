#pragma once
// The four standard controls the layer wraps: static text, edit text, pop-up button and
// image view, each bound by id with its kind checked or made anew.

#include "GE/LibLinux/HIToolbox/Control.h"
#include "GE/LibLinux/HIToolbox/Menu.h"

class CStaticText : public CControl {
public:
    using CControl::Init;
    bool Init(WindowRef window, const ControlID& id);
    bool Init(WindowRef window, const Rect& bounds, bool visible, const CFString& text,
              const ControlFontStyleRec* style);
};

class CEditText : public CControl {
public:
    using CControl::Init;
    bool Init(WindowRef window, const ControlID& id);
    bool Init(WindowRef window, const Rect& bounds, const CFString& text, const ControlFontStyleRec* style,
              bool password);
};

class CPopupButton : public CControl {
public:
    using CControl::Init;
    bool Init(WindowRef window, const ControlID& id);
    MenuRef GetMenuHandle() const;
    SInt16 GetMenuID() const;
    // Both return the menu attached before (null when invalid). The menu is not owned.
    MenuRef SetMenuHandle(MenuRef menu);
    // Range 1 to the item count, or 0 to 0 for no menu or an empty one.
    void SetMenuMinMax();

private:
    MenuRef mMenu = nullptr;
};

class CImageView : public CControl {
public:
    using CControl::Init;
    bool Init(WindowRef window, const ControlID& id);
    bool Init(HIViewRef parent, const CGRect& frame, bool visible, const std::string& imagePath);
    virtual bool SetImage(const std::string& imagePath);
    virtual bool IsOpaque() const;
    virtual bool SetOpaque(bool opaque);
    virtual float GetAlpha() const;
    virtual bool SetAlpha(float alpha);
    virtual bool GetScaleToFit() const;
    virtual bool SetScaleToFit(bool scale);

private:
    // An opaque view draws its picture as it is; the alpha counts only for one that is not.
    void ApplyDrawing();
    bool mOpaque = true;
    float mAlpha = 1.0f;
    bool mScaleToFit = false;
};
