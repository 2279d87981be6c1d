#pragma once
// The look of the library's own views, taken from the toolkit's theme: list backgrounds and
// selection colours (active and backdrop), header buttons with their sort arrow, pop-up
// arrows, texts in the theme's fonts cut at the end with an ellipsis, named cursors, the beep.

#include "Platform/Ui/WidgetHandle.h"

#include <functional>
#include <string>
#include <vector>

namespace Platform::Ui {

enum class EBrush {
    ListBackground,
    SelectionActive,    // the highlight of a focused window
    SelectionBackdrop,  // the highlight of a window in the background
    White,
    Black,
    WindowBackground,
};
void FillBrush(cairo_t* context, const SFrame& rect, EBrush brush);
void FrameBrush(cairo_t* context, const SFrame& rect, EBrush brush);

// A text style: family (empty for the theme's), size in points (0 for the theme's), bold and
// italic, and a colour (0xRRGGBB; negative for the theme's text colour of `state`).
struct STextStyle {
    std::string family;
    double size = 0;
    bool bold = false;
    bool italic = false;
    long colour = -1;
};
enum class ETextState { Inactive, Active, Pressed, Selected };
// The theme's fonts: 0 the system font, 1 the small system font.
bool ThemeFont(int id, std::string& family, double& size);
// The font families the system has, sorted; a font number is an index into it.
const std::vector<std::string>& FontFamilies();
int FontFamilyIndex(const std::string& family);

// Width and height of a single line of text (UTF-8).
void MeasureText(const std::string& utf8, const STextStyle& style, double& width, double& height);
// Draws one line in the box, vertically centred, cut at its end with an ellipsis when it is
// wider than the box.
void DrawText(cairo_t* context, const SFrame& box, const std::string& utf8, const STextStyle& style,
              ETextState state, bool alignRight = false);

// A column header button as the theme's list header draws it; `sortColumn` marks it, with
// an arrow pointing up when `sortUp` and down otherwise.
void DrawHeaderButton(cairo_t* context, const SFrame& rect, bool active, bool pressed, bool sortColumn,
                      bool sortUp);
// A small arrow pointing down, as pop-up buttons show it.
void DrawPopupArrow(cairo_t* context, const SFrame& rect);
// The theme's header height.
int HeaderHeight();

enum class ECursor { Arrow, IBeam, ResizeLeftRight };
void SetCursor(WidgetRef widget, ECursor cursor);
ECursor CurrentCursor(WidgetRef widget);

// The host's beep as the widgets sound it; tests replace it to count the beeps.
void WidgetBeep();
void SetBeepForTesting(std::function<void()> beep);

}  // namespace Platform::Ui
