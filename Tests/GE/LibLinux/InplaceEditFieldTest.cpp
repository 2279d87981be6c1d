/*
 * Tests the in-place text field, which turns typed UTF-8 into Shift_JIS bytes within a byte limit.
 * Each byte goes through its owner's key filter, and the owner hears when editing closes. Return,
 * Escape and auto-sizing are covered too. Each case builds a window, an owner view and a field
 * through the fixture, and the tests need a display.
 */
#include "GE/LibLinux/HIToolbox/InplaceEditField.h"
#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetTheme.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace UI = Platform::Ui;

// An owner that records what the field tells it and may refuse or replace bytes.
class COwner : public CView {
public:
    // Handles two actions. For 'iekf', the data is a key filter, which is recorded and may be
    // refused or have its character replaced. For 'iecl', the data is a bool, false after Return
    // and true after Escape. Every other action returns false.
    bool Invoke(UInt32 action, CView*, void* data) override {
        if (action == FourCC("iekf")) {
            auto* filter = static_cast<SInplaceKeyFilter*>(data);
            offered.push_back({filter->character, filter->kind});
            if (filter->kind == rejectKind) filter->reject = true;
            if (filter->character == replaceFrom) filter->character = replaceTo;
            return true;
        }
        if (action == FourCC("iecl")) {
            closes.push_back(*static_cast<bool*>(data));
            return true;
        }
        return false;
    }
    // Each offered byte is recorded with its kind; the tests show 0 for a single byte, 1 for a
    // lead byte and 2 for a trail byte.
    std::vector<std::pair<char, int>> offered;
    std::vector<bool> closes;
    int rejectKind = -1;
    char replaceFrom = 0, replaceTo = 0;
};

struct SFieldFixture {
    WidgetTest::SWindow window{300, 100};
    COwner owner;
    std::unique_ptr<CInplaceEditField> field;
    int beeps = 0;

    SFieldFixture() {
        // The subclass is registered once per process, through a static initialised by a lambda
        // that uses a probe instance.
        static bool registered = [] {
            CInplaceEditField probe;
            CEventList events;
            return probe.RegisterSubclass(&CInplaceEditField::Make, events);
        }();
        EXPECT_TRUE(registered);
        owner.Init(UI::CreateView(), false);
        owner.AddToSuperView(window.Content());
        owner.SetFrameRect(CGRectMake(0, 0, 300, 100));
        field = std::make_unique<CInplaceEditField>();
        EXPECT_TRUE(field->Init(&owner));
        // Refusals beep through this hook, and the destructor clears it so no hook is left
        // pointing at a destroyed fixture.
        UI::SetBeepForTesting([this] { ++beeps; });
    }
    ~SFieldFixture() { UI::SetBeepForTesting(nullptr); }

