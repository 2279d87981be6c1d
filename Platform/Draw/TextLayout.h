#pragma once
// One line of text laid out by pango on a canvas: font faces by name with sizes in pixels,
// measuring, end-ellipsis truncation, and drawing in a band that may be turned so that the
// text reads upwards. Texts here are UTF-8; the callers convert the system's Shift_JIS.

#include "Platform/Draw/Canvas.h"

#include <string>

namespace Draw {

// The face that stands in for "DEFAULT" and for every face that is not installed: it has
// every Japanese character the device's texts use.
const char* DefaultFace();
// True when a font family of that name is installed (case-insensitive).
bool IsFaceInstalled(const std::string& face);

struct STextStyle {
    std::string face;       // "DEFAULT" or an installed family; anything else draws in DefaultFace()
    int pixelSize = 12;     // the font's size in pixels, whatever the screen's resolution
};

// Where a line is placed in its band: -1 right (or bottom), 0 left (or top), 1 centre.
struct STextPlacement {
    int horizontal = 0;
    int vertical = 1;
    // The line's end is replaced by "…" so that the rest fits the band's width.
    bool truncate = false;
    // The band is the rectangle turned a quarter anticlockwise: the line runs from the
    // rectangle's bottom to its top, the tops of its letters facing left.
    bool upwards = false;
};

struct STextMetrics {
    int width = 0;
    int ascent = 0;
    int descent = 0;
};

// The width of the line and the font's ascent and descent, in pixels.
STextMetrics MeasureText(const std::string& utf8, const STextStyle& style);

// How many characters of the line no font of the style can show (drawn as boxes).
int CountUnknownGlyphs(const std::string& utf8, const STextStyle& style);

// Draws the line into the rectangle in the colour, clipped to it; nothing outside it changes.
// A left- or right-placed line that is wider than its band starts at the band's left edge.
void DrawTextLine(CCanvas& canvas, const SRect& rect, const std::string& utf8, const STextStyle& style,
                  const STextPlacement& placement, const SRgb16& colour);

}  // namespace Draw
