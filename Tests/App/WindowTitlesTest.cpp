// What a window manager and a task switcher show of the panels and the import dialogs, in each
// language the program speaks: what the window is for, never a script id.

#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Linux/DomainA.h"
#include "GE/LibLinux/Utility/UPreference.h"
#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/FileChooser.h"
#include "Tests/App/AppTestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// For each case the language is set before WindowTitle is asked. The title comes back as Shift-JIS
// bytes and is converted to UTF-8 so it can be compared with the expected literal.
TEST(WindowTitles, EachModalPanelIsNamedForWhatItDoesInEachLanguage)
{
    struct Case {
        const char* language;
        const char* panel;
        const char* title;
    };
    const Case cases[] = {
        {"en", "readSong", "Read a song"},
        {"en", "writePattern", "Write the pattern into a slot"},
        {"en", "writeArrange", "Write the arrangement into a slot"},
        {"en", "writeDrumKit", "Write the drum kit into a slot"},
        {"en", "toneCopy", "Copy a tone from another kit"},
        {"ja", "readSong", "ソングの読み込み"},
        {"ja", "writePattern", "パターンをスロットに書き込む"},
        {"ja", "writeDrumKit", "ドラムキットをスロットに書き込む"},
        // A panel the resources do not name keeps its own name.
        {"en", "someOtherPanel", "someOtherPanel"},
    };
    for (const Case& c : cases) {
        StLanguage language(c.language);
        EXPECT_EQ(Draw::ShiftJisToUtf8(CMacRootPanel::WindowTitle(c.panel)), c.title) << c.language << " " << c.panel;
    }
}

TEST(WindowTitles, EachImportDialogIsNamedWithItsFilterAndOpensAtHomeTheFirstTime)
{
    QX_REQUIRE_APP_DISPLAY();
    // Stored preferences are cleared so that no folder is remembered and each dialog should open
    // at HOME.
    UPreference::CleanUp();
    CDomainA host;
    // The dialog functions called below need a domain host. This one is removed again at the end
    // of the test.
    SetDomainHost(&host);
    struct SSeen {
        std::string title, filter, checkBox, folder;
    };
    SSeen seen;
    // The hook records what the dialog would show and cancels it at once. That lets the test run
    // with no user, and it is why each open call returns false.
    Platform::Ui::SetOpenDialogHook([&](Platform::Ui::IOpenDialogDriver& d) {
        seen = {d.Title(), d.FilterName(), d.CheckBoxText(), d.CurrentFolder()};
        d.Cancel();
    });
    struct Case {
        const char* language;
        bool smf;
        SSeen expected;
    };
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // The Japanese cases leave checkBox empty, which skips that comparison, because the box's
    // language follows the message table rather than StLanguage.
    const Case cases[] = {
        {"en", true, {"Import a MIDI file", "MIDI files", "Show all files", home}},
        {"en", false, {"Load a tone", "WAV and AIFF files", "Show all files", home}},
        {"ja", true, {"MIDI ファイルの読み込み", "MIDI ファイル", "", home}},
        {"ja", false, {"トーンの読み込み", "WAV / AIFF ファイル", "", home}},
    };
    for (const Case& c : cases) {
        StLanguage language(c.language);
        std::string path;
        // smf picks the MIDI import dialog, otherwise the WAV and AIFF one.
        EXPECT_FALSE(c.smf ? OpenFileDialogSMF(false, path) : OpenFileDialogWAV(false, path));
        EXPECT_EQ(seen.title, c.expected.title) << c.language;
        EXPECT_EQ(seen.filter, c.expected.filter) << c.language;
        // The box's language follows the message table's, which this test leaves alone.
        if (!c.expected.checkBox.empty()) {
            EXPECT_EQ(seen.checkBox, c.expected.checkBox);
        }
        EXPECT_EQ(seen.folder, c.expected.folder) << "no folder remembered yet";
    }
    // The hook captures the local seen by reference, so it must be removed before seen goes out of
    // scope.
    Platform::Ui::SetOpenDialogHook(nullptr);
    SetDomainHost(nullptr);
    // Preferences are cleared again so the next test starts from none, as this one did.
    UPreference::CleanUp();
}

} // namespace
