/*
 * Checks the alert-based error output and the clipboard output. Dialog maps each button of each
 * dialog type, and Escape, to a result. A question asked while an alert is already open answers
 * Cancel at once, and a notice written then is shown after that alert closes. Shift_JIS input
 * arrives as the expected text in the alert and on the clipboard.
 */
#include "GE/Zul/FrameWork/Linux/MacTextOuts.h"
#include "Platform/Draw/TextLayout.h"
#include "Platform/Ui/Alert.h"
#include "Platform/Ui/Desktop.h"
#include "Tests/App/AppTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Clears the alert hook when the scope ends, even when an ASSERT returns early, so that no later
// alert runs a lambda bound to a finished test.
struct AlertHookScope {
    ~AlertHookScope() { Platform::Ui::SetAlertHook(nullptr); }
};

TEST(MacErrorOut, EveryButtonGivesItsValue)
{
    QX_REQUIRE_APP_DISPLAY();
    AlertHookScope scope;
    using T = CZulTextOut;
    using Answer = std::function<void(Platform::Ui::IAlertDriver&)>;
    const Answer press1 = [](auto& d) { d.Press(1); };
    const Answer press2 = [](auto& d) { d.Press(2); };
    const Answer press3 = [](auto& d) { d.Press(3); };
    const Answer escape = [](auto& d) { d.Escape(); };
    struct Case {
        const char* what;
        T::EDialogType type;
        Answer answer;
        int expected;
    };
    // In Yes/Cancel/No, Cancel is button 2 and No is button 3; Escape gives Cancel for both types
    // that allow it.
    const Case cases[] = {
        {"OK", T::DialogTypeOk, press1, CMacErrorOut::ResultOk},
        {"OK of OK/Cancel", T::DialogTypeOkCancel, press1, CMacErrorOut::ResultOk},
        {"Cancel of OK/Cancel", T::DialogTypeOkCancel, press2, CMacErrorOut::ResultCancel},
        {"Escape of OK/Cancel", T::DialogTypeOkCancel, escape, CMacErrorOut::ResultCancel},
        {"Yes of Yes/No", T::DialogTypeYesNo, press1, CMacErrorOut::ResultYes},
        {"No of Yes/No", T::DialogTypeYesNo, press2, CMacErrorOut::ResultNo},
        {"Yes of Yes/Cancel/No", T::DialogTypeYesNoCancel, press1, CMacErrorOut::ResultYes},
        {"Cancel of Yes/Cancel/No", T::DialogTypeYesNoCancel, press2, CMacErrorOut::ResultCancel},
        {"No of Yes/Cancel/No", T::DialogTypeYesNoCancel, press3, CMacErrorOut::ResultNo},
        {"Escape of Yes/Cancel/No", T::DialogTypeYesNoCancel, escape, CMacErrorOut::ResultCancel},
    };
    CMacErrorOut out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hook is replaced for each case; it captures c by reference, which holds only during
        // the Dialog call below.
        Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& d) { c.answer(d); });
        EXPECT_EQ(out.Dialog(c.type, "Question", T::DialogIconCaution), c.expected);
    }
}

TEST(MacErrorOut, WhileAnAlertIsOpenAQuestionAnswersCancelAndANoticeWaitsForItToClose)
{
    QX_REQUIRE_APP_DISPLAY();
    AlertHookScope scope;
    CMacErrorOut out;
    std::vector<std::string> shown;
    int nestedAnswer = -1;
    // The first alert's hook runs while that alert is open, so the nested Dialog and Write meet
    // the open-alert case.
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& d) {
        shown.push_back(d.Message());
        if (shown.size() == 1) {
            // Code run by the alert's loop (a timer, the post step) asks and tells.
            nestedAnswer = out.Dialog(CZulTextOut::DialogTypeYesNo, "Delete?", CZulTextOut::DialogIconStop);
            out.Write("Later notice");
        }
        d.Press(1);
    });
    out.Write("First line\nSecond line\n");
    // The nested question is answered Cancel without being shown, so it never counts as consent.
    EXPECT_EQ(nestedAnswer, CMacErrorOut::ResultCancel) << "never taken as consent";
    // Only two alerts appear: the first, and the postponed notice after it closes.
    EXPECT_EQ(shown, (std::vector<std::string>{"First line\nSecond line\n", "Later notice"}));
    // Once every alert has closed, the open flag is clear again.
    EXPECT_FALSE(CMacErrorOut::IsAlertOpened());
}

TEST(MacErrorOut, JapaneseTextShowsWithoutUnknownCharacters)
{
    QX_REQUIRE_APP_DISPLAY();
    AlertHookScope scope;
    std::string message;
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& d) {
        message = d.Message();
        d.Press(1);
    });
    CMacErrorOut out;
    // "保存しますか？" and a backslash, in Shift_JIS.
    out.Write("\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48 C:\\");
    EXPECT_EQ(message, "保存しますか？ C:\\");
    // Every character must have a glyph in the default 13-point style.
    EXPECT_EQ(Draw::CountUnknownGlyphs(message, Draw::STextStyle{"DEFAULT", 13}), 0);
}

TEST(MacClipboardOut, ATextWrittenIsWhatIsPasted)
{
    QX_REQUIRE_APP_DISPLAY();
    CMacClipboardOut out;
    // "音色" and a backslash, in Shift_JIS.
    out.Write("\x89\xB9\x90\x46 C:\\");
    // The pasted text is the converted UTF-8, with the backslash kept.
    EXPECT_EQ(Platform::Ui::GetClipboardText(), "音色 C:\\");
}

} // namespace
