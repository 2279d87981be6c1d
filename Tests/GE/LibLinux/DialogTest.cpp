/*
 * Tests interface-file loading and several standard controls on real windows. It covers binding
 * controls by id and kind, title truncation on Shift_JIS character boundaries, popup menu ranges,
 * image alpha drawing, password entries, font style records and the modal dialog run loop.
 * SNibScope points the interface folder at the fixtures and sets the default file name, and clears
 * the name on exit. The rendering tests draw a widget into an image and compare its pixels. The
 * dialog tests end the run loop from a timeout or from keys sent through xdotool.
 */
#include "GE/LibLinux/HIToolbox/Dialog.h"
#include "GE/LibLinux/HIToolbox/FontStyleRec.h"
#include "GE/LibLinux/HIToolbox/Nib.h"
#include "GE/LibLinux/HIToolbox/StandardControls.h"
#include "GE/LibLinux/HIToolbox/TextPort.h"
#include "Platform/Draw/Image.h"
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
        // CNib and CDialog built without a file name use this static, so it must be cleared again
        // for the tests that expect no default.
        CNib::sDefaultNibName = "Dialogs";
    }
    ~SNibScope() { CNib::sDefaultNibName.clear(); }
};

TEST(Controls, BindByIdAndKindFromAnInterfaceFile) {
    QX_NEED_DISPLAY();
    SNibScope scope;
    CNib nib;
    ASSERT_TRUE(nib.IsOpen());
    // Each CreateWindow builds a new window, which the caller must both destroy and release.
    WindowRef window = nib.CreateWindow("Settings");
    ASSERT_NE(window, nullptr);
    WindowRef second = nib.CreateWindow("Settings");
    EXPECT_NE(second, window);  // a new window each time
    UI::DestroyWindow(second);
    UI::WidgetRelease(second);
    // An unknown window name gives null rather than an empty window.
    EXPECT_EQ(nib.CreateWindow("Missing"), nullptr);

    CStaticText label;
    // Id 2 is a static text and id 3 an entry. Binding id 3 as a CStaticText fails, so the kind is
    // checked as well as the id.
    EXPECT_TRUE(label.Init(window, ControlID{FourCC("QXTR"), 2}));
    CStaticText notALabel;
    EXPECT_FALSE(notALabel.Init(window, ControlID{FourCC("QXTR"), 3}));
    CEditText entry;
    EXPECT_TRUE(entry.Init(window, ControlID{FourCC("QXTR"), 3}));
    CGRect frame;
    entry.GetFrameRect(frame);
    // The frame comes from the interface file.
    EXPECT_EQ(frame, CGRectMake(120, 10, 180, 24));

    // A title of 255 bytes of two-byte characters and one more comes back cut on a
    // character boundary.
    std::string sjis;
    // 128 two-byte characters make 256 bytes, one more than a Str255 holds.
    for (int i = 0; i < 128; ++i) sjis += "\x82\xA0";  // hiragana a
    Str255 title;
    StringToP(sjis, title);
    // 254 bytes, that is 127 whole characters, since keeping 255 would split the last one.
    EXPECT_EQ(title[0], 254);
    ASSERT_TRUE(label.SetTitle(title));
    Str255 back;
    label.GetTitle(back);
    // The label gives the cut title back unchanged.
    EXPECT_EQ(PToString(back), PToString(title));

    CPopupButton popup;
    ASSERT_TRUE(popup.Init(window, ControlID{FourCC("QXTR"), 4}));
    CMenu seven(130);
    for (int i = 1; i <= 7; ++i) seven.AppendItem("item " + std::to_string(i));
    // There was no previous menu, so null comes back, and the seven items set the range to 1..7.
    EXPECT_EQ(popup.SetMenuHandle(&seven), nullptr);
    EXPECT_EQ(popup.GetMinValue(), 1);
    EXPECT_EQ(popup.GetMaxValue(), 7);
    CMenu empty(131);
    // The previous menu is returned, and an empty menu sets the range to 0..0.
    EXPECT_EQ(popup.SetMenuHandle(&empty), &seven);
    EXPECT_EQ(popup.GetMinValue(), 0);
    EXPECT_EQ(popup.GetMaxValue(), 0);

    UI::DestroyWindow(window);
    UI::WidgetRelease(window);
}

