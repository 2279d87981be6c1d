// The in-place field in a window on the X server, typed into with xdotool.

#include "GE/LibLinux/HIToolbox/InplaceEditField.h"
#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetTheme.h"
#include "Tests/Support/TestNeeds.h"
#include "TestTable.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace UI = Platform::Ui;

// Drives an in-place edit field inside a real window on the X server, typing and clicking with
// xdotool, and records what the field's owner is told. SEditWindow builds the window with two
// widgets: a CClosingOwner view on top, and a CTestTable below it. It creates the field over the
// owner, counts beeps through the test hook and waits until the window is active. Start opens an
// edit and waits for focus. The owner's Invoke keeps each "iecl" notice's flag and the field's
// text at that moment, so the tests can check how many closes came, with which flag, and what text
// stood.
class CClosingOwner : public CView {
public:
    // Only "iecl" is taken. In these tests its data points to a bool that is false for Return and
    // true for Escape or a click outside. The text is read here, at the notice, so the test sees
    // it as it stood when the close was announced.
    bool Invoke(UInt32 action, CView*, void* data) override {
        if (action == FourCC("iecl")) {
            closes.push_back(*static_cast<bool*>(data));
            if (field) textAtClose = field->GetEditText();
            return true;
        }
        return false;
    }
    std::vector<bool> closes;
    CInplaceEditField* field = nullptr;
    std::string textAtClose;
};

struct SEditWindow {
    const std::string title;
    UI::WidgetRef window;
    CClosingOwner owner;
    // Covers y 110 to 200 below the owner, so a click at (100, 150) lands outside the field.
    std::unique_ptr<CTestTable> elsewhere;
    std::unique_ptr<CInplaceEditField> field;
    int beeps = 0;

    explicit SEditWindow(const std::string& name) : title(name), window(UI::CreateWindow(name, 320, 200)) {
        // The lambda runs once per process through the static's initializer; every later window
        // only checks the stored result.
        static bool registered = [] {
            CInplaceEditField probe;
            CEventList events;
            return probe.RegisterSubclass(&CInplaceEditField::Make, events);
        }();
        EXPECT_TRUE(registered);
        CTestTable::Register();
        owner.Init(UI::CreateView(), false);
        owner.AddToSuperView(UI::ContentOf(window));
        owner.SetFrameRect(CGRectMake(0, 0, 320, 100));
        elsewhere = std::make_unique<CTestTable>();
        EXPECT_TRUE(elsewhere->Init(UI::ContentOf(window), CGRectMake(0, 110, 320, 90), true, true, nullptr));
        field = std::make_unique<CInplaceEditField>();
        EXPECT_TRUE(field->Init(&owner));
        owner.field = field.get();
        // The hook captures this. The destructor clears it first, so no beep can reach a window
        // that is gone.
        UI::SetBeepForTesting([this] { ++beeps; });
        UI::ShowWindow(window);
        EXPECT_TRUE(WidgetTest::WaitFor([&] { return UI::IsVisible(owner.GetViewRef()); }));
        Run("windowfocus --sync %1");
        EXPECT_TRUE(WidgetTest::WaitFor([&] { return UI::WindowIsActive(window); }));
    }
    // The field is destroyed before the widgets and the window it sits in. ProcessPending then
    // runs the work those destructions queued.
    ~SEditWindow() {
        UI::SetBeepForTesting(nullptr);
        field.reset();
        elsewhere.reset();
        UI::DestroyWindow(window);
        UI::WidgetRelease(window);
        UI::ProcessPending();
    }
    // The trailing & runs xdotool in the background, so this returns before the actions happen and
    // callers poll with WaitFor. %1 in actions is the window found by title, and the title is
    // quoted in single quotes.
    void Run(const std::string& actions) {
        const std::string command = "xdotool search --sync --onlyvisible --name '" + title + "' " + actions +
                                    " >/dev/null 2>&1 &";
        std::system(command.c_str());
    }
    // maxLength counts bytes of the field's text. The edit starts empty in a 200 by 20 box at (20,
    // 20) of the owner.
    void Start(short maxLength) {
        ASSERT_TRUE(field->StartEdit(CGRectMake(20, 20, 200, 20), "", maxLength, false, 0, true));
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return field->HasFocus(); }));
    }
};

TEST(InplaceWindow, TakesAsciiAndJapaneseAndCommitsOnReturn) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool");
    SEditWindow w("Edit Commit Test");
    w.Start(6);
    // Two kana (four bytes) and two letters fill the six bytes; the last letter is refused.
    ASSERT_TRUE(QxTest::BindKeysFor("\xE3\x81\x82\xE3\x81\x84"));
    w.Run("type 'ab\xE3\x81\x82\xE3\x81\x84z'");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.beeps >= 1; }));
    EXPECT_EQ(w.field->GetEditText(), "ab\x82\xA0\x82\xA2");
    w.Run("key Return");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !w.owner.closes.empty(); }));
    EXPECT_EQ(w.owner.closes, std::vector<bool>{false});
    EXPECT_EQ(w.owner.textAtClose, "ab\x82\xA0\x82\xA2");
    // A condition that never holds turns this into a one-second wait, which gives a late second
    // notice time to arrive.
    WidgetTest::WaitFor([] { return false; }, 1);
    EXPECT_EQ(w.owner.closes.size(), 1u);  // hiding raised no second notice
}

TEST(InplaceWindow, EscapeOrAClickElsewhereCancelsOnce) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool");
    SEditWindow w("Edit Cancel Test");
    w.Start(255);
    w.Run("type x");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.field->GetEditText() == "x"; }));
    w.Run("key Escape");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !w.owner.closes.empty(); }));
    EXPECT_EQ(w.owner.closes, std::vector<bool>{true});

    w.Start(255);
    // The click lands in the CTestTable, outside the field.
    w.Run("mousemove --window %1 100 150 click 1");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.owner.closes.size() == 2; }));
    EXPECT_EQ(w.owner.closes, (std::vector<bool>{true, true}));
    WidgetTest::WaitFor([] { return false; }, 1);
    EXPECT_EQ(w.owner.closes.size(), 2u);
}

}  // namespace
