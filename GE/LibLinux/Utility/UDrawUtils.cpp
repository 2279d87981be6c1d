/*
 * Wraps platform drawing and window calls in the coordinate and encoding conventions of the GT
 * geometry types. Text is truncated and converted from Shift_JIS before layout. Split lines are
 * drawn as checkered inversions, so drawing the same line twice removes it. Window and screen
 * rectangles are copied from the platform's four edge integers into CRectT.
 */
#include "GE/LibLinux/Utility/UDrawUtils.h"

#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Window.h"

void UDrawUtils::DrawString(Draw::CCanvas& canvas, const std::string& text, const GT::CRectT<long>& rect,
                            short horizontal, short vertical, const Draw::STextStyle& style, const Draw::SRgb16& colour)
{
    // Nothing is drawn for an invalid canvas or for a rectangle with zero or negative width or
    // height.
    if (!canvas.IsValid() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    Draw::STextPlacement placement;
    // Any value other than -1 or 1 becomes 0.
    placement.horizontal = horizontal == -1 || horizontal == 1 ? horizontal : 0;
    placement.vertical = vertical == -1 || vertical == 1 ? vertical : 0;
    const std::string utf8 = Draw::ShiftJisToUtf8(std::string_view(text).substr(0, Draw::ShiftJisCut(text, 255)));
    // Draw::SRect takes left, top, width and height. For example, the rectangle (10, 20, 110, 40)
    // becomes {10, 20, 100, 20}.
    const Draw::SRect band{static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right - rect.left),
                           static_cast<int>(rect.bottom - rect.top)};
    Draw::DrawTextLine(canvas, band, utf8, style, placement, colour);
}

void UDrawUtils::UpdateAllWindows()
{
    Platform::Ui::ProcessUpdates();
}

void UDrawUtils::RefreshAllWindows()
{
    Platform::Ui::InvalidateAllWindows();
}

void UDrawUtils::DrawHorizSplitLine(Draw::CCanvas& canvas, short v, short left, short right, short thickness)
{
    // The pen is one pixel wide and `thickness` high, moved from left to right inclusive.
    if (thickness <= 0 || right < left)
        return;
    // The band starts thickness/2 above v and is right-left+1 wide, so both ends are included. For
    // example, v=100 with thickness 3 covers rows 99 to 101, and thickness 4 covers rows 98 to
    // 101.
    canvas.InvertCheckered({left, v - thickness / 2, right - left + 1, thickness});
}

void UDrawUtils::DrawVertSplitLine(Draw::CCanvas& canvas, short h, short top, short bottom, short thickness)
{
    if (thickness <= 0 || bottom < top)
        return;
    canvas.InvertCheckered({h - thickness / 2, top, thickness, bottom - top + 1});
}

void UDrawUtils::GetWindowContentMargin(const Platform::Ui::CWindow* window, GT::CRectT<long>& out)
{
    // The output is reset first, so a null window leaves all four margins at 0.
    out = GT::CRectT<long>(0, 0, 0, 0);
    if (window == nullptr)
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    window->FrameExtents(left, top, right, bottom);
    // The four frame widths are stored in the rectangle's left, top, right and bottom fields; they
    // are not coordinates.
    out = GT::CRectT<long>(left, top, right, bottom);
}

void UDrawUtils::CalcWindowStructureToContentRect(const Platform::Ui::CWindow* window, GT::CRectT<long>& rect)
{
    if (window == nullptr)
        return;
    GT::CRectT<long> margin;
    GetWindowContentMargin(window, margin);
    // The rectangle shrinks by each side's frame width. For example, (0, 0, 800, 600) with margins
    // (2, 24, 2, 2) becomes (2, 24, 798, 598).
    rect.left += margin.left;
    rect.top += margin.top;
    rect.right -= margin.right;
    rect.bottom -= margin.bottom;
}

void UDrawUtils::GetScreenBounds(GT::CRectT<long>& out)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    Platform::Ui::GetScreenBounds(left, top, right, bottom);
    out = GT::CRectT<long>(left, top, right, bottom);
}
