// Root panels in real windows: where they open, what they show, the modal stack, closing from
// inside a handler, and the positions kept for the next opening.

#include "HostTestSupport.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "Platform/Ui/Alert.h"
#include "Platform/Ui/Loop.h"

#include <filesystem>

namespace {

// Builds the path of a file in the fixtures' Script/Host folder.
std::string Fixture(const std::string& name)
{
    return std::string(QX_FIXTURES_DIR) + "/Script/Host/" + name;
}

// The number of pixels of the screen rectangle that differ from the image file.
long ScreenDifference(const GT::CPointT<long>& at, const std::string& image)
{
    // The process id in the name keeps runs in parallel from sharing a capture file.
    const std::string shot = (std::filesystem::temp_directory_path() / ("qx-shot-" + std::to_string(::getpid()) + ".png")).string();
    std::ostringstream size;
    // identify prints the image's size as WxH. It becomes the crop geometry, so the capture covers
    // exactly the reference image's area.
    size << "identify -format '%wx%h' '" << image << "'";
    std::string dimensions;
    if (FILE* pipe = popen(size.str().c_str(), "r")) {
        char buffer[64] = {};
        if (fgets(buffer, sizeof buffer, pipe) != nullptr)
            dimensions = buffer;
        pclose(pipe);
    }
    std::ostringstream command;
    // The root window is cut at WxH+x+y. +repage drops the kept offset so the capture compares as
    // an image starting at (0, 0).
    command << "import -window root -crop " << dimensions << "+" << at.x << "+" << at.y << " +repage png:" << shot;
    if (RunBeside(command.str()) != 0)
        return -1;
    // compare -metric AE writes the count of differing pixels to stderr, hence 2>&1. null:
    // discards the difference image.
    const std::string compare = "compare -metric AE '" + image + "' " + shot + " null: 2>&1";
    std::string answer;
    if (FILE* pipe = popen(compare.c_str(), "r")) {
        char buffer[128] = {};
        if (fgets(buffer, sizeof buffer, pipe) != nullptr)
            answer = buffer;
        pclose(pipe);
    }
    std::filesystem::remove(shot);
    // A failed capture or empty output gives -1. Otherwise atol reads the leading count, so "0"
    // gives 0.
    return answer.empty() ? -1 : std::atol(answer.c_str());
}

TEST(Windows, MainAndAModalPanelOpenAtTheirPositionsShowingTheirBitmaps)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    ASSERT_TRUE(f.OpenShown("dialog"));
    // Screen maps a panel point to screen coordinates: the panels' (0, 0) sit at (100, 80) and
    // (420, 300).
    EXPECT_EQ(f.Screen("main", 0, 0), (GT::CPointT<long>{100, 80}));
    EXPECT_EQ(f.Screen("dialog", 0, 0), (GT::CPointT<long>{420, 300}));
    // The dialog opens modal and becomes the top of the modal stack.
    EXPECT_EQ(CBaseZulWindow::CurrentModalWindow(), f.Root("dialog")->GetWindow());
    EXPECT_NE(CMainZulWindow::sInstance, nullptr);
    // The main window has an empty title, while the dialog's title is its panel name.
    EXPECT_EQ(CMainZulWindow::sInstance->PlatformWindow().Title(), "");
    EXPECT_EQ(f.Root("dialog")->GetWindow()->PlatformWindow().Title(), "dialog");

    // A full redraw of both panels before the screenshots, so the screen matches their bitmaps.
    f.Root("main")->RedrawView(nullptr);
    f.Root("dialog")->RedrawView(nullptr);
    EXPECT_EQ(ScreenDifference({100, 80}, Fixture("main.bmp")), 0);
    EXPECT_EQ(ScreenDifference({420, 300}, Fixture("dialog.bmp")), 0);
    // Shifting the capture by one pixel must give a difference, which shows the comparison does
    // depend on position.
    EXPECT_GT(ScreenDifference({421, 300}, Fixture("dialog.bmp")), 0);

