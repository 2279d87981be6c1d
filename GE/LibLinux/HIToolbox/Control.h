#pragma once
// The standard-control side of the view wrapper: kind-checked binding by id, value range,
// best size, reference constant and title.

#include "GE/LibLinux/HIToolbox/View.h"

constexpr ControlKind kStaticTextControlKind{FourCC("appl"), FourCC("stxt")};
constexpr ControlKind kEditTextControlKind{FourCC("appl"), FourCC("etxt")};
constexpr ControlKind kPopupButtonControlKind{FourCC("appl"), FourCC("popb")};
constexpr ControlKind kImageViewControlKind{FourCC("appl"), FourCC("imag")};
constexpr ControlKind kDataBrowserControlKind{FourCC("appl"), FourCC("datb")};

class CControl : public CView {
public:
    using CView::Init;
    bool Init(WindowRef window, const ControlID& id, const ControlKind* kind);
    static ControlRef FindControl(WindowRef window, const ControlID& id, const ControlKind* kind);

    bool SetValue(long value) override;
    bool SetMinValue(long value) override;
    bool SetMaxValue(long value) override;

    virtual bool GetBestRect(Rect& rect, short* baselineOffset) const;
    virtual long GetRefCon() const;
    virtual bool SetRefCon(long refCon);
    // Titles: UTF-8 for the toolkit's strings, Shift_JIS for the length-prefixed ones.
    virtual CFString GetTitle() const;
    virtual unsigned char* GetTitle(Str255 title) const;
    virtual bool SetTitle(const CFString& title);
    virtual bool SetTitle(ConstStr255Param title);
};
