/*
 * Keeps one shared text state for the whole program and turns it into the toolkit's text style for
 * drawing.
 */
#include "GE/LibLinux/HIToolbox/TextPort.h"

// A function-local static, built on the first call; every caller gets the same state.
STextPortState& CurrentTextPort() {
    static STextPortState state;
    return state;
}

Platform::Ui::STextStyle TextStyleOf(const STextPortState& state, bool useColour) {
    Platform::Ui::STextStyle style;
    const auto& families = Platform::Ui::FontFamilies();
    if (state.font >= 0 && static_cast<std::size_t>(state.font) < families.size())
        style.family = families[static_cast<std::size_t>(state.font)];
    style.size = state.size;
    style.bold = state.face & 1;
    style.italic = state.face & 2;
    if (useColour)
        style.colour = (long(state.foreColor.red >> 8) << 16) | (long(state.foreColor.green >> 8) << 8) |
                       long(state.foreColor.blue >> 8);
    return style;
}