    // The main window's title is set only when it changes.
    CMainZulWindow::UpdateDescriptor("\x83\x65\x83\x58\x83\x67");  // katakana "tesuto"
    // The title holds the descriptor converted into the platform window's text form, not the bytes
    // passed in.
    EXPECT_EQ(CMainZulWindow::sInstance->PlatformWindow().Title(), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
}

TEST(Windows, AClosedWindowReopensInPlaceAlsoThroughTheWindowPositionFile)
{
    QX_REQUIRE_DISPLAY();
    // A folder per process for the data folder, removed at the end; the second framework reads the
    // preference written there by the first.
    const auto folder = std::filesystem::temp_directory_path() / ("qx-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        CHostFramework f;
        ASSERT_TRUE(f.Build()) << f.mMonitor;
        f.mZul->mDataFolder = folder.string() + "/";
        ASSERT_TRUE(f.OpenShown("main"));
        // The window manager moves the window asynchronously, so the test waits for the screen
        // position.
        f.Root("main")->GetWindow()->PlatformWindow().Move(150, 120);
        ASSERT_TRUE(WaitFor([&] { return f.Screen("main", 0, 0) == GT::CPointT<long>{150, 120}; }));
        // Closing destroys the window but keeps its last screen position on the panel for the next
        // opening.
        EXPECT_TRUE(f.Root("main")->Close());
        EXPECT_EQ(f.Root("main")->GetWindow(), nullptr);
        EXPECT_EQ(f.Root("main")->GetWindowPosition(), (GT::CPointT<long>{150, 120}));
        ASSERT_TRUE(f.OpenShown("main"));
        EXPECT_EQ(f.Screen("main", 0, 0), (GT::CPointT<long>{150, 120}));
        // Open returns false for a panel that is already open and makes no second window.
        EXPECT_FALSE(f.Root("main")->Open());  // no second window
        f.Root("main")->Close();
        // The panel is closed first so that its position is the one written.
        f.mZul->WritePreference();
    }
    {
        CHostFramework f;
        ASSERT_TRUE(f.Build()) << f.mMonitor;
        f.mZul->mDataFolder = folder.string() + "/";
        // Preferences are read before the panel opens, so the saved position is the one it opens
        // at.
        f.mZul->ReadPreference();
        ASSERT_TRUE(f.OpenShown("main"));
        EXPECT_EQ(f.Screen("main", 0, 0), (GT::CPointT<long>{150, 120}));
    }
    std::filesystem::remove_all(folder);
}

TEST(Windows, MovingThePanelsRectangleResizesTheWindowInPlace)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    // The window takes the new size at once, and after events are flushed its origin is still
    // (100, 80).
    f.Root("main")->MoveRect({0, 0, 300, 220});
    EXPECT_EQ(f.Root("main")->GetRect(), (GT::CRectT<long>{0, 0, 300, 220}));
    int width = 0, height = 0;
    f.Root("main")->GetWindow()->PlatformWindow().Size(width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 220);
    Platform::Ui::ProcessPending();
    EXPECT_EQ(f.Screen("main", 0, 0), (GT::CPointT<long>{100, 80}));
    // A closed panel ignores redraws and converts every point to (0, 0).
    f.Root("main")->Close();
    f.Root("main")->Invalidate(nullptr);
    f.Root("main")->RedrawView(nullptr);
    EXPECT_EQ(f.Screen("main", 5, 5), (GT::CPointT<long>{0, 0}));
}

TEST(Windows, APanelPlacedOffTheOriginReopensWhereItWas)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("valued"));
    // Its content stands at its position offset by its rectangle.
    EXPECT_EQ(f.Root("valued")->GetWindow()->GetGlobalPosition(), (GT::CPointT<long>{710, 105}));
    // Two rounds check that reopening does not add the offset again: the kept position stays (700,
    // 100), not (710, 105).
    for (int i = 0; i < 2; ++i) {
        f.Root("valued")->Close();
        EXPECT_EQ(f.Root("valued")->GetWindowPosition(), (GT::CPointT<long>{700, 100}));
        ASSERT_TRUE(f.OpenShown("valued"));
        EXPECT_EQ(f.Root("valued")->GetWindow()->GetGlobalPosition(), (GT::CPointT<long>{710, 105}));
    }
}

