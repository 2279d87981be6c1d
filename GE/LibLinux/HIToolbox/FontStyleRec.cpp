/*
 * Moves font settings between a control font style record and the current text port, each field
 * only when its flag bit is set. GetPort reads the port into the record, and SetPort writes the
 * record to the port. A theme-font flag is turned into a plain font number through the platform
 * theme. SetPort does this on a copy, so the record keeps its theme flag and font id.
 */
#include "GE/LibLinux/HIToolbox/FontStyleRec.h"

#include "GE/LibLinux/HIToolbox/TextPort.h"
#include "Platform/Ui/WidgetTheme.h"

#include <cmath>

CFontStyleRec::CFontStyleRec(short font_, short size_, short style_, short mode_) {
    // Font, face, size and mode apply; the colours stay unused.
    flags = kControlUseFontMask | kControlUseFaceMask | kControlUseSizeMask | kControlUseModeMask;
    font = font_;
    size = size_;
    style = style_;
    mode = mode_;
}

CFontStyleRec::CFontStyleRec(short flags_) {
    flags = flags_;
    GetPort();
}

void CFontStyleRec::GetPort() {
    // No flags: nothing is read.
    if (flags == 0) return;
    const STextPortState& port = CurrentTextPort();
    // The port holds a font number, so a theme-font request becomes a plain font request.
    if (flags & kControlUseThemeFontIDMask) flags = SInt16((flags & ~kControlUseThemeFontIDMask) | kControlUseFontMask);
    if (flags & kControlUseFontMask) font = port.font;
    if (flags & kControlUseSizeMask) size = port.size;
    if (flags & kControlUseModeMask) mode = port.mode;
    if (flags & kControlUseFaceMask) style = port.face;
    if (flags & kControlUseForeColorMask) foreColor = port.foreColor;
    if (flags & kControlUseBackColorMask) backColor = port.backColor;
}

void CFontStyleRec::GetPort(short flags_) {
    flags = flags_;
    GetPort();
}

bool CFontStyleRec::SetPort() const {
    // No flags: nothing to apply, which counts as success.
    if (flags == 0) return true;
    CFontStyleRec resolved(*this);
    // While the theme flag is set, font holds the theme font id; if the theme cannot resolve it,
    // the port is left untouched.
    if ((flags & kControlUseThemeFontIDMask) && !resolved.GetTheme(UInt16(font))) return false;
    STextPortState& port = CurrentTextPort();
    if (resolved.flags & kControlUseFontMask) port.font = resolved.font;
    if (resolved.flags & kControlUseSizeMask) port.size = resolved.size;
    if (resolved.flags & kControlUseModeMask) port.mode = resolved.mode;
    if (resolved.flags & kControlUseFaceMask) port.face = resolved.style;
    if (resolved.flags & kControlUseForeColorMask) port.foreColor = resolved.foreColor;
    if (resolved.flags & kControlUseBackColorMask) port.backColor = resolved.backColor;
    return true;
}

bool CFontStyleRec::GetTheme(UInt16 themeFontId) {
    std::string family;
    double points = 0;
    if (!Platform::Ui::ThemeFont(themeFontId, family, points)) return false;
    const int index = Platform::Ui::FontFamilyIndex(family);
    // A theme family that is not among the known families fails and leaves the record unchanged.
    if (index < 0) return false;
    font = SInt16(index);
    flags = SInt16((flags & ~kControlUseThemeFontIDMask) | kControlUseFontMask);
    // Without an explicit size, the theme's points are rounded, for example 12.5 to 13.
    if (!(flags & kControlUseSizeMask)) size = SInt16(std::lround(points));
    if (!(flags & kControlUseFaceMask)) style = 0;
    return true;
}
