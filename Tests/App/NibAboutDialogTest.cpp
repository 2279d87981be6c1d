/*
 * Checks the about dialog. IconResourceName drops an extension and keeps a plain name. Preprocess
 * fills the static texts with IDs 2, 3 and 4 from a fixture nib and returns noErr, or returns -1
 * for a window that lacks those items.
 */
#include "GE/LibLinux/HIToolbox/Nib.h"
#include "GE/QXE_Editor/Executable/Linux/NibAboutDialog.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetBuilder.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

namespace {

TEST(NibAboutDialog, FillsNameVersionAndNoticeFromTheProgramsInformation) {
    EXPECT_EQ(CAbout::IconResourceName("App.ICNS"), "App");
    EXPECT_EQ(CAbout::IconResourceName("Plain"), "Plain");
    // The name checks above need no display; the rest is skipped without one.
    QX_NEED_TEST_DISPLAY();
    Platform::Ui::SetInterfaceFolder(QX_FIXTURES_DIR "/Widgets");
    // Set for the dialogs built below and cleared at the end, so later tests do not use the
    // fixture nib.
    CNib::sDefaultNibName = "Dialogs";
    {
        CAbout about(nullptr, "About", "1002");
        ASSERT_NE(about.GetWindowRef(), nullptr);
        EXPECT_EQ(about.Preprocess(), noErr);
        CStaticText name, version, notice;
        ASSERT_TRUE(name.Init(about.GetWindowRef(), ControlID{0, 2}));
        ASSERT_TRUE(version.Init(about.GetWindowRef(), ControlID{0, 3}));
        ASSERT_TRUE(notice.Init(about.GetWindowRef(), ControlID{0, 4}));
        EXPECT_EQ(name.GetTitle(), "QX-410TR Rhythm Editor");
        EXPECT_EQ(version.GetTitle().rfind("Version ", 0), 0u);
        EXPECT_EQ(notice.GetTitle().rfind("Copyright", 0), 0u);
    }
    // A window without the items cannot be filled.
    CAbout wrong(nullptr, "Settings", "1002");
    EXPECT_EQ(wrong.Preprocess(), -1);
    CNib::sDefaultNibName.clear();
}

}  // namespace
