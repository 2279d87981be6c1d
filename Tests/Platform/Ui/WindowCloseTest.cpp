// A window manager's close of a window while an alert of the program holds the toolkit's grab:
// the owner of a window that asks for it hears of it all the same, and can end the alert; any
// other window stays as it is.

#include "Platform/Ui/Alert.h"
#include "Platform/Ui/DialogWindow.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/Window.h"
#include "Tests/Support/TestDisplay.h"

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

TEST(WindowClose, AWindowManagersCloseUnderAnAlertReachesOnlyAWindowThatAsksForIt)
{
    QX_NEED_TEST_DISPLAY();
    struct Case {
        const char* what;
        bool closeUnderGrab;
    };
    // The main window's close ends the program and may end the alert; a panel behind its own
    // alert must stay.
    for (const Case& c : {Case{"a window that asks for it hears it", true}, Case{"any other does not", false}}) {
        SCOPED_TRACE(c.what);
        CClosingListener listener;
        SWindowOptions options;
        options.title = "closing";
        options.closeUnderGrab = c.closeUnderGrab;
        CWindow window(&listener, options);
        window.Show();
        RunEventsFor(200);

        bool stuck = false;
        const SourceId close = AddTimeout(300, [&window] {
            window.PostCloseRequest();
            // Runs once the close has been handled, as idles wait for pending events.
            AddIdle([] {
                EndNestedLoops();
                return false;
            });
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
        EXPECT_FALSE(stuck);
        EXPECT_EQ(listener.mCloses, c.closeUnderGrab ? 1 : 0);
        EXPECT_EQ(hit, 2) << "an alert ended from outside answers as its cancel would";

        // With no grab the close arrives as before.
        window.PostCloseRequest();
        RunEventsFor(200);
        EXPECT_EQ(listener.mCloses, c.closeUnderGrab ? 2 : 1);
    }
}

}  // namespace
