#include "GE/LibLinux/HIToolbox/Dialog.h"
#include "GE/LibLinux/HIToolbox/FontStyleRec.h"
#include "GE/LibLinux/HIToolbox/Nib.h"
#include "GE/LibLinux/HIToolbox/StandardControls.h"
#include "GE/LibLinux/HIToolbox/TextPort.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetBuilder.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

namespace UI = Platform::Ui;

struct SNibScope {
    SNibScope() {
        UI::SetInterfaceFolder(QX_FIXTURES_DIR "/Widgets");
        CNib::sDefaultNibName = "Dialogs";
    }
    ~SNibScope() { CNib::sDefaultNibName.clear(); }
};

TEST(Controls, BindByIdAndKindFromAnInterfaceFile) {
    QX_NEED_DISPLAY();
    SNibScope scope;
    CNib nib;
    ASSERT_TRUE(nib.IsOpen());
    WindowRef window = nib.CreateWindow("Settings");
    ASSERT_NE(window, nullptr);
    WindowRef second = nib.CreateWindow("Settings");
    EXPECT_NE(second, window);  // a new window each time
    UI::DestroyWindow(second);
    UI::WidgetRelease(second);
    EXPECT_EQ(nib.CreateWindow("Missing"), nullptr);

    CStaticText label;
    EXPECT_TRUE(label.Init(window, ControlID{FourCC("QXTR"), 2}));
    CStaticText notALabel;
    EXPECT_FALSE(notALabel.Init(window, ControlID{FourCC("QXTR"), 3}));
    CEditText entry;
    EXPECT_TRUE(entry.Init(window, ControlID{FourCC("QXTR"), 3}));
    CGRect frame;
    entry.GetFrameRect(frame);
    EXPECT_EQ(frame, CGRectMake(120, 10, 180, 24));

    // A title of 255 bytes of two-byte characters and one more comes back cut on a
    // character boundary.
    std::string sjis;
    for (int i = 0; i < 128; ++i) sjis += "\x82\xA0";  // hiragana a
    Str255 title;
    StringToP(sjis, title);
    EXPECT_EQ(title[0], 254);
    ASSERT_TRUE(label.SetTitle(title));
    Str255 back;
    label.GetTitle(back);
    EXPECT_EQ(PToString(back), PToString(title));

    CPopupButton popup;
    ASSERT_TRUE(popup.Init(window, ControlID{FourCC("QXTR"), 4}));
    CMenu seven(130);
    for (int i = 1; i <= 7; ++i) seven.AppendItem("item " + std::to_string(i));
    EXPECT_EQ(popup.SetMenuHandle(&seven), nullptr);
    EXPECT_EQ(popup.GetMinValue(), 1);
    EXPECT_EQ(popup.GetMaxValue(), 7);
    CMenu empty(131);
    EXPECT_EQ(popup.SetMenuHandle(&empty), &seven);
    EXPECT_EQ(popup.GetMinValue(), 0);
    EXPECT_EQ(popup.GetMaxValue(), 0);

    UI::DestroyWindow(window);
    UI::WidgetRelease(window);
}

TEST(FontStyleRec, ReadsAndAppliesOnlyWhatItsFlagsSay) {
    QX_NEED_DISPLAY();
    StTextPort port;
    CurrentTextPort().size = 17;
    const CFontStyleRec none(short(0));
    EXPECT_EQ(none.size, 0);
    EXPECT_TRUE(none.SetPort());
    EXPECT_EQ(CurrentTextPort().size, 17);

    CFontStyleRec sized(short(kControlUseSizeMask | kControlUseFaceMask));
    EXPECT_EQ(sized.size, 17);
    sized.size = 9;
    sized.style = 1;
    ASSERT_TRUE(sized.SetPort());
    EXPECT_EQ(CurrentTextPort().size, 9);
    EXPECT_EQ(CurrentTextPort().face, 1);

    CFontStyleRec theme;
    theme.flags = kControlUseThemeFontIDMask | kControlUseSizeMask;
    theme.size = 23;
    if (theme.GetTheme(0)) {
        EXPECT_EQ(theme.size, 23);
        EXPECT_EQ(theme.flags & kControlUseThemeFontIDMask, 0);
        EXPECT_NE(theme.flags & kControlUseFontMask, 0);
        EXPECT_GE(theme.font, 0);
    }
}

class CRecordingDialog : public CDialog {
public:
    using CDialog::CDialog;
    void Postprocess() override { ++postprocessed; }
    int postprocessed = 0;
};

TEST(Dialog, WithoutADefaultFileThereIsNoWindowToRun) {
    QX_NEED_DISPLAY();
    CNib::sDefaultNibName.clear();
    CDialog dialog(nullptr, "Settings");
    EXPECT_EQ(dialog.GetWindowRef(), nullptr);
    EXPECT_EQ(dialog.Run(), -1);
    // OK while nothing runs is handled and changes nothing.
    EXPECT_TRUE(dialog.ObeyCommand(kHICommandOK, nullptr));
    EXPECT_EQ(dialog.GetResult(), 0u);
}

TEST(Dialog, QuitEndsTheRunWithItsResult) {
    QX_NEED_DISPLAY();
    SNibScope scope;
    CRecordingDialog dialog(nullptr, "Settings");
    ASSERT_NE(dialog.GetWindowRef(), nullptr);
    UI::AddTimeout(10, [&] {
        dialog.Quit(42);
        return false;
    });
    EXPECT_EQ(dialog.Run(), noErr);
    EXPECT_EQ(dialog.GetResult(), 42u);
    EXPECT_EQ(dialog.postprocessed, 1);
    EXPECT_FALSE(dialog.IsRunning());
}

TEST(Dialog, DeletingARunningDialogEndsItsLoopCleanly) {
    QX_NEED_DISPLAY();
    SNibScope scope;
    auto* dialog = new CDialog(nullptr, "Settings");
    UI::CWidgetHandle window = UI::CWidgetHandle::Share(dialog->GetWindowRef());
    UI::AddTimeout(10, [&] {
        delete dialog;
        dialog = nullptr;
        return false;
    });
    EXPECT_EQ(dialog->Run(), noErr);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_FALSE(UI::IsLatentlyVisible(window.Get()));
}

// Keys typed into the dialog's window by the X server, as a user would.
TEST(Dialog, ReturnAndEscapeEndItWithOkOrCancel) {
    QX_NEED_DISPLAY();
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
    SNibScope scope;
    struct SCase {
        const char* key;
        UInt32 result;
    };
    for (const SCase& c : {SCase{"Return", UInt32(kHICommandOK)}, SCase{"Escape", UInt32(kHICommandCancel)}}) {
        CDialog dialog(nullptr, "Settings");
        const std::string command = std::string("xdotool search --sync --onlyvisible --name 'Widget Dialog Test' "
                                                "windowfocus --sync key ") + c.key + " >/dev/null 2>&1 &";
        UI::AddTimeout(50, [&] {
            std::system(command.c_str());
            return false;
        });
        // A generous deadline, so that a failed key does not hang the test.
        const UI::SourceId deadline = UI::AddTimeout(30000, [&] {
            dialog.Quit(0);
            return false;
        });
        EXPECT_EQ(dialog.Run(), noErr);
        UI::RemoveSource(deadline);
        EXPECT_EQ(dialog.GetResult(), c.result) << c.key;
    }
}

}  // namespace
