/*
 * Checks that a file's folder is saved under a named preference section and loaded back only while
 * that folder exists, that the open dialog starts in the saved folder and the newly chosen folder
 * replaces it, and that the about box captions are built from their inputs. The fixture empties
 * preferences and builds a per-process temporary folder holding "songs, old" with a .mid and a
 * .txt file. TearDown undoes all of this, so each test starts with no section, no hook and no
 * folder.
 */
#include "GE/LibLinux/PP_Supports/CustomFilterChooser.h"
#include "GE/LibLinux/Utility/UPreference.h"
#include "GE/QXE_Editor/Executable/Linux/DefaultLocation.h"
#include "GE/QXE_Editor/Executable/Linux/EditorApp.h"
#include "Platform/Ui/FileChooser.h"
#include "Tests/App/AppTestSupport.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DefaultLocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UPreference::CleanUp();
        // The process id keeps concurrent test processes apart, and remove_all clears a folder
        // that an earlier run with the same id left behind.
        mFolder = fs::temp_directory_path() / ("qx-location-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        // The comma in the folder name is what the first test relies on to show that the stored
        // path is not split at commas.
        fs::create_directories(mFolder / "songs, old");
        std::ofstream(mFolder / "songs, old" / "song.mid") << "x";
        // notes.txt gives the dialog's filter a file that it should reject until the check box is
        // ticked.
        std::ofstream(mFolder / "songs, old" / "notes.txt") << "x";
    }
    void TearDown() override
    {
        // The hook is cleared first, so that a later dialog cannot call a lambda that refers to
        // this test's finished locals.
        Platform::Ui::SetOpenDialogHook(nullptr);
        UPreference::CleanUp();
        fs::remove_all(mFolder);
    }
    fs::path mFolder;
};

TEST_F(DefaultLocationTest, TheFolderOfTheChoiceIsRememberedWholeAndUsedOnlyWhileItExists)
{
    GT::FSSpec folder{"unchanged"};
    // With nothing saved, Load returns false and leaves the caller's spec as it was.
    EXPECT_FALSE(LoadDefaultLocation(folder, "Default Location SMF"));
    EXPECT_EQ(folder.mPath, "unchanged");

    const fs::path chosen = mFolder / "songs, old" / "song.mid";
    ASSERT_TRUE(SaveDefaultLocation(GT::FSSpec{chosen.string()}, "Default Location SMF"));
    // A second save of the same choice must still leave a single section, as the next line checks.
    ASSERT_TRUE(SaveDefaultLocation(GT::FSSpec{chosen.string()}, "Default Location SMF"));
    // Only the folder is stored, never the file name, as one CRLF-terminated section.
    EXPECT_EQ(UPreference::Data(), "[Default Location SMF]\r\nPath = " + (mFolder / "songs, old").string() + "\r\n\r\n");
    ASSERT_TRUE(LoadDefaultLocation(folder, "Default Location SMF"));
    EXPECT_EQ(folder.mPath, (mFolder / "songs, old").string()) << "a comma is no separator here";

    // A path with a 300-character component and a path containing a newline are both refused.
    EXPECT_FALSE(SaveDefaultLocation(GT::FSSpec{"/" + std::string(300, 'x') + "/a.mid"}, "Default Location WAV"));
    EXPECT_FALSE(SaveDefaultLocation(GT::FSSpec{"/tmp/a\nb/a.mid"}, "Default Location WAV"));

    fs::remove_all(mFolder / "songs, old");
    folder.mPath = "unchanged";
    // Once the folder is gone, Load fails and the caller's value stays "unchanged".
    EXPECT_FALSE(LoadDefaultLocation(folder, "Default Location SMF"));
    EXPECT_EQ(folder.mPath, "unchanged");
}

TEST_F(DefaultLocationTest, TheImportDialogOpensInTheRememberedFolderAndRemembersTheNewOne)
{
    QX_REQUIRE_APP_DISPLAY();
    const fs::path remembered = mFolder / "songs, old";
    ASSERT_TRUE(SaveDefaultLocation(GT::FSSpec{(remembered / "song.mid").string()}, "Default Location SMF"));
    fs::create_directories(mFolder / "new");
    std::ofstream(mFolder / "new" / "take.MID") << "x";

    std::string openedIn;
    bool notesBefore = true, notesTicked = false;
    // Runs inside AskOpenOneFile: it records where the dialog opened, checks that notes.txt is
    // filtered out before the check box and let through after it, then chooses the new file.
    Platform::Ui::SetOpenDialogHook([&](Platform::Ui::IOpenDialogDriver& d) {
        openedIn = d.CurrentFolder();
        notesBefore = d.Passes((remembered / "notes.txt").string());
        d.SetCheckBox(true);
        notesTicked = d.Passes((remembered / "notes.txt").string());
        d.Choose((mFolder / "new" / "take.MID").string());
    });
    GT::FSSpec start;
    ASSERT_TRUE(LoadDefaultLocation(start, "Default Location SMF"));
    CCustomFilterChooser chooser(11001, 1);
    GT::FSSpec file;
    ASSERT_TRUE(chooser.AskOpenOneFile({0x4D696469}, {".mid"}, file, start, false));
    ASSERT_TRUE(SaveDefaultLocation(file, "Default Location SMF"));

    EXPECT_EQ(openedIn, remembered.string());
    EXPECT_FALSE(notesBefore);
    EXPECT_TRUE(notesTicked);
    EXPECT_EQ(file.mPath, (mFolder / "new" / "take.MID").string());
    GT::FSSpec again;
    ASSERT_TRUE(LoadDefaultLocation(again, "Default Location SMF"));
    // After the save, the remembered folder is the new file's folder, not the one the dialog
    // opened in.
    EXPECT_EQ(again.mPath, (mFolder / "new").string());
}

TEST(AboutBox, VersionAndNoticeCaptions)
{
    // The short form gives the version alone; the long form, checked only on x86_64, adds the
    // build string and architecture in brackets.
    EXPECT_EQ(CEditorApp::VersionCaption("1002", false), "Version 1.0.0");
#if defined(__x86_64__)
    EXPECT_EQ(CEditorApp::VersionCaption("1002", true), "Version 1.0.0 (1002-x86_64)");
#endif
    EXPECT_EQ(CEditorApp::NoticeCaption("QX-410TR Rhythm Editor 1.0.0, Copyright VELT"), "Copyright VELT");
    EXPECT_EQ(CEditorApp::NoticeCaption("no notice here"), "");
}

} // namespace
