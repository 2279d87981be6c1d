#pragma once
// A control font style record as a value: which of font, style, size, mode, justification
// and colours apply, read from and applied to the text state in use.

#include "GE/LibLinux/HIToolbox/View.h"

enum : SInt16 {
    kControlUseFontMask = 0x0001,
    kControlUseFaceMask = 0x0002,
    kControlUseSizeMask = 0x0004,
    kControlUseForeColorMask = 0x0008,
    kControlUseBackColorMask = 0x0010,
    kControlUseModeMask = 0x0020,
    kControlUseJustMask = 0x0040,
    kControlUseThemeFontIDMask = 0x0080,
};

class CFontStyleRec : public ControlFontStyleRec {
public:
    CFontStyleRec() = default;
    CFontStyleRec(short font, short size, short style, short mode);
    // Those flags, the rest read from the text state in use.
    explicit CFontStyleRec(short flags);
    CFontStyleRec(const ControlFontStyleRec& other) : ControlFontStyleRec(other) {}
    CFontStyleRec& operator=(const ControlFontStyleRec& other) {
        ControlFontStyleRec::operator=(other);
        return *this;
    }
    void Assign(const ControlFontStyleRec& other) { *this = other; }

    void GetPort();
    void GetPort(short flags);
    bool SetPort() const;
    // Resolves a theme font into a font number; an explicit size or style stays.
    bool GetTheme(UInt16 themeFontId);
};
