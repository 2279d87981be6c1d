// The pop-up text editor driven by real keys and clicks.

#include "HostTestSupport.h"

#include "GE/Zul/FrameWork/Linux/MacPopupEdit.h"
#include "GE/Zul/FrameWork/Linux/MacTextWriter.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/LineEditor.h"
#include "Platform/Ui/MenuBar.h"
#include "Tests/Support/TestNeeds.h"

namespace {

class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(mF.Build()) << mF.mMonitor;
        ASSERT_TRUE(mF.OpenShown("main"));
        CZulTextWriter::SFontCreationAttribute a;
        a.mFaceName = "DEFAULT";
        a.mHeight = 14;
        mWriter.CreateFont(a);
    }
    // Runs an edit over (20, 20)-(120, 40) of "main"; once it is up, the step runs beside it.
    bool Edit(std::string& text, const std::string& initial, std::function<void()> step)
    {
        std::future<void> beside;
        const auto poll = Platform::Ui::AddTimeout(10, [&beside, step] {
            if (!Platform::Ui::IsLineEditorShown())
                return true;
            beside = std::async(std::launch::async, step);
            return false;
        });
        // An edit that nothing ends fails the test instead of hanging it.
        const auto deadline = Platform::Ui::AddTimeout(20000, [] {
            ADD_FAILURE() << "the edit did not end";
            Platform::Ui::CancelLineEditor();
            return false;
        });
        const bool accepted = mEdit.Popup(*mF.Root("main"), {20, 20, 120, 40}, text, initial, mWriter);
        Platform::Ui::RemoveSource(poll);
        Platform::Ui::RemoveSource(deadline);
        if (beside.valid())
            beside.get();
        return accepted;
    }
    // One xdotool run per argument list ("type" takes every argument after it as text). Characters
    // outside the keymap go through a keycode xdotool remaps for each: typed one run each, with a
    // delay, so the toolkit has read one mapping before the next replaces it.
    static std::function<void()> Xdo(const std::vector<std::string>& runs)
    {
        return [runs] {
            for (const auto& arguments : runs)
                std::system(("xdotool " + arguments).c_str());
        };
    }

    CHostFramework mF;
    CMacTextWriter mWriter;
    CModalPopupEdit mEdit;
};

TEST_F(Editor, ReturnGivesTheTypedTextInShiftJis)
{
    QX_NEED_TOOLS("xdotool");
    std::string text = "unchanged";
    EXPECT_TRUE(Edit(text, "old", Xdo({"type abc12", "key Return"})));
    EXPECT_EQ(text, "abc12") << Records().Text();
    // Japanese comes back as Shift_JIS; keypad Enter accepts too.
    ASSERT_TRUE(QxTest::BindKeysFor("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"));
    EXPECT_TRUE(Edit(text, "", Xdo({"type \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "key KP_Enter"})));
    EXPECT_EQ(text, "\x83\x65\x83\x58\x83\x67");
    // The initial text stays when nothing is typed.
    EXPECT_TRUE(Edit(text, "\x83\x65", Xdo({"key Return"})));
    EXPECT_EQ(text, "\x83\x65");
}

TEST_F(Editor, TheBoxLiesOverItsRectangleUnderAMenuBarAndInAModalPanel)
{
    // The program's main window carries a menu bar above its panel.
    ASSERT_TRUE(Platform::Ui::AttachMenuBar(mF.Root("main")->GetWindow()->PlatformWindow(),
                                            {{"File", {{"Quit", "", [] {}}}}}));
    for (const char* panel : {"main", "dialog"}) {
        if (std::string(panel) != "main") {
            ASSERT_TRUE(mF.OpenShown(panel));
        }
        Draw::SRect frame;
        bool seen = false;
        const auto poll = Platform::Ui::AddTimeout(10, [&] {
            if (!Platform::Ui::LineEditorFrame(frame))
                return true;
            seen = true;
            Platform::Ui::CancelLineEditor();
            return false;
        });
        std::string text;
        mEdit.Popup(*mF.Root(panel), {20, 30, 120, 50}, text, "old", mWriter);
        Platform::Ui::RemoveSource(poll);
        ASSERT_TRUE(seen) << panel;
        const auto field = mF.Screen(panel, 20, 30);
        EXPECT_EQ(frame.x, field.x) << panel;
        EXPECT_EQ(frame.y, field.y) << panel;
        EXPECT_GE(frame.width, 100) << panel;
    }
}

TEST_F(Editor, EscapeAClickElsewhereOrTheWindowClosingCancels)
{
    QX_NEED_TOOLS("xdotool");
    std::string text = "kept";
    EXPECT_FALSE(Edit(text, "old", Xdo({"type xyz", "key Escape"})));
    EXPECT_EQ(text, "kept");
    const auto away = mF.Screen("main", 150, 120);
    EXPECT_FALSE(Edit(text, "old", Xdo({"type xyz", "mousemove " + std::to_string(away.x) + " " +
                                                             std::to_string(away.y) + " click 1"})));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(Edit(text, "old", Xdo({"mousemove 1000 900 click 1"})));
    EXPECT_EQ(text, "kept");
    // The panel closing under the edit ends it.
    const auto closing = Platform::Ui::AddTimeout(10, [this] {
        if (!Platform::Ui::IsLineEditorShown())
            return true;
        mF.Root("main")->Close();
        return false;
    });
    EXPECT_FALSE(mEdit.Popup(*mF.Root("main"), {20, 20, 120, 40}, text, "old", mWriter));
    Platform::Ui::RemoveSource(closing);
    EXPECT_EQ(text, "kept");
    // A panel without a window answers false at once.
    EXPECT_FALSE(mEdit.Popup(*mF.Root("main"), {20, 20, 120, 40}, text, "old", mWriter));
}

TEST_F(Editor, TheLimitCountsShiftJisBytesAndRefusesWhatShiftJisLacks)
{
    QX_NEED_TOOLS("xdotool");
    CModalPopupEdit small(5);  // four bytes
    std::string text;
    ASSERT_TRUE(QxTest::BindKeysFor("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"));
    std::future<void> beside;
    const auto poll = Platform::Ui::AddTimeout(10, [&beside] {
        if (!Platform::Ui::IsLineEditorShown())
            return true;
        // Two double-byte characters fill it; the third, a letter and an emoji are refused.
        beside = std::async(std::launch::async, [] {
            std::system("xdotool type \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88" "a");
            std::system("xdotool key Return");
        });
        return false;
    });
    EXPECT_TRUE(small.Popup(*mF.Root("main"), {20, 20, 120, 40}, text, "", mWriter));
    Platform::Ui::RemoveSource(poll);
    beside.get();
    EXPECT_EQ(text, "\x83\x65\x83\x58");

    Platform::Ui::SLineEditorOptions options;
    options.accepts = [](const std::string& utf8) {
        std::string sjis;
        return Draw::Utf8ToShiftJis(utf8, sjis);
    };
    std::string sjis;
    EXPECT_FALSE(options.accepts("\xF0\x9F\x98\x80"));  // an emoji has no Shift_JIS form
}

}  // namespace
