/*
 * Tests the alert helpers, the busy cursor and the bookkeeping of menu ids. Each alert is answered
 * by a hook installed with SetAlertHook. Through a driver the hook reads the message and button
 * texts and then presses a button, presses Escape or closes the window, and HookScope clears the
 * hook on exit. The tests check the number each answer returns, that Shift_JIS text is shown as it
 * stands, and that a string-list alert takes its message from Strings.txt in the resource folder.
 * They also check that cursor starts do not nest, and that FindSafeMenuID gives the lowest free id
 * in 1..255, or -1 when all are taken.
 */
#include "GE/LibLinux/Utility/UAnimateCursor.h"
#include "GE/LibLinux/Utility/UDialogUtils.h"
#include "GE/LibLinux/Utility/UFileUtils.h"
#include "GE/LibLinux/Utility/UMenuUtils.h"
#include "Platform/Ui/Alert.h"
#include "Tests/GE/LibLinux/UtilityTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Clears the process-wide alert hook even when an assertion leaves the test early.
struct HookScope {
    ~HookScope() { Platform::Ui::SetAlertHook(nullptr); }
};

TEST(DialogUtils, ButtonSetsAnswerTheirPositionsAndEscapeOrCloseTheCancelPosition)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    HookScope scope;
    using Answer = std::function<void(Platform::Ui::IAlertDriver&)>;
    struct Case {
        const char* what;
        UDialogUtils::EAlertBtn buttons;
        Answer answer;
        short expected;
    };
    // Buttons answer with their position counted from 1. Escape and closing the window give the
    // cancel position, which is 2 in a yes/no alert.
    const Case cases[] = {
        {"yes/no: Yes", UDialogUtils::AlertBtnYesNo, [](auto& d) { d.Press(1); }, 1},
        {"yes/no: No", UDialogUtils::AlertBtnYesNo, [](auto& d) { d.Press(2); }, 2},
        {"yes/no: Escape", UDialogUtils::AlertBtnYesNo, [](auto& d) { d.Escape(); }, 2},
        {"yes/no: window close", UDialogUtils::AlertBtnYesNo, [](auto& d) { d.Close(); }, 2},
        {"yes/cancel/no: No", UDialogUtils::AlertBtnYesCancelNo, [](auto& d) { d.Press(3); }, 3},
        {"ok: OK", UDialogUtils::AlertBtnOk, [](auto& d) { d.Press(1); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool openWhileShown = false;
        Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& driver) {
            // IsAlertOpened is true while the alert is shown and false again once Alert has
            // returned.
            openWhileShown = UDialogUtils::IsAlertOpened();
            c.answer(driver);
        });
        EXPECT_EQ(UDialogUtils::Alert("Question?", UDialogUtils::AlertIconCaution, c.buttons), c.expected);
        EXPECT_TRUE(openWhileShown);
        EXPECT_FALSE(UDialogUtils::IsAlertOpened());
    }
}

TEST(DialogUtils, TheTextIsShiftJisShownAsItStands)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    HookScope scope;
    std::string message;
    std::vector<std::string> buttons;
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& driver) {
        message = driver.Message();
        buttons = driver.ButtonTexts();
        driver.Press(1);
    });
    // "日本語 %s <b>" in Shift_JIS: no format, no markup.
    UDialogUtils::Alert("\x93\xFA\x96\x7B\x8C\xEA %s <b>", UDialogUtils::AlertIconStop, UDialogUtils::AlertBtnYesCancelNo);
    EXPECT_EQ(message, "日本語 %s <b>");
    // Buttons are listed in position order, so Cancel is position 2 and No is position 3.
    EXPECT_EQ(buttons, (std::vector<std::string>{"Yes", "Cancel", "No"}));
}

TEST(DialogUtils, AStringListItemIsTheMessage)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    HookScope scope;
    // The test program's own resource folder, made for the test when the build has none.
    namespace fs = std::filesystem;
    const fs::path folder = UFileUtils::ResourceFolder();
    ASSERT_FALSE(folder.empty());
    // Remembers whether the folder existed, so the cleanup removes only what the test made.
    const bool made = !fs::exists(folder);
    fs::create_directories(folder);
    const fs::path strings = folder / "Strings.txt";
    // Refuses to run rather than overwrite a Strings.txt file that is already there.
    ASSERT_FALSE(fs::exists(strings)) << "the test would overwrite " << strings;
    // Each line is list.index=text.
    std::ofstream(strings) << "300.1=First of the list\n300.2=Second of the list\n301.2=Another list\n";
    // The destructor runs even when an assertion below returns early.
    struct Cleanup {
        fs::path strings, folder;
        bool made;
        ~Cleanup()
        {
            fs::remove(strings);
            if (made)
                fs::remove(folder);
        }
    } cleanup{strings, folder, made};

    std::string message;
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& driver) {
        message = driver.Message();
        driver.Press(2);
    });
    struct Case {
        short list, index;
        const char* expected;
    };
    // Index 9 is missing from list 300, which gives an empty message, but the alert is still shown
    // and answered.
    const Case cases[] = {{300, 2, "Second of the list"}, {301, 2, "Another list"}, {300, 9, ""}};
    for (const Case& c : cases) {
        // Reset before each case, so a message left over from the previous case cannot pass.
        message = "unset";
        EXPECT_EQ(UDialogUtils::Alert(c.list, c.index, UDialogUtils::AlertIconNote, UDialogUtils::AlertBtnOkCancel), 2);
        EXPECT_EQ(message, c.expected);
    }
}

TEST(AnimateCursor, StartsDoNotNestAndNeverThrow)
{
    UAnimateCursor::Start();
    // The second Start does not nest, so the single Stop below hides the cursor, and the extra
    // Stop is harmless.
    UAnimateCursor::Start();
    EXPECT_TRUE(UAnimateCursor::IsShown());
    UAnimateCursor::Stop();
    EXPECT_FALSE(UAnimateCursor::IsShown());
    UAnimateCursor::Stop();
}

TEST(MenuUtils, TheFirstFreeIdOrNoneWhenAll255AreTaken)
{
    // With no id installed, the lowest id, 1, is free.
    EXPECT_EQ(UMenuUtils::FindSafeMenuID(), 1);
    for (short id = 1; id <= 255; ++id)
        UMenuUtils::InstallMenuID(id);
    // With all 255 ids taken there is none left to give, so -1.
    EXPECT_EQ(UMenuUtils::FindSafeMenuID(), -1);
    UMenuUtils::RemoveMenuID(7);
    // Freeing 7 makes it the lowest free id.
    EXPECT_EQ(UMenuUtils::FindSafeMenuID(), 7);
    // The ids are kept between calls, so all of them are removed again before the test ends.
    for (short id = 1; id <= 255; ++id)
        UMenuUtils::RemoveMenuID(id);
}

} // namespace