TEST(Windows, ModalWindowsClosedOutOfOrderLeaveTheStackSound)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    ASSERT_TRUE(f.OpenShown("dialog"));
    ASSERT_TRUE(f.OpenShown("second"));
    EXPECT_EQ(CBaseZulWindow::CurrentModalWindow(), f.Root("second")->GetWindow());
    // The lower one first: the top stays current and the lower one is unlinked.
    f.Root("dialog")->Close();
    EXPECT_EQ(CBaseZulWindow::CurrentModalWindow(), f.Root("second")->GetWindow());
    f.Root("second")->Close();
    EXPECT_EQ(CBaseZulWindow::CurrentModalWindow(), nullptr);
    // The main window has the keyboard again.
    EXPECT_TRUE(WaitFor([&] { return f.Root("main")->GetWindow()->IsActive(); }));
    Platform::Ui::ProcessPending();
}

TEST(Windows, TheCloseBoxClosesAPanelOrWritesItsCloseValue)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    ASSERT_TRUE(f.OpenShown("valued"));
    ASSERT_TRUE(f.OpenShown("second"));
    // A modal window blocks the others' close boxes.
    Platform::Ui::RunGuarded([&] { f.Root("valued")->GetWindow()->OnCloseRequest(); });
    EXPECT_NE(f.Root("valued")->GetWindow(), nullptr);
    // Closing from inside the window's own handler: hidden at once, destroyed afterwards.
    Platform::Ui::RunGuarded([&] { f.Root("second")->GetWindow()->OnCloseRequest(); });
    EXPECT_EQ(f.Root("second")->GetWindow(), nullptr);
    EXPECT_FALSE(f.Root("second")->IsOpen());
    EXPECT_EQ(f.Root("second")->GetWindowPosition(), (GT::CPointT<long>{600, 100}));
    // A panel with value references writes its close value; its open condition closes it.
    Platform::Ui::RunGuarded([&] { f.Root("valued")->GetWindow()->OnCloseRequest(); });
    EXPECT_EQ(f.Root("valued")->GetWindow(), nullptr);
    CZulValue* open = nullptr;
    f.mZul->mBufferManager.NameToValue(CZulName("vs.common.open"), open);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetInteger(), 0);
    // Flushes the work left by closing from inside handlers before the framework is torn down.
    Platform::Ui::ProcessPending();
}

TEST(Windows, UnderAnAlertOnlyTheMainWindowHearsAWindowManagersClose)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    ASSERT_TRUE(f.OpenShown("dialog"));
    int requests = 0;
    // Counts only the main window's close requests; it is cleared again before the checks.
    CMainZulWindow::sCloseRequestHandler = [&requests] { ++requests; };
    // The modal panel's own alert is open when the window manager closes the panel and the main
    // window; the alert ends once both closes have been handled.
    bool stuck = false;
    // After 300 ms, inside the alert's nested loop, both windows get a close request from the
    // window manager. The idle added afterwards ends the alert once those have been dispatched.
    const Platform::Ui::SourceId close = Platform::Ui::AddTimeout(300, [&f] {
        f.Root("dialog")->GetWindow()->PlatformWindow().PostCloseRequest();
        f.Root("main")->GetWindow()->PlatformWindow().PostCloseRequest();
        Platform::Ui::AddIdle([] {
            Platform::Ui::EndNestedLoops();
            return false;
        });
        return false;
    });
    // If the alert never ends, the rescue ends the loop after 15 s and marks the run stuck, so the
    // test fails instead of hanging.
    const Platform::Ui::SourceId rescue = Platform::Ui::AddTimeout(15000, [&stuck] {
        stuck = true;
        Platform::Ui::EndNestedLoops();
        return false;
    });
    Platform::Ui::SAlert alert;
    alert.message = "the panel's question";
    Platform::Ui::RunAlert(alert);
    // Both sources are removed so that neither fires after the test.
    Platform::Ui::RemoveSource(close);
    Platform::Ui::RemoveSource(rescue);
    CMainZulWindow::sCloseRequestHandler = nullptr;
    EXPECT_FALSE(stuck);
    EXPECT_EQ(requests, 1) << "the main window's close goes to the program";
    // The dialog ignores the close request because its alert is open above it.
    EXPECT_NE(f.Root("dialog")->GetWindow(), nullptr) << "the panel stays behind its alert";
    Platform::Ui::ProcessPending();
}

}  // namespace
