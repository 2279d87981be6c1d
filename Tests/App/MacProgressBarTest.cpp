/*
 * Drives the progress bar's runs. Start shows a dialog, SetStep redraws only at certain steps, and
 * End closes the dialog. Start and End pairs nest through a depth count, so only the outermost End
 * hides the dialog. Each run has its own cancel state, which is set by the cancel message or by
 * closing a cancellable run's window.
 */
#include "GE/Zul/FrameWork/Linux/MacProgressBar.h"
#include "Platform/Ui/DialogWindow.h"
#include "Tests/App/AppTestSupport.h"

namespace {

TEST(MacProgressBar, AThousandStepRunRedrawsOnlyAtEveryTenthStepAndTheLastTwo)
{
    QX_REQUIRE_APP_DISPLAY();
    CMacProgressBar bar;
    bar.Start(1000, "Working", false);
    ASSERT_TRUE(bar.IsShown());
    const long before = bar.RedrawCount();
    std::vector<long> redrawnAt;
    // Steps 0 to 1000 inclusive; a step counts as redrawn when RedrawCount changes during its
    // SetStep. The expected list is the 99 multiples of ten from 10 to 990, then 999 and 1000,
    // which is 101 redraws; step 0 draws nothing.
    for (long step = 0; step <= 1000; ++step) {
        const long count = bar.RedrawCount();
        bar.SetStep(step);
        if (bar.RedrawCount() != count)
            redrawnAt.push_back(step);
    }
    std::vector<long> expected;
    for (long step = 10; step <= 990; step += 10)
        expected.push_back(step);
    expected.push_back(999);
    expected.push_back(1000);
    EXPECT_EQ(redrawnAt, expected);
    EXPECT_EQ(bar.RedrawCount() - before, static_cast<long>(expected.size()));
    bar.End();
    EXPECT_FALSE(bar.IsShown());
}

TEST(MacProgressBar, RunsNestCancelIsPerRunAndAnEndTooManyDoesNothing)
{
    QX_REQUIRE_APP_DISPLAY();
    CMacProgressBar bar;
    // An End with no run open is ignored and the depth stays 0.
    bar.End();
    EXPECT_EQ(bar.GetDepth(), 0);
    bar.Start(0, "Empty", true); // a step count of 0 shows an empty bar
    bar.Start(50, "Inner", true);
    bar.End();
    EXPECT_TRUE(bar.IsShown()) << "the inner end keeps the dialog";
    EXPECT_FALSE(bar.IsCanceled());
    // The cancel message marks only the run in progress; the Start at 234 begins uncancelled.
    bar.ListenToMessage(CMacProgressBar::kCancelMessage, nullptr);
    EXPECT_TRUE(bar.IsCanceled());
    bar.End();
    EXPECT_FALSE(bar.IsShown());
    bar.Start(10, "Again", true);
    EXPECT_FALSE(bar.IsCanceled()) << "a new run starts not cancelled";
    bar.End();
}

TEST(MacProgressBar, ClosingTheDialogCancelsACancellableRunOnly)
{
    QX_REQUIRE_APP_DISPLAY();
    CMacProgressBar bar;
    bar.Start(10, "Fixed", false);
    ASSERT_NE(bar.GetDialogWindow(), nullptr);
    // Closing a run that was started non-cancellable neither cancels it nor hides its dialog.
    bar.GetDialogWindow()->RequestClose();
    EXPECT_FALSE(bar.IsCanceled());
    EXPECT_TRUE(bar.IsShown()) << "the window stays under its runner";
    bar.End();

    bar.Start(10, "Stoppable", true);
    bar.GetDialogWindow()->RequestClose();
    // The close reaches the bar through the event loop, so the cancel is awaited rather than read
    // at once.
    EXPECT_TRUE(LoopUntil([&bar] { return bar.IsCanceled(); }));
    EXPECT_TRUE(bar.IsShown());
    bar.End();
}

} // namespace
