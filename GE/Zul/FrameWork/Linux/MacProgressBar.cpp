/*
 * Shows the framework's progress as a modal dialog loaded from a layout file. Start and End keep a
 * depth count, so only the outermost run opens and closes the dialog. SetStep, SetText and
 * IsCanceled each pump the dialog's loop for two ticks, so the window draws and the cancel button
 * is heard. The cancel message reaches the bar through CDialogHandler and sets mCanceled, which
 * IsCanceled reports. Each call checks for the dialog first, so a layout that fails to load leaves
 * the run going unseen.
 */
#include "GE/Zul/FrameWork/Linux/MacProgressBar.h"

#include "GE/LibLinux/Utility/UFileUtils.h"
#include "GE/LibLinux/Utility/UResourceStrings.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/DialogWindow.h"

#include <chrono>

namespace {

constexpr const char* kIndicator = "progress";
constexpr const char* kCaption = "caption";

} // namespace

CMacProgressBar::CDialogHandler::CDialogHandler(std::unique_ptr<Platform::Ui::CDialogWindow> dialog, CMacProgressBar& bar)
    : StCarbonDialogHandler(std::move(dialog)), mBar(bar)
{
}

void CMacProgressBar::CDialogHandler::ListenToMessage(long message)
{
    mBar.ListenToMessage(message, nullptr);
    // The bar hears the message before the base handler acts on it.
    StCarbonDialogHandler::ListenToMessage(message);
}

CMacProgressBar::CMacProgressBar() = default;

CMacProgressBar::~CMacProgressBar() = default;

void CMacProgressBar::Start(long steps, const std::string& text, bool cancellable)
{
    if (++mDepth != 1)
        return;
    OpenDialog(steps, text, cancellable);
    mStepCount = steps;
    // A stride that keeps redraws near mResolution: 1000 steps give 10, so the shown index step /
    // 10 changes 100 times. Under 100 steps, every step counts.
    mStepsPerUpdate = steps >= mResolution ? steps / mResolution : 1;
}

void CMacProgressBar::End()
{
    if (mDepth > 0)
        --mDepth;
    if (mDepth < 1 && mDialog) {
        mDialog.reset();
        // The cancel flag is cleared here only when the outermost run ends.
        mCanceled = false;
    }
    mShownIndex = 0;
    mStepsPerUpdate = 1;
}

void CMacProgressBar::OpenDialog(long steps, const std::string& text, bool cancellable)
{
    mCanceled = false;
    mText = text;
    mIndicatorMax = steps;
    mStep = 0;
    if (!mDialog) {
        const std::string folder = UFileUtils::ResourceFolder();
        auto window = Platform::Ui::CDialogWindow::Load(folder + (cancellable ? "/ProgressCancel.ui" : "/Progress.ui"));
        // Without its layout (or a display) the run goes on unseen rather than failing the
        // operation it reports on.
        if (!window)
            return;
        // Closing the window is the cancel button's answer, refused when there is none.
        window->SetCloseMessage(cancellable ? kCancelMessage : 0);
        mDialog = std::make_unique<CDialogHandler>(std::move(window), *this);
        mDialog->SetSleepTime(1);
    }
    mDialog->GetDialog()->SetText(kCaption, Draw::ShiftJisToUtf8(text.substr(0, Draw::ShiftJisCut(text, 255))));
    ShowStep(0);
    mDialog->GetDialog()->SetTitle(UResourceStrings::Get(200, 1));
    mDialog->GetDialog()->Show();
    DoDialog(2);
}

void CMacProgressBar::ShowStep(long step) const
{
    if (!mDialog)
        return;
    // Step 25 of 100 fills a quarter; a range of zero or less shows the indicator empty.
    const double fraction = mIndicatorMax > 0 ? static_cast<double>(step) / static_cast<double>(mIndicatorMax) : 0.0;
    mDialog->GetDialog()->SetFraction(kIndicator, fraction);
}

void CMacProgressBar::SetStep(long step)
{
    if (mDialog) {
        const long index = step / mStepsPerUpdate;
        const bool sameIndex = index == mShownIndex;
        mShownIndex = index;
        // Redraws when the stride index changes, and always at the last two steps, so the end of
        // the run is drawn.
        if (step == mStepCount || step == mStepCount - 1 || !sameIndex) {
            ShowStep(step);
            DoDialog(2);
        }
    }
    mStep = step;
}

void CMacProgressBar::SetText(const std::string& text)
{
    if (mDialog) {
        mDialog->GetDialog()->SetText(kCaption, Draw::ShiftJisToUtf8(text.substr(0, Draw::ShiftJisCut(text, 255))));
        DoDialog(2);
    }
    mText = text;
}

bool CMacProgressBar::IsCanceled() const
{
    DoDialog(2);
    return mCanceled;
}

void CMacProgressBar::SetStepCount(long count)
{
    if (mDialog) {
        mIndicatorMax = count;
        ShowStep(mStep);
    }
}

void CMacProgressBar::DoDialog(unsigned long ticks) const
{
    if (!mDialog)
        return;
    const auto start = std::chrono::steady_clock::now();
    // Ticks are sixtieths of a second, so 2 ticks are 33333 microseconds. The loop runs at least
    // once and stops early if the dialog is gone.
    const auto length = std::chrono::microseconds(static_cast<long long>(ticks) * 1000000 / 60);
    do {
        mDialog->DoDialog();
    } while (mDialog && std::chrono::steady_clock::now() - start < length);
    if (mDialog) {
        mDialog->GetDialog()->Redraw();
        ++mRedraws;
    }
}

void CMacProgressBar::ListenToMessage(long message, void*)
{
    if (message == kCancelMessage)
        mCanceled = true;
}
