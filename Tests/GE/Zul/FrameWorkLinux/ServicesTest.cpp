// The cursor service, the busy cursor of the time base and the panel factory.

#include "HostTestSupport.h"

#include "GE/Zul/FrameWork/Linux/MacCursor.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

namespace {

// A cursor type that maps to a window shape sets that shape on the window holding the owner
// control; any other value passed to SetCursor still records the owner but leaves the window's
// shape as it was.
TEST(Services, CursorTypesShapeTheOwnersWindowAndOthersOnlyChangeTheOwner)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    // Initialize installs the platform cursor service behind CZulCursor::Cursor(), as the
    // dynamic_cast below checks. The static is cleared at the end so the next test does not find
    // this one's service.
    CCursor::Initialize();
    CZulCursor* cursor = CZulCursor::Cursor();
    ASSERT_NE(dynamic_cast<CCursor*>(cursor), nullptr);
    CZulControl* recorder = nullptr;
    ASSERT_TRUE(f.mViews->NameToControl(CZulName("main.recorder"), recorder));
    auto& window = f.Root("main")->GetWindow()->PlatformWindow();
    using ECursor = Platform::Ui::CWindow::ECursor;

    // Type 3 is asked for by a control inside "main", yet the shape lands on the root window that
    // holds it.
    cursor->SetCursor(static_cast<CZulCursor::EType>(3), *recorder);
    EXPECT_EQ(cursor->GetOwner(), recorder);
    EXPECT_EQ(window.Cursor(), ECursor::Grab);
    // Each of 16, -1 and 1000 moves the owner to the root panel, while the window keeps the Grab
    // shape set just before.
    for (int type : {16, -1, 1000}) {
        cursor->SetCursor(static_cast<CZulCursor::EType>(type), *f.Root("main"));
        EXPECT_EQ(cursor->GetOwner(), f.Root("main"));
        EXPECT_EQ(window.Cursor(), ECursor::Grab) << type;
    }
    cursor->SetCursor(CZulCursor::TypeArrow, *recorder);
    EXPECT_EQ(window.Cursor(), ECursor::Arrow);
    cursor->SetCursor(static_cast<CZulCursor::EType>(1), *recorder);
    // ResetCursor drops the owner and returns the window to Arrow, whatever type was last set.
    cursor->ResetCursor();
    EXPECT_EQ(cursor->GetOwner(), nullptr);
    EXPECT_EQ(window.Cursor(), ECursor::Arrow);
    CZulCursor::sCursor = nullptr;
}

// The busy cursor is on as soon as a wait scope is built, even with a delay argument of 5000. A
// nested scope keeps it on, and only the end of the outermost turns it off.
TEST(Services, TheWaitScopeShowsTheBusyCursorAtOnce)
{
    QX_REQUIRE_DISPLAY();
    // Installs the time base that GetCurrentTime and Sleep use. It is set back to nullptr at the
    // end.
    CZulTimeCounter::SetTimeBase(TimeBaseA());
    {
        CZulWaitCursor wait(5000);
        EXPECT_TRUE(Platform::Ui::IsBusyCursorOn());
        {
            CZulWaitCursor inner;
            EXPECT_TRUE(Platform::Ui::IsBusyCursorOn());
        }
        EXPECT_TRUE(Platform::Ui::IsBusyCursorOn());
    }
    EXPECT_FALSE(Platform::Ui::IsBusyCursorOn());
    // The clock is the framework's: units of 1024 microseconds.
    const auto before = CZulTimeCounter::GetCurrentTime();
    CZulTimeCounter::Sleep(50);
    // If Sleep counts milliseconds, 50 ms is 50000 / 1024 ≈ 48.8 clock units, so the test asks for
    // at least 48.
    EXPECT_GE(CZulTimeCounter::GetCurrentTime() - before, 48);
    CZulTimeCounter::SetTimeBase(nullptr);
}

TEST(Services, ThePanelFactoryMakesWindowedRootPanelsAndNodePanels)
{
    // The factory is one shared object: two calls return the same pointer.
    EXPECT_EQ(PanelFactoryA(), PanelFactoryA());
    EXPECT_NE(dynamic_cast<CMacRootPanel*>(PanelFactoryA()->CreateRootPanel().get()), nullptr);
    EXPECT_NE(PanelFactoryA()->CreateNodePanel(), nullptr);
}

}  // namespace