    // An offset past any text's length puts the caret at the end. Without this, the text StartEdit
    // selected would be replaced by what is typed next.
    void CaretAtEnd() { UI::SelectEntryRegion(field->GetEntry(), 10000, 10000); }
    void Type(const std::string& utf8) { UI::InsertEntryText(field->GetEntry(), utf8); }
    // Wraps a raw key-down in a Unicode text-input event, in the form the field receives keys, and
    // sends it straight to the field's target.
    OSStatus Key(char c) {
        CCarbonEvent raw(kEventClassKeyboard, kEventRawKeyDown);
        raw.SetValue(kParamCharCode, typeChar, c);
        raw.SetValue(kParamKeyCode, typeUInt32, UInt32(0));
        raw.SetValue(kParamModifiers, typeUInt32, UInt32(0));
        CCarbonEvent text(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        EventRef rawRef = raw.Get();
        text.SetValue(kParamKeyboardEvent, typeEventRef, rawRef);
        return text.SendTo(field->GetEventTarget(), 0);
    }
};

TEST(InplaceEditField, AFieldWithoutOwnerCannotStart) {
    QX_NEED_DISPLAY();
    CInplaceEditField field;
    EXPECT_FALSE(field.Init(static_cast<CView*>(nullptr)));
    EXPECT_FALSE(field.StartEdit(CGRectMake(0, 0, 50, 20), "x", 255, false, 0, true));
}

TEST(InplaceEditField, TypedBytesStayWithinTheLimit) {
    QX_NEED_DISPLAY();
    const std::string full(255, 'a');
    struct SCase {
        const char* name;
        short maxLength;
        std::string initial;
        bool selectAll;
        std::string typed;     // UTF-8
        std::string expected;  // Shift_JIS
        int beeps;
    };
    // For example, with a limit of 4 and "abc", a character needing two bytes finds one left, so
    // it is refused with one beep. With a limit of 5 and "ab", the first of two such characters
    // fits at 4 bytes and the second is refused.
    const SCase cases[] = {
        {"full, no selection", 255, full, false, "b", full, 1},
        {"full, all selected", 255, full, true, "b", "b", 0},
        {"one byte left for a two-byte character", 4, "abc", false, "\xE3\x81\x82", "abc", 1},
        {"mixed widths", 10, "", false, "a\xE3\x81\x82" "b", "a\x82\xA0" "b", 0},
        {"room for the first of two", 5, "ab", false, "\xE3\x81\x82\xE3\x81\x84", "ab\x82\xA0", 1},
        {"single bytes go on after a refusal", 3, "ab", false, "cd", "abc", 1},
    };
    for (const SCase& c : cases) {
        SFieldFixture f;
        // The fourth argument turns auto-sizing on and the sixth draws a frame, as the sizing test
        // below shows.
        ASSERT_TRUE(f.field->StartEdit(CGRectMake(10, 10, 200, 20), c.initial.c_str(), c.maxLength, false, 0, true));
        if (!c.selectAll) f.CaretAtEnd();
        f.Type(c.typed);
        EXPECT_EQ(f.field->GetEditText(), c.expected) << c.name;
        EXPECT_EQ(f.beeps, c.beeps) << c.name;
    }
}

TEST(InplaceEditField, TheOwnerSeesEveryByteAndMayRefuseOrReplaceIt) {
    QX_NEED_DISPLAY();
    SFieldFixture f;
    ASSERT_TRUE(f.field->StartEdit(CGRectMake(10, 10, 200, 20), "", 255, false, 0, true));
    f.owner.replaceFrom = 'x';
    f.owner.replaceTo = 'y';
    // x is replaced by y, and the two-byte character is offered byte by byte as a lead and then a
    // trail.
    f.Type("x\xE3\x81\x82");
    EXPECT_EQ(f.field->GetEditText(), "y\x82\xA0");
    const std::vector<std::pair<char, int>> offered = {{'x', 0}, {'\x82', 1}, {'\xA0', 2}};
    EXPECT_EQ(f.owner.offered, offered);
    // A refused trail byte keeps its whole character out.
    f.owner.rejectKind = 2;
    // When the trail byte is refused, the whole character is dropped with one beep, and z after it
    // is still taken.
    f.Type("\xE3\x81\x84z");
    EXPECT_EQ(f.field->GetEditText(), "y\x82\xA0z");
    EXPECT_EQ(f.beeps, 1);
}

TEST(InplaceEditField, ReturnConfirmsAndEscapeCancelsOnce) {
    QX_NEED_DISPLAY();
    SFieldFixture f;
    ASSERT_TRUE(f.field->StartEdit(CGRectMake(10, 10, 200, 20), "\x82\xA0", 255, false, 0, true));
    EXPECT_TRUE(UI::IsLatentlyVisible(f.field->GetViewRef()));
    // Return (13) confirms: the owner hears false once, the text stays and the field hides.
    EXPECT_EQ(f.Key(13), noErr);
    EXPECT_EQ(f.owner.closes, std::vector<bool>{false});
    EXPECT_EQ(f.field->GetEditText(), "\x82\xA0");
    EXPECT_FALSE(UI::IsLatentlyVisible(f.field->GetViewRef()));

    ASSERT_TRUE(f.field->StartEdit(CGRectMake(10, 10, 200, 20), "b", 255, false, 0, true));
    // Escape (27) cancels, and the owner hears true.
    EXPECT_EQ(f.Key(27), noErr);
    f.field->StopEdit(true);  // hides again, tells nothing
    EXPECT_EQ(f.owner.closes, (std::vector<bool>{false, true}));

    // An area outside the owner fails without a word and leaves the field hidden.
    EXPECT_FALSE(f.field->StartEdit(CGRectMake(400, 10, 50, 20), "c", 255, false, 0, false));
    EXPECT_FALSE(UI::IsLatentlyVisible(f.field->GetViewRef()));
    EXPECT_EQ(f.owner.closes.size(), 2u);
}

TEST(InplaceEditField, AnEmptyAutoSizedFieldIsJustWideEnoughForTheCaret) {
    QX_NEED_DISPLAY();
    for (const bool frame : {false, true}) {
        SFieldFixture f;
        ASSERT_TRUE(f.field->StartEdit(CGRectMake(100, 10, 80, 20), "", 255, true, 0, frame));
        CGRect r;
        f.field->GetFrameRect(r);
        // Empty, the field is 4 wide, or 8 with the frame, which adds 2 on each side. Typing then
        // makes it grow.
        EXPECT_EQ(r.size.width, frame ? 8 : 4);
        EXPECT_LE(r.size.height, frame ? 24 : 20);
        f.Type("abc");
        f.field->GetFrameRect(r);
        EXPECT_GT(r.size.width, frame ? 8 : 4);
    }
}

}  // namespace