TEST(Nib, OpensAFileOfAnotherBundle) {
    QX_NEED_DISPLAY();
    // The interface folder points nowhere, so the file can only come from the bundle.
    UI::SetInterfaceFolder(QX_SOURCE_DIR "/no-such-folder");
    const CFBundle bundle{QX_FIXTURES_DIR "/Widgets"};
    CNib nib(&bundle, "Dialogs");
    ASSERT_TRUE(nib.IsOpen());
    WindowRef window = nib.CreateWindow("Settings");
    EXPECT_NE(window, nullptr);
    UI::DestroyWindow(window);
    UI::WidgetRelease(window);

    // A failed Open also closes the file that was open before.
    EXPECT_FALSE(nib.Open(nullptr, "Dialogs"));
    EXPECT_FALSE(nib.IsOpen());
    const CFBundle empty{QX_SOURCE_DIR "/no-such-folder"};
    EXPECT_FALSE(CNib(&empty, "Dialogs").IsOpen());
    // The same bundle opens again in a fresh CNib.
    EXPECT_TRUE(CNib(&bundle, "Dialogs").IsOpen());
}

// Renders the view and returns its centre pixel with the alpha byte masked off. If rendering fails
// it returns a fixed value that is not near any expected colour.
std::uint32_t CentreRgb(HIViewRef view) {
    Draw::CImage image;
    if (!UI::RenderToImage(view, image)) return 0xDEAD;
    return image.PixelArgb(image.Width() / 2, image.Height() / 2) & 0xFFFFFF;
}

// Each of the three colour channels may differ by up to 3, which allows for rounding in blending.
// For example 0xFF8080 and 0xFE7F81 count as near.
bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        if (std::abs(x - y) > 3) return false;
    }
    return true;
}

TEST(ImageView, DrawsOpaqueAsItIsAndOtherwiseWithItsAlpha) {
    QX_NEED_DISPLAY();
    WidgetTest::SWindow window(100, 60);
    CImageView image;
    ASSERT_TRUE(image.Init(window.Content(), CGRectMake(10, 10, 32, 32), true, QX_FIXTURES_DIR "/Widgets/Red.png"));
    UI::ShowWindow(window.window);
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return UI::IsOnScreen(image.GetViewRef()); }));
    struct Case {
        bool opaque;
        float alpha;
        std::uint32_t expected;  // red over white
    };
    const Case cases[] = {
        {true, 1.0f, 0xFF0000}, {false, 1.0f, 0xFF0000}, {false, 0.5f, 0xFF8080},
        {false, 0.0f, 0xFFFFFF}, {true, 0.25f, 0xFF0000},  // an opaque view ignores its alpha
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(image.SetOpaque(c.opaque));
        ASSERT_TRUE(image.SetAlpha(c.alpha));
        // GetAlpha returns the value set, even on an opaque view that does not use it.
        EXPECT_EQ(image.GetAlpha(), c.alpha);
        const std::uint32_t got = CentreRgb(image.GetViewRef());
        EXPECT_TRUE(Near(got, c.expected)) << std::hex << got << " for opaque " << c.opaque << " alpha " << c.alpha;
    }
}

