#pragma once
// The text state of the drawing context in use: font number (an index into the system's
// font families), size, face, transfer mode and colours. Views set it up around drawing;
// font style records read and apply it.

#include "GE/LibLinux/HIToolbox/View.h"
#include "Platform/Ui/WidgetTheme.h"

struct STextPortState {
    SInt16 font = -1;  // -1: the theme's family
    SInt16 size = 0;   // 0: the theme's size
    SInt16 face = 0;   // 1 bold, 2 italic
    SInt16 mode = 0;
    RGBColor foreColor{0, 0, 0};
    RGBColor backColor{0xFFFF, 0xFFFF, 0xFFFF};
};

STextPortState& CurrentTextPort();
// The toolkit's text style for the state; the colour only when `useColour`.
Platform::Ui::STextStyle TextStyleOf(const STextPortState& state, bool useColour);

// Makes a fresh text state current for a scope (a drawing pass), restoring the one before.
class StTextPort {
public:
    StTextPort() : mSaved(CurrentTextPort()) { CurrentTextPort() = STextPortState(); }
    ~StTextPort() { CurrentTextPort() = mSaved; }
    StTextPort(const StTextPort&) = delete;
    StTextPort& operator=(const StTextPort&) = delete;

private:
    STextPortState mSaved;
};
