#pragma once
// A one-line string drawn clipped and aligned in a rectangle, drawing every pending window
// update at once, and the screen's usable bounds.

#include "Library/GT/Com/Geometry.h"
#include "Platform/Draw/TextLayout.h"

#include <string>

class UDrawUtils {
public:
    // The text is Shift_JIS, at most 255 bytes of it. Horizontal -1 right, 1 centre, any other
    // value left; vertical -1 bottom, 1 centre, any other top. A text wider than the rectangle
    // starts at its left edge; nothing is drawn outside the rectangle.
    static void DrawString(Draw::CCanvas& canvas, const std::string& text, const GT::CRectT<long>& rect,
                           short horizontal, short vertical, const Draw::STextStyle& style, const Draw::SRgb16& colour);
    static void UpdateAllWindows();
    // The primary screen's work area.
    static void GetScreenBounds(GT::CRectT<long>& out);
};