TEST(EditText, APasswordEntryHidesItsText) {
    QX_NEED_DISPLAY();
    WidgetTest::SWindow window(300, 150);
    // The first entry takes the focus, which the compared ones must not have.
    CEditText focused, secretA, secretB, plainA, plainB;
    // The Rects are top, left, bottom, right: five entries, each 24 high and 140 wide, 30 apart
    // down the window.
    ASSERT_TRUE(focused.Init(window.window, Rect{120, 0, 144, 140}, "focus", nullptr, false));
    ASSERT_TRUE(secretA.Init(window.window, Rect{0, 0, 24, 140}, "abcdef", nullptr, true));
    ASSERT_TRUE(secretB.Init(window.window, Rect{30, 0, 54, 140}, "zzzzzz", nullptr, true));
    ASSERT_TRUE(plainA.Init(window.window, Rect{60, 0, 84, 140}, "abcdef", nullptr, false));
    ASSERT_TRUE(plainB.Init(window.window, Rect{90, 0, 114, 140}, "zzzzzz", nullptr, false));
    UI::ShowWindow(window.window);
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return UI::IsOnScreen(plainB.GetViewRef()); }));
    // Focus goes to the first entry, so that no caret is drawn into the images compared below.
    UI::GrabFocus(focused.GetViewRef());
    UI::ProcessPending();
    EXPECT_TRUE(UI::IsEntryPassword(secretA.GetViewRef()));
    EXPECT_FALSE(UI::IsEntryPassword(plainA.GetViewRef()));
    // The program still reads what was typed.
    EXPECT_EQ(UI::GetText(secretA.GetViewRef()), "abcdef");

    Draw::CImage a, b, c, d;
    ASSERT_TRUE(UI::RenderToImage(secretA.GetViewRef(), a));
    ASSERT_TRUE(UI::RenderToImage(secretB.GetViewRef(), b));
    ASSERT_TRUE(UI::RenderToImage(plainA.GetViewRef(), c));
    ASSERT_TRUE(UI::RenderToImage(plainB.GetViewRef(), d));
    auto same = [](const Draw::CImage& x, const Draw::CImage& y) {
        if (x.Width() != y.Width() || x.Height() != y.Height()) return false;
        for (int j = 0; j < x.Height(); ++j)
            for (int i = 0; i < x.Width(); ++i)
                if (x.PixelArgb(i, j) != y.PixelArgb(i, j)) return false;
        return true;
    };
    // Two hidden texts of the same length must render pixel for pixel alike, so the drawing shows
    // nothing of the content.
    EXPECT_TRUE(same(a, b)) << "two hidden texts of one length look alike";
    EXPECT_FALSE(same(c, d)) << "shown texts differ";
    if (WidgetTest::HaveXdotool()) {
        // A predicate that never holds makes WaitFor wait out its whole timeout before the
        // screenshot.
        WidgetTest::WaitFor([] { return false; }, 1);
        WidgetTest::Screenshot("test", "password-entry");
    }
}

TEST(FontStyleRec, ReadsAndAppliesOnlyWhatItsFlagsSay) {
    QX_NEED_DISPLAY();
    StTextPort port;
    CurrentTextPort().size = 17;
    // With no flags nothing is read from the port, so size stays 0 and SetPort leaves the port's
    // 17 alone.
    const CFontStyleRec none(short(0));
    EXPECT_EQ(none.size, 0);
    EXPECT_TRUE(none.SetPort());
    EXPECT_EQ(CurrentTextPort().size, 17);

    // The size flag makes the constructor read 17 from the port, and SetPort then applies the
    // changed size and face.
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
    // GetTheme may fail, so the checks run only on success. The theme flag is then swapped for a
    // font flag, and the size is kept because its own flag was set.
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
    // Counts Postprocess calls, so the test can see that a run ends with exactly one.
    void Postprocess() override { ++postprocessed; }
    int postprocessed = 0;
};

TEST(Dialog, WithoutADefaultFileThereIsNoWindowToRun) {
    QX_NEED_DISPLAY();
    CNib::sDefaultNibName.clear();
    // With the default name cleared there is no file, so no window, and Run returns -1.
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
    // A timeout whose callback returns false fires once, here from inside the running loop.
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
    // Share takes its own reference, so the window can still be inspected after the dialog is
    // deleted.
    UI::CWidgetHandle window = UI::CWidgetHandle::Share(dialog->GetWindowRef());
    UI::AddTimeout(10, [&] {
        // The dialog is deleted while its own Run is in progress. Run must still return, and the
        // window must no longer be latently visible.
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
    QX_NEED_TOOLS("xdotool");
    SNibScope scope;
    struct SCase {
        const char* key;
        UInt32 result;
    };
    // Return must end the dialog with OK and Escape with Cancel.
    for (const SCase& c : {SCase{"Return", UInt32(kHICommandOK)}, SCase{"Escape", UInt32(kHICommandCancel)}}) {
        CDialog dialog(nullptr, "Settings");
        // xdotool waits for the visible window by its title, focuses it and sends the key. The
        // trailing & lets system return at once while the dialog's loop runs.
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
        // The deadline captures this iteration's dialog by reference, so it is removed before that
        // dialog goes out of scope.
        UI::RemoveSource(deadline);
        // The key closed the window it went to, so xdotool never released it: the next case's
        // dialog would get it again and again.
        QxTest::ReleaseInputLeftDown();
        EXPECT_EQ(dialog.GetResult(), c.result) << c.key;
    }
}

}  // namespace
