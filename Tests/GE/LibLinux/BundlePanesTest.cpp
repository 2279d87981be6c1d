#include "GE/LibLinux/PP_Supports/BundleImageView.h"
#include "GE/LibLinux/PP_Supports/CheckBox.h"
#include "GE/LibLinux/PP_Supports/DialogResizer.h"
#include "GE/LibLinux/PP_Supports/StdPopupButton.h"
#include "GE/LibLinux/Utility/UFileUtils.h"
#include "Platform/Ui/DialogWindow.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The test program's own resource folder with the pictures the panes load, taken away again.
struct SResourceScope {
    fs::path folder = UFileUtils::ResourceFolder();
    bool made = false;
    std::vector<fs::path> files;
    SResourceScope() {
        made = !fs::exists(folder);
        fs::create_directories(folder);
        const fs::path source = fs::path(QX_SOURCE_DIR) / "GE/QXE_Editor/Executable/Linux/Resources";
        Copy(source / "App.png", "Logo.big.png");
        Copy(source / "Grow.png", "Grow.png");
    }
    void Copy(const fs::path& from, const std::string& name) {
        if (fs::exists(folder / name)) return;  // the build's own copy
        fs::copy_file(from, folder / name);
        files.push_back(folder / name);
    }
    ~SResourceScope() {
        for (const auto& f : files) fs::remove(f);
        if (made) fs::remove(folder);
    }
};

TEST(BundleImageView, ANameIsSplitAtItsLastDotIntoResourceAndType) {
    const std::string folder = UFileUtils::ResourceFolder();
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"a.b.png", folder + "/a.b.png"}, {"Logo", folder + "/Logo"}, {".png", ""}, {"", ""}, {"../x.png", ""}};
    for (const Case& c : cases) EXPECT_EQ(CBundleImageView::ResourcePath(c.name), c.expected) << c.name;
}

// Runs xdotool in the background, so that our loop keeps dispatching while it runs, and waits
// until it has finished: no button stays held for the tests that follow.
bool XdotoolAndWait(const std::string& actions) {
    return QxTest::RunBeside("xdotool " + actions + " >/dev/null 2>&1") == 0;
}

struct SCheckRecorder : CCheckBox {
    using CCheckBox::CCheckBox;
    std::vector<int> changes;
    void HandleCheckChanged(int value) override { changes.push_back(value); }
};

TEST(BundlePanes, ShownInADialogFromItsLayout) {
    QX_NEED_DISPLAY();
    SResourceScope resources;
    auto dialog = Platform::Ui::CDialogWindow::Load(QX_FIXTURES_DIR "/Widgets/BundlePanes.ui");
    ASSERT_TRUE(dialog);

    // The picture: its own bounds, shown scaled to the item; a failed load empties the item.
    CBundleImageView image(*dialog, "IMAG");
    GT::CRectT<long> bounds;
    EXPECT_FALSE(image.LoadBundleImageFile("Missing.png", false));
    image.GetImageRect(bounds);
    EXPECT_EQ(bounds, GT::CRectT<long>(0, 0, 0, 0));
    ASSERT_TRUE(image.LoadBundleImageFile("Logo.big.png", true));
    image.GetImageRect(bounds);
    EXPECT_GT(bounds.right, 0);
    EXPECT_GT(bounds.bottom, 0);

    // The pop-up: a menu of three, the second chosen and renamed.
    CStdPopupButton popup(*dialog, "POPU");
    EXPECT_EQ(popup.GetMenuItemText(1), "");
    popup.SetMenuItemText(1, "ignored without a menu");
    CMenu menu(140);
    menu.AppendItem("Straight");
    menu.AppendItem("Shuffle");
    menu.AppendItem("\x83\x56\x83\x83\x83\x74\x83\x8B");  // "シャフル" in Shift_JIS
    popup.SetMacMenuH(&menu);
    EXPECT_EQ(popup.GetMinValue(), 1);
    EXPECT_EQ(popup.GetMaxValue(), 3);
    popup.SetCurrentMenuItem(2);
    EXPECT_EQ(popup.GetCurrentMenuItem(), 2);
    popup.SetMenuItemText(2, "Swing 16th");
    EXPECT_EQ(popup.GetMenuItemText(2), "Swing 16th");
    EXPECT_EQ(popup.GetCurrentMenuItem(), 2);
    EXPECT_EQ(popup.GetMenuItemText(3), "\x83\x56\x83\x83\x83\x74\x83\x8B");

    // The check box and the grow box.
    SCheckRecorder check(*dialog, "CHEK");
    check.SetValue(1);
    EXPECT_TRUE(check.changes.empty()) << "a value set by the program is no click";
    CDialogResizer grow(*dialog, "GROW");
    EXPECT_TRUE(grow.HasIcon());

    dialog->Show();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return dialog->GetItemScreenFrame("CHEK", x, y, w, h); }));
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return grow.IsIconShown(); })) << "the active dialog shows its grow box";
    dialog->Redraw();
    if (WidgetTest::HaveXdotool()) WidgetTest::Screenshot("Bundle Panes Test", "bundle-panes");

    // The clicks, as the X server delivers them.
    if (QxTest::HaveToolForChecks("xdotool")) {
        // A click on the box turns it off and tells the owner once.
        ASSERT_TRUE(XdotoolAndWait("mousemove " + std::to_string(x + 8) + " " + std::to_string(y + h / 2) + " click 1"));
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return !check.changes.empty(); }));
        EXPECT_EQ(check.changes, std::vector<int>{0});
        EXPECT_EQ(check.GetValue(), 0);

        // Dragging the grow box makes the dialog larger.
        int width = 0, height = 0;
        dialog->GetSize(width, height);
        ASSERT_TRUE(dialog->GetItemScreenFrame("GROW", x, y, w, h));
        ASSERT_TRUE(XdotoolAndWait("mousemove " + std::to_string(x + 8) + " " + std::to_string(y + 8) +
                                   " mousedown 1 sleep 0.3 mousemove_relative 30 20 sleep 0.3 mousemove_relative 30 20"
                                   " sleep 0.3 mouseup 1"));
        EXPECT_TRUE(WidgetTest::WaitFor([&] {
            int nowWidth = 0, nowHeight = 0;
            dialog->GetSize(nowWidth, nowHeight);
            return nowWidth > width + 20 && nowHeight > height + 10;
        }));
    }

    // Disabled, the grow box shows nothing.
    dialog->SetItemEnabled("GROW", false);
    dialog->Redraw();
    EXPECT_TRUE(WidgetTest::WaitFor([&] { return !grow.IsIconShown(); }));
}

}  // namespace
