// Draws every picture the editor's script names (panel backgrounds, button and pad state
// strips, knob frames, scroll and zoom buttons, the grid's note states, the timeline's item
// states, the drag symbol) and the program's icon, and writes them into the script folder:
// the script's pictures as BMP through the framework's own writer, the icon as PNG.
// A strip holds its states one above the other, in the order the controls count them.
// The output is the same on every run, so the build can make it whenever it is missing.
//
// The section boxes of the main panel's background match the places the script gives the
// controls (Script/QXE/Script.xml); move both together.
//
// Usage: qx-make-script-bitmaps <output folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Library/GT/Linux/BitmapSaver.h"
#include "Library/GT/Linux/GWorld.h"
#include "Platform/Draw/Painter.h"

namespace {

using Draw::CPainter;
using Draw::SColour;

// A calm light theme; the warm accent follows the grid's and timeline's own colours.
const SColour kBack = SColour::Hex(0xdcd8d0);
const SColour kHeader = SColour::Hex(0x3c4452);
const SColour kHeaderLine = SColour::Hex(0x596273);
const SColour kSection = SColour::Hex(0xf3f1ec);
const SColour kSectionTitle = SColour::Hex(0xe3ded3);
const SColour kBorder = SColour::Hex(0xb3ab9d);
const SColour kButtonTop = SColour::Hex(0xfdfcfa);
const SColour kButtonBottom = SColour::Hex(0xe3dfd6);
const SColour kButtonBorder = SColour::Hex(0x958d7f);
const SColour kPressedTop = SColour::Hex(0xcfc8ba);
const SColour kPressedBottom = SColour::Hex(0xe2ddd3);
const SColour kPressedBorder = SColour::Hex(0x6f675a);
const SColour kDisabled = SColour::Hex(0xebe8e2);
const SColour kDisabledBorder = SColour::Hex(0xcdc7bc);
const SColour kInk = SColour::Hex(0x2f3440);
const SColour kInkDisabled = SColour::Hex(0xaaa499);
const SColour kAccent = SColour::Hex(0xd98a2b);
const SColour kAccentDark = SColour::Hex(0xa8611a);
const SColour kPlay = SColour::Hex(0x3f8f4a);
const SColour kStop = SColour::Hex(0x9b3b32);
const SColour kWhite = SColour::Hex(0xffffff);
// The face of the grid and the timeline (their list colour in the script).
const SColour kList = SColour::Hex(0xfdfcf9);
// The header band's gradient, and its colour halfway down, where its buttons sit.
const SColour kHeaderTop = kHeader.Mix(kHeaderLine, 0.5);
const SColour kHeaderMiddle = kHeaderTop.Mix(kHeader, 0.5);

struct SRect {
    double x, y, w, h;
};

// Where the main panel's sections lie; the script places their controls inside.
constexpr int kMainWidth = 1280;
constexpr int kMainHeight = 660;
constexpr SRect kPatternSection{8, 52, 844, 352};
constexpr SRect kArrangeSection{8, 412, 844, 240};
constexpr SRect kDrumKitSection{860, 52, 412, 440};
constexpr SRect kVolumeSection{860, 500, 412, 152};
constexpr double kTitleHeight = 24;

constexpr int kDialogWidth = 440;
constexpr int kDialogHeight = 380;

// Writes the picture as a 24-bit BMP; what is left transparent shows the backdrop, the colour
// of the place the picture sits on (the sections' face unless said otherwise).
bool Save(CPainter& painter, const std::string& folder, const std::string& name, const SColour& backdrop = kSection)
{
    Draw::CImage over;
    GT::CGWorld world;
    if (!painter.CopyTo(over, Draw::EPixelFormat::Argb32) ||
        !world.Create(32, GT::CRectT<long>(0, 0, painter.Width(), painter.Height())))
        return false;
    Draw::CImage& target = *world.PixMap();
    const std::uint32_t back[3] = {std::uint32_t(backdrop.red * 255 + 0.5), std::uint32_t(backdrop.green * 255 + 0.5),
                                   std::uint32_t(backdrop.blue * 255 + 0.5)};
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
            const std::uint32_t p = over.PixelArgb(x, y);
            const std::uint32_t a = p >> 24;
            auto blend = [a](std::uint32_t c, std::uint32_t b) { return (c * a + b * (255 - a) + 127) / 255; };
            target.Row32(y)[x] = blend(p >> 16 & 0xFF, back[0]) << 16 | blend(p >> 8 & 0xFF, back[1]) << 8 |
                                 blend(p & 0xFF, back[2]);
        }
    const std::string path = folder + "/" + name + ".bmp";
    if (!GT::CBitmapSaver().WriteFile(world, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A strip of `count` states of w x h, one above the other; draw(painter, state) draws one
// state with its top-left corner at the origin.
bool Strip(const std::string& folder, const std::string& name, int w, int h, int count,
           const std::function<void(CPainter&, int)>& draw, const SColour& backdrop = kSection)
{
    CPainter painter(w, h * count);
    if (!painter.IsValid())
        return false;
    for (int state = 0; state < count; ++state) {
        painter.Save();
        painter.Translate(0, double(h) * state);
        painter.Rect(0, 0, w, h);
        painter.Clip();
        draw(painter, state);
        painter.Restore();
    }
    return Save(painter, folder, name, backdrop);
}

enum class ELook { Normal, Pressed, Disabled };

void ButtonFace(CPainter& p, double w, double h, ELook look, double radius = 4)
{
    switch (look) {
    case ELook::Normal:
        p.RoundRect(0.5, 0.5, w - 1, h - 1, radius);
        p.FillVertical(0, h, kButtonTop, kButtonBottom);
        p.RoundRect(0.5, 0.5, w - 1, h - 1, radius);
        p.Stroke(kButtonBorder, 1);
        break;
    case ELook::Pressed:
        p.RoundRect(0.5, 0.5, w - 1, h - 1, radius);
        p.FillVertical(0, h, kPressedTop, kPressedBottom);
        p.RoundRect(0.5, 0.5, w - 1, h - 1, radius);
        p.Stroke(kPressedBorder, 1);
        // A shadow along the top edge makes the face look pushed in.
        p.MoveTo(radius, 1.5);
        p.LineTo(w - radius, 1.5);
        p.Stroke(SColour::Hex(0x000000, 0.18), 1);
        break;
    case ELook::Disabled:
        p.RoundRect(0.5, 0.5, w - 1, h - 1, radius);
        p.Fill(kDisabled);
        p.RoundRect(0.5, 0.5, w - 1, h - 1, radius);
        p.Stroke(kDisabledBorder, 1);
        break;
    }
}

// The pictures.

void Section(CPainter& p, const SRect& r)
{
    p.RoundRect(r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, 6);
    p.Fill(kSection);
    p.Save();
    p.RoundRect(r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, 6);
    p.Clip();
    p.Rect(r.x, r.y, r.w, kTitleHeight);
    p.FillVertical(r.y, r.y + kTitleHeight, kSectionTitle.Mix(kWhite, 0.3), kSectionTitle);
    p.MoveTo(r.x, r.y + kTitleHeight - 0.5);
    p.LineTo(r.x + r.w, r.y + kTitleHeight - 0.5);
    p.Stroke(kBorder, 1);
    // An accent mark before the title text.
    p.Rect(r.x + 8, r.y + 6, 3, kTitleHeight - 12);
    p.Fill(kAccent);
    p.Restore();
    p.RoundRect(r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, 6);
    p.Stroke(kBorder, 1);
}

bool MainBack(const std::string& folder)
{
    CPainter p(kMainWidth, kMainHeight);
    p.Rect(0, 0, kMainWidth, kMainHeight);
    p.Fill(kBack);
    p.Rect(0, 0, kMainWidth, 44);
    p.FillVertical(0, 44, kHeaderTop, kHeader);
    p.MoveTo(0, 43.5);
    p.LineTo(kMainWidth, 43.5);
    p.Stroke(kAccent, 1);
    for (const SRect& r : {kPatternSection, kArrangeSection, kDrumKitSection, kVolumeSection})
        Section(p, r);
    return Save(p, folder, "mainBack");
}

bool DialogBack(const std::string& folder)
{
    CPainter p(kDialogWidth, kDialogHeight);
    p.Rect(0, 0, kDialogWidth, kDialogHeight);
    p.Fill(kBack);
    Section(p, {8, 8, kDialogWidth - 16.0, kDialogHeight - 16.0});
    return Save(p, folder, "dialogBack");
}

// States: 0 normal, 1 pressed, 2 normal, 3 pressed, 4 disabled. Unlatch buttons use the first
// pair, the write buttons also the last; labels are drawn over it by the buttons.
bool TextButton(const std::string& folder)
{
    return Strip(folder, "btnText", 120, 22, 5, [](CPainter& p, int s) {
        ButtonFace(p, 120, 22, s == 4 ? ELook::Disabled : (s % 2 == 1 ? ELook::Pressed : ELook::Normal));
    });
}

// The header's buttons: 0 normal, 1 pressed, on the header's colour.
bool HeaderButton(const std::string& folder)
{
    return Strip(
        folder, "btnHeader", 120, 22, 2,
        [](CPainter& p, int s) { ButtonFace(p, 120, 22, s == 1 ? ELook::Pressed : ELook::Normal); }, kHeaderMiddle);
}

// States: 0 play, 1 play pressed, 2 stop, 3 stop pressed.
bool PlayButton(const std::string& folder)
{
    return Strip(folder, "btnPlay", 28, 22, 4, [](CPainter& p, int s) {
        const bool pressed = s % 2 == 1;
        ButtonFace(p, 28, 22, pressed ? ELook::Pressed : ELook::Normal);
        const double d = pressed ? 1 : 0;
        if (s < 2) {
            p.MoveTo(10 + d, 6 + d);
            p.LineTo(19 + d, 11 + d);
            p.LineTo(10 + d, 16 + d);
            p.ClosePath();
            p.Fill(kPlay);
        } else {
            p.RoundRect(9.5 + d, 6.5 + d, 9, 9, 1);
            p.Fill(kStop);
        }
    });
}

// States: 0 ready, 1 pressed, 2 and 3 the same for a note without a sound.
bool Pad(const std::string& folder)
{
    constexpr int kSize = 52;
    return Strip(folder, "btnPad", kSize, kSize, 4, [](CPainter& p, int s) {
        const double c = kSize / 2.0;
        const bool pressed = s % 2 == 1;
        const bool silent = s >= 2;
        p.Circle(c, c + 1, c - 2);
        p.Fill(SColour::Hex(0x000000, 0.12));
        p.Circle(c, c, c - 2.5);
        if (silent)
            p.Fill(pressed ? kPressedBottom : kDisabled);
        else if (pressed)
            p.FillRadial(c, c, c, kAccent.Mix(kWhite, 0.35), kAccent);
        else
            p.FillRadial(c, c - 6, c + 6, kButtonTop, kButtonBottom.Mix(kBorder, 0.3));
        p.Circle(c, c, c - 2.5);
        p.Stroke(silent ? kDisabledBorder : (pressed ? kAccentDark : kButtonBorder), 1.5);
    });
}

// A small round button; its label is written over it. 0 released, 1 pressed.
bool RoundButton(const std::string& folder)
{
    constexpr int kSize = 36;
    return Strip(folder, "btnRound", kSize, kSize, 2, [](CPainter& p, int s) {
        const double c = kSize / 2.0;
        const bool pressed = s == 1;
        p.Circle(c, c + 1, c - 1.5);
        p.Fill(SColour::Hex(0x000000, 0.12));
        p.Circle(c, c, c - 1.5);
        if (pressed)
            p.FillVertical(0, kSize, kPressedTop, kPressedBottom);
        else
            p.FillVertical(0, kSize, kButtonTop, kButtonBottom);
        p.Circle(c, c, c - 1.5);
        p.Stroke(pressed ? kPressedBorder : kButtonBorder, 1);
    });
}

// The pop-up button of a combo: 0 released, 1 pressed.
bool ComboButton(const std::string& folder)
{
    return Strip(folder, "btnCombo", 16, 20, 2, [](CPainter& p, int s) {
        ButtonFace(p, 16, 20, s == 1 ? ELook::Pressed : ELook::Normal, 3);
        const double d = s == 1 ? 1 : 0;
        p.MoveTo(4 + d, 8 + d);
        p.LineTo(12 + d, 8 + d);
        p.LineTo(8 + d, 13 + d);
        p.ClosePath();
        p.Fill(kInk);
    });
}

// Small square buttons with a sign: 0 released, 1 pressed.
bool SignButton(const std::string& folder, const std::string& name, int size,
                const std::function<void(CPainter&, double)>& sign)
{
    return Strip(folder, name, size, size, 2, [size, sign](CPainter& p, int s) {
        ButtonFace(p, size, size, s == 1 ? ELook::Pressed : ELook::Normal, 3);
        sign(p, s == 1 ? 1 : 0);
    });
}

bool ZoomAndScrollButtons(const std::string& folder)
{
    auto minus = [](CPainter& p, double d) {
        p.Rect(5 + d, 8 + d, 8, 2);
        p.Fill(kInk);
    };
    auto plus = [](CPainter& p, double d) {
        p.Rect(5 + d, 8 + d, 8, 2);
        p.Fill(kInk);
        p.Rect(8 + d, 5 + d, 2, 8);
        p.Fill(kInk);
    };
    // An arrow pointing right, turned by quarter turns about the button's centre.
    auto arrow = [](double quarterTurns) {
        return [quarterTurns](CPainter& p, double d) {
            p.Save();
            p.Translate(7 + d, 7 + d);
            p.Rotate(quarterTurns * M_PI / 2);
            p.MoveTo(-2, -4);
            p.LineTo(3, 0);
            p.LineTo(-2, 4);
            p.ClosePath();
            p.Fill(kInk);
            p.Restore();
        };
    };
    return SignButton(folder, "btnZoomOut", 18, minus) && SignButton(folder, "btnZoomIn", 18, plus) &&
           SignButton(folder, "btnScrollLeft", 14, arrow(2)) && SignButton(folder, "btnScrollRight", 14, arrow(0)) &&
           SignButton(folder, "btnScrollUp", 14, arrow(3)) && SignButton(folder, "btnScrollDown", 14, arrow(1));
}

// 31 frames from the lowest value (pointer at 7 o'clock) to the highest (5 o'clock).
bool Knob(const std::string& folder)
{
    constexpr int kSize = 32;
    constexpr int kFrames = 31;
    return Strip(folder, "knob", kSize, kSize, kFrames, [](CPainter& p, int s) {
        const double c = kSize / 2.0;
        const double start = M_PI * 0.75;
        const double sweep = M_PI * 1.5;
        const double angle = start + sweep * s / (kFrames - 1);
        // The track and the part of it the value covers.
        for (int i = 0; i <= 60; ++i) {
            const double a = start + sweep * i / 60;
            const double x = c + std::cos(a) * (c - 2), y = c + std::sin(a) * (c - 2);
            if (i == 0)
                p.MoveTo(x, y);
            else
                p.LineTo(x, y);
        }
        p.Stroke(kBorder, 2.5);
        if (s > 0) {
            const int steps = std::max(1, 60 * s / (kFrames - 1));
            for (int i = 0; i <= steps; ++i) {
                const double a = start + (angle - start) * i / steps;
                const double x = c + std::cos(a) * (c - 2), y = c + std::sin(a) * (c - 2);
                if (i == 0)
                    p.MoveTo(x, y);
                else
                    p.LineTo(x, y);
            }
            p.Stroke(kAccent, 2.5);
        }
        p.Circle(c, c, c - 6);
        p.FillRadial(c, c - 4, c, kButtonTop, kButtonBottom.Mix(kBorder, 0.4));
        p.Circle(c, c, c - 6);
        p.Stroke(kButtonBorder, 1);
        p.MoveTo(c + std::cos(angle) * 3, c + std::sin(angle) * 3);
        p.LineTo(c + std::cos(angle) * (c - 8), c + std::sin(angle) * (c - 8));
        p.Stroke(kInk, 2);
    });
}

bool SliderParts(const std::string& folder)
{
    bool ok = Strip(folder, "sliderKnob", 10, 18, 1, [](CPainter& p, int) { ButtonFace(p, 10, 18, ELook::Normal, 2); });
    for (int width : {80, 120}) {
        ok = ok && Strip(folder, "sliderTrack" + std::to_string(width), width, 18, 1, [width](CPainter& p, int) {
            p.Rect(0, 0, width, 18);
            p.Fill(kSection);
            p.RoundRect(1.5, 7.5, width - 3, 3, 1.5);
            p.Fill(SColour::Hex(0xc9c2b5));
            p.RoundRect(1.5, 7.5, width - 3, 3, 1.5);
            p.Stroke(kBorder, 1);
        });
    }
    return ok;
}

// The grid's notes: eight states from soft to loud, then one for a cell that holds several.
bool NoteItem(const std::string& folder)
{
    constexpr int kStates = 9;
    return Strip(folder, "noteItem", 14, 14, kStates, [](CPainter& p, int s) {
        p.Rect(0, 0, 14, 14);
        p.Fill(kList);
        if (s == kStates - 1) {
            p.RoundRect(0.5, 0.5, 9, 9, 2);
            p.Fill(kAccentDark.Mix(kWhite, 0.3));
            p.RoundRect(4.5, 4.5, 9, 9, 2);
            p.Fill(kAccentDark);
            p.RoundRect(4.5, 4.5, 9, 9, 2);
            p.Stroke(kInk, 1);
            return;
        }
        const double t = double(s) / (kStates - 2);
        const SColour fill = SColour::Hex(0xf4d6a6).Mix(SColour::Hex(0xb8461f), t);
        p.RoundRect(1.5, 1.5, 11, 11, 2.5);
        p.Fill(fill);
        p.RoundRect(1.5, 1.5, 11, 11, 2.5);
        p.Stroke(fill.Mix(kInk, 0.5), 1);
    });
}

// The play column of the grid, stretched over the column being played.
bool PlayColumn(const std::string& folder)
{
    return Strip(folder, "playColumn", 48, 32, 1, [](CPainter& p, int) {
        p.Rect(0, 0, 48, 32);
        p.Fill(SColour::Hex(0xf8e2bd));
        p.Rect(0.5, 0, 47, 32);
        p.Stroke(kAccent, 1);
    });
}

// The timeline's map items: 0 normal, 1 selected, 2 current. Drawn with their middle left out,
// so only the frame and corners must hold at any size.
bool ArrangeItem(const std::string& folder)
{
    constexpr int kW = 400, kH = 120;
    return Strip(folder, "arrangeItem", kW, kH, 3, [](CPainter& p, int s) {
        p.Rect(0, 0, kW, kH);
        p.Fill(kList);
        const SColour fill = s == 0 ? SColour::Hex(0xf6efe2) : (s == 1 ? SColour::Hex(0xf3c98e) : SColour::Hex(0xbfdcec));
        const SColour edge = s == 0 ? kButtonBorder : (s == 1 ? kAccentDark : SColour::Hex(0x3a7aa0));
        p.RoundRect(1.5, 1.5, kW - 3, kH - 3, 4);
        p.Fill(fill);
        p.RoundRect(1.5, 1.5, kW - 3, kH - 3, 4);
        p.Stroke(edge, s == 0 ? 1 : 2);
    });
}

// The pattern drag symbol: 0 ready, 1 pressed or dragging, 2 disabled (unsaved edits).
bool DragSymbol(const std::string& folder)
{
    return Strip(folder, "dragSymbol", 36, 28, 3, [](CPainter& p, int s) {
        ButtonFace(p, 36, 28, s == 2 ? ELook::Disabled : (s == 1 ? ELook::Pressed : ELook::Normal));
        const SColour dot = s == 2 ? kInkDisabled : kAccentDark;
        const double d = s == 1 ? 1 : 0;
        // A little step pattern: three rows of cells, some of them struck.
        const int hits[3][5] = {{1, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {1, 0, 0, 1, 0}};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 5; ++col) {
                p.Rect(7 + col * 5 + d, 7 + row * 5 + d, 4, 4);
                p.Fill(hits[row][col] ? dot : (s == 2 ? kDisabledBorder : kBorder));
            }
    });
}

bool Icon(const std::string& folder)
{
    constexpr int kSize = 128;
    CPainter p(kSize, kSize);
    p.RoundRect(4, 4, kSize - 8, kSize - 8, 22);
    p.FillVertical(4, kSize - 4, kHeader.Mix(kHeaderLine, 0.6), kHeader);
    // A four-by-four step grid with a groove struck in amber.
    const int hits[4][4] = {{1, 0, 1, 0}, {0, 0, 1, 0}, {1, 1, 0, 1}, {1, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            p.RoundRect(24 + col * 21, 24 + row * 21, 17, 17, 4);
            p.Fill(hits[row][col] ? kAccent : SColour::Hex(0x6b7586));
        }
    const std::string path = folder + "/qx410tr-editor.png";
    if (!p.WritePng(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = MainBack(folder) && DialogBack(folder) && TextButton(folder) && HeaderButton(folder) && PlayButton(folder) &&
                    Pad(folder) && RoundButton(folder) && ComboButton(folder) && ZoomAndScrollButtons(folder) && Knob(folder) &&
                    SliderParts(folder) && NoteItem(folder) && PlayColumn(folder) && ArrangeItem(folder) &&
                    DragSymbol(folder) && Icon(folder);
    return ok ? 0 : 1;
}
