/*
 * Tests the open-file chooser's filename pattern rule, its check-box caption in both languages,
 * and its open and save dialogs. The dialog tests stand in for the user with a hook that receives
 * a driver. Through it the hook reads the folder, title, filter name and check-box text, probes
 * which paths pass the filter, ticks or clears the show-all box, and then chooses a path or
 * cancels. The fixture builds a fresh temporary folder with three files and a subfolder, and
 * TearDown clears the hook and deletes the folder.
 */
#include "GE/LibLinux/PP_Supports/CustomFileDesignator.h"
#include "GE/LibLinux/PP_Supports/CustomFilterChooser.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/FileChooser.h"
#include "Tests/GE/LibLinux/UtilityTestSupport.h"

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(CustomFilterChooser, ExtensionPatternRule)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // A pattern ".mid" matches names whose text after the last dot starts with "mid". An empty
    // pattern needs only a dot, so "nodot" passes neither kind of pattern here.
    const Case cases[] = {
        {"song.mid", ".mid", true},
        {"song.MID", ".mid", true},   // the suffix test ignores case
        {"song.midi", ".mid", true},  // a prefix after the last "."
        {"song.MIDI", ".mid", false}, // after the ".", characters compare exactly
        {"take.aiff", ".aif", true},
        {"take.wav", ".aif", false},
        {"song", ".mid", false},
        {"a.mid", "*.mid", true},
        {"a.b.mid", "*.mid", true},
        {"a.b.wav", "*.mid", false},
        {"any.thing", "", true},
        {"nodot", "", false},
        {"x.mid", ".*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCustomFilterChooser::MatchesPattern(c.name, c.pattern), c.matches) << c.name << " by " << c.pattern;
}

TEST(CustomFilterChooser, TheCheckBoxTitleInEachLanguage)
{
    EXPECT_EQ(CCustomFilterChooser::CheckBoxTitle(false), "Show all files");
    // The Japanese caption comes back in Shift_JIS, so it is converted to UTF-8 before the
    // comparison.
    EXPECT_EQ(Draw::ShiftJisToUtf8(CCustomFilterChooser::CheckBoxTitle(true)), "すべてのファイルを表示");
}

class OpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps concurrent runs apart, and remove_all clears anything
        // left behind by an earlier run with the same id.
        mFolder = fs::temp_directory_path() / ("qx-open-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "sub");
        // One name matches ".mid", one is plain text, and "tune.MIDI" differs only in its
        // extension's case and length, which the rule rejects.
        for (const char* name : {"song.mid", "notes.txt", "tune.MIDI"})
            std::ofstream(mFolder / name) << "x";
    }
    void TearDown() override
    {
        // The hook is process-wide, so it is cleared here before the next test runs.
        Platform::Ui::SetOpenDialogHook(nullptr);
        fs::remove_all(mFolder);
    }
    fs::path mFolder;
};

TEST_F(OpenDialogTest, OpensInTheGivenFolderFiltersUntilTheBoxIsTickedAndReturnsTheChoice)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    std::string folderShown, title, filterName, checkBox;
    // Each flag starts at the opposite of its expected value, so a hook that never runs fails
    // every check below.
    bool midPasses = false, txtBefore = true, txtAfter = false, folderPasses = false, upperPasses = true;
    const std::string chosen = (mFolder / "song.mid").string();
    Platform::Ui::SetOpenDialogHook([&](Platform::Ui::IOpenDialogDriver& d) {
        folderShown = d.CurrentFolder();
        title = d.Title();
        filterName = d.FilterName();
        checkBox = d.CheckBoxText();
        midPasses = d.Passes(chosen);
        // Rejected because after the dot the characters compare exactly, as the case table shows
        // for "song.MIDI".
        upperPasses = d.Passes((mFolder / "tune.MIDI").string());
        // A folder passes the ".mid" filter although its name has no such extension.
        folderPasses = d.Passes((mFolder / "sub").string());
        txtBefore = d.Passes((mFolder / "notes.txt").string());
        // Ticking the box lets the text file pass. Clearing it again before Choose means the
        // chosen file must pass the filter on its own.
        d.SetCheckBox(true);
        txtAfter = d.Passes((mFolder / "notes.txt").string());
        d.SetCheckBox(false);
        d.Choose(chosen);
    });
    CCustomFilterChooser chooser(11001, 1);
    chooser.SetTexts("Import a MIDI file", "MIDI files");
    GT::FSSpec file;
    // The chosen path is written into file only when the call returns true.
    ASSERT_TRUE(chooser.AskOpenOneFile({0x4D696469}, {".mid"}, file, GT::FSSpec{mFolder.string()}, false));
    EXPECT_EQ(file.mPath, chosen);
    EXPECT_EQ(folderShown, mFolder.string());
    EXPECT_EQ(title, "Import a MIDI file");
    EXPECT_EQ(filterName, "MIDI files");
    EXPECT_EQ(checkBox, "Show all files");
    EXPECT_TRUE(midPasses);
    EXPECT_FALSE(upperPasses);
    EXPECT_TRUE(folderPasses);
    EXPECT_FALSE(txtBefore);
    EXPECT_TRUE(txtAfter);
}

