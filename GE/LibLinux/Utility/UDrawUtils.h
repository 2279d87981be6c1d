#pragma once
// A one-line string drawn clipped and aligned in a rectangle, drawing or marking every window
// at once, XOR split lines, the screen's usable bounds and the frame around a window.

#include "Library/GT/Com/Geometry.h"
#include "Platform/Draw/TextLayout.h"

#include <string>

namespace Platform::Ui {
class CWindow;
}

class UDrawUtils {
public:
    // The text is Shift_JIS, at most 255 bytes of it. Horizontal -1 right, 1 centre, any other
    // value left; vertical -1 bottom, 1 centre, any other top. A text wider than the rectangle
    // starts at its left edge; nothing is drawn outside the rectangle.
    static void DrawString(Draw::CCanvas& canvas, const std::string& text, const GT::CRectT<long>& rect,
                           short horizontal, short vertical, const Draw::STextStyle& style, const Draw::SRgb16& colour);
    static void UpdateAllWindows();
    // Marks every window of ours whole for redrawing.
    static void RefreshAllWindows();

    // A grey line drawn in XOR, `thickness` across, centred on v (or h): drawing the same line
    // again removes it, so a line that follows the pointer is taken back without a redraw.
    static void DrawHorizSplitLine(Draw::CCanvas& canvas, short v, short left, short right, short thickness);
    static void DrawVertSplitLine(Draw::CCanvas& canvas, short h, short top, short bottom, short thickness);

    // The primary screen's work area.
    static void GetScreenBounds(GT::CRectT<long>& out);
    // The widths of the frame around the window's content on each side, as the window manager
    // reports them; all 0 without a window or a report.
    static void GetWindowContentMargin(const Platform::Ui::CWindow* window, GT::CRectT<long>& out);
    // Turns the rectangle a window takes with its frame into its content's; nothing without
    // a window.
    static void CalcWindowStructureToContentRect(const Platform::Ui::CWindow* window, GT::CRectT<long>& rect);
};
