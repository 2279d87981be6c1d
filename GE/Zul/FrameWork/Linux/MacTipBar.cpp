/*
 * Shows the tip bar's lines in a pop-up window without a close box. A timer calls Update every
 * kUpdateMs, which hides, moves, resizes and shows the window from the bar's state and redraws
 * only when the texts changed. OnDraw paints the lines one under another.
 */
#include "GE/Zul/FrameWork/Linux/MacTipBar.h"

#include "Platform/Draw/ShiftJis.h"
#include "Platform/Draw/TextLayout.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxLineBytes = 255;

std::string LineText(const std::string& sjis)
{
    return Draw::ShiftJisToUtf8(std::string_view(sjis).substr(0, Draw::ShiftJisCut(sjis, kMaxLineBytes)));
}

Draw::STextStyle TipStyle()
{
    return {"DEFAULT", CMacTipBar::kFontSize};
}

}  // namespace

CMacTipBar::CMacTipBar(const CZulColor& foreground, const CZulColor& background)
    : mForeground(foreground), mBackground(background)
{
    Platform::Ui::SWindowOptions options;
    options.kind = Platform::Ui::EWindowKind::Popup;
    options.closeBox = false;
    options.width = 4;
    options.height = 4;
    mWindow = std::make_unique<Platform::Ui::CWindow>(static_cast<Platform::Ui::IWindowListener*>(this), options);
    // Returning true keeps the timer running until the destructor removes it.
    mTimer = Platform::Ui::AddTimeout(kUpdateMs, [this] {
        Update();
        return true;
    });
}

CMacTipBar::~CMacTipBar()
{
    // The timer goes first, because its callback uses the window.
    Platform::Ui::RemoveSource(mTimer);
    mWindow.reset();
}

int CMacTipBar::LineHeight() const
{
    // The height comes from an empty text, so every line is the same height.
    const Draw::STextMetrics metrics = Draw::MeasureText("", TipStyle());
    return metrics.ascent + metrics.descent;
}

GT::CPointT<long> CMacTipBar::ContentSize() const
{
    long widest = 0;
    for (const std::string& line : GetTexts())
        widest = std::max<long>(widest, Draw::MeasureText(LineText(line), TipStyle()).width);
    // With a line height of 14 and top and bottom margins of 3, two lines need 2 * 14 + 3 + 3 = 34
    // pixels.
    return {mMarginLeft + widest + mMarginRight,
            static_cast<long>(GetTexts().size()) * LineHeight() + mMarginTop + mMarginBottom};
}

void CMacTipBar::Update()
{
    if (!IsVisible()) {
        if (mWindow->IsVisible())
            mWindow->Hide();
        return;
    }
    const GT::CPointT<long> position = GetPosition();
    int x = 0, y = 0;
    // Moves only when the position differs or the origin cannot be read.
    if (!mWindow->Origin(x, y) || x != position.x || y != position.y)
        mWindow->Move(static_cast<int>(position.x), static_cast<int>(position.y));
    const bool changed = IsChanged();
    // Resized before being shown, to between 1 and 32767 pixels each way.
    if (changed) {
        const GT::CPointT<long> size = ContentSize();
        mWindow->Resize(static_cast<int>(std::clamp<long>(size.x, 1, 32767)),
                        static_cast<int>(std::clamp<long>(size.y, 1, 32767)));
    }
    if (!mWindow->IsVisible())
        mWindow->Show();
    if (changed) {
        mWindow->RedrawNow(nullptr);
        // The changed flag is cleared only after the redraw, so each change is drawn once.
        ClearChanged();
    }
}

void CMacTipBar::OnDraw(Draw::CCanvas& canvas)
{
    int width = 0, height = 0;
    mWindow->Size(width, height);
    canvas.FillRect({0, 0, width, height}, {mBackground.mRed, mBackground.mGreen, mBackground.mBlue});
    const int lineHeight = LineHeight();
    Draw::SRect line{static_cast<int>(mMarginLeft), static_cast<int>(mMarginTop),
                     std::max(width - static_cast<int>(mMarginLeft + mMarginRight), 0), lineHeight};
    Draw::STextPlacement placement;
    placement.horizontal = 0;
    placement.vertical = 1;
    for (const std::string& text : GetTexts()) {
        Draw::DrawTextLine(canvas, line, LineText(text), TipStyle(), placement,
                           {mForeground.mRed, mForeground.mGreen, mForeground.mBlue});
        line.y += lineHeight;
    }
}
