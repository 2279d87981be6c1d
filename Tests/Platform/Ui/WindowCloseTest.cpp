// A window manager's close of a window while an alert of the program holds the toolkit's grab:
// the window's owner hears of it all the same, and can end the alert.

#include "Platform/Ui/Alert.h"
#include "Platform/Ui/DialogWindow.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform::Ui;

class CClosingListener : public IWindowListener {
public:
    void OnDraw(Draw::CCanvas&) override {}
    void OnCloseRequest() override
    {
        ++mCloses;
        EndNestedLoops();
    }
    int mCloses = 0;
};

TEST(WindowClose, AWindowManagersCloseUnderAnAlertReachesTheOwnerWhoCanEndTheAlert)
{
    if (!Initialize(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    CClosingListener listener;
    SWindowOptions options;
    options.title = "closing";
    CWindow window(&listener, options);
    window.Show();
    RunEventsFor(200);

    bool stuck = false;
    const SourceId close = AddTimeout(300, [&window] {
        window.PostCloseRequest();
        return false;
    });
    // Without the close the alert would wait for a user: end it after a while, and fail.
    const SourceId rescue = AddTimeout(15000, [&stuck] {
        stuck = true;
        EndNestedLoops();
        return false;
    });
    SAlert alert;
    alert.message = "waiting";
    const int hit = RunAlert(alert);
    RemoveSource(close);
    RemoveSource(rescue);
    EXPECT_FALSE(stuck) << "the close did not reach the window's owner";
    EXPECT_EQ(listener.mCloses, 1);
    EXPECT_EQ(hit, 2) << "an alert ended from outside answers as its cancel would";

    // With no grab the close arrives as before.
    window.PostCloseRequest();
    RunEventsFor(200);
    EXPECT_EQ(listener.mCloses, 2);
}

}  // namespace