TEST_F(OpenDialogTest, CancelChoosesNothingAndAFilteredFileIsRefusedEvenWhenNamed)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    CCustomFilterChooser chooser(11001, 1);
    GT::FSSpec file{"untouched"};
    // A cancelled dialog makes AskOpenOneFile return false.
    Platform::Ui::SetOpenDialogHook([](Platform::Ui::IOpenDialogDriver& d) { d.Cancel(); });
    EXPECT_FALSE(chooser.AskOpenOneFile({}, {".mid"}, file, false));
    // The hook names a file that the ".mid" filter rejects. The chooser refuses it, and file keeps
    // "untouched", so a failed ask writes nothing.
    Platform::Ui::SetOpenDialogHook([&](Platform::Ui::IOpenDialogDriver& d) { d.Choose((mFolder / "notes.txt").string()); });
    EXPECT_FALSE(chooser.AskOpenOneFile({}, {".mid"}, file, GT::FSSpec{mFolder.string()}, false));
    EXPECT_EQ(file.mPath, "untouched");
}

TEST_F(OpenDialogTest, WithoutAFolderOrWithOneThatIsGoneTheDialogOpensInTheHomeFolder)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    // HOME must be set, since both dialogs below are expected to open there.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    std::vector<std::string> shown;
    Platform::Ui::SetOpenDialogHook([&](Platform::Ui::IOpenDialogDriver& d) {
        shown.push_back(d.CurrentFolder());
        d.Cancel();
    });
    CCustomFilterChooser chooser(11001, 1);
    GT::FSSpec file;
    EXPECT_FALSE(chooser.AskOpenOneFile({}, {".mid"}, file, false));
    // A starting folder that does not exist is treated like no folder at all.
    EXPECT_FALSE(chooser.AskOpenOneFile({}, {".mid"}, file, GT::FSSpec{(mFolder / "gone").string()}, false));
    EXPECT_EQ(shown, (std::vector<std::string>{home, home}));
}

} // namespace

namespace {

TEST_F(OpenDialogTest, TheSaveDialogOpensInItsFolderAndTellsAReplacement)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    std::string folderShown;
    Platform::Ui::SetOpenDialogHook([&](Platform::Ui::IOpenDialogDriver& d) {
        folderShown = d.CurrentFolder();
        d.Choose((mFolder / "song.mid").string());
    });
    CCustomFileDesignator designator;
    GT::FSSpec file;
    bool replacing = false;
    // Choosing a file that already exists sets replacing to true, and the chosen path is returned
    // in file.
    ASSERT_TRUE(designator.AskSaveFile("song.mid", 0, file, replacing, GT::FSSpec{mFolder.string()}, 0));
    EXPECT_EQ(folderShown, mFolder.string());
    EXPECT_EQ(file.mPath, (mFolder / "song.mid").string());
    EXPECT_TRUE(replacing);
    Platform::Ui::SetOpenDialogHook([](Platform::Ui::IOpenDialogDriver& d) { d.Cancel(); });
    // Cancelling the save dialog returns false.
    EXPECT_FALSE(designator.AskSaveFile("new.mid", 0, file, replacing, GT::FSSpec{mFolder.string()}, 0));
}

} // namespace
