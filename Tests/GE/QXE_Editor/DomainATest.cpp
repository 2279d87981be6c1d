// The editor's platform services as the program installs them: the import dialogs go through
// the host's filtering chooser and remember their folders in the host's preferences.

#include "GE/LibLinux/Utility/UPreference.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Linux/DomainA.h"
#include "Platform/Ui/FileChooser.h"
#include "Platform/Ui/Loop.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DomainATest : public ::testing::Test {
protected:
    // Clearing the preferences before and after each test makes each section start out remembering
    // nothing.
    void SetUp() override
    {
        UPreference::CleanUp();
        // The process id in the folder's name keeps concurrent test processes from sharing files.
        mFolder = fs::temp_directory_path() / ("qx-domain-a-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "takes");
        for (const char* name : {"song.mid", "notes.txt"}) {
            // The files hold only a byte, because the dialog's filter looks at their names.
            std::ofstream(mFolder / name) << "x";
        }
        for (const char* name : {"kick.wav", "snare.aiff", "loop.MID"}) {
            std::ofstream(mFolder / "takes" / name) << "x";
        }
        // Installs mHost as the domain host; TearDown removes it and the dialog hook before mHost
        // is destroyed.
        SetDomainHost(&mHost);
    }
    void TearDown() override
    {
        SetDomainHost(nullptr);
        Platform::Ui::SetOpenDialogHook(nullptr);
        UPreference::CleanUp();
        fs::remove_all(mFolder);
    }
    std::string Remembered(const std::string& section)
    {
        std::string folder;
        // "(none)" stands for a section that has no saved folder.
        return mHost.LoadDefaultLocation(section, folder) ? folder : std::string("(none)");
    }

    CDomainA mHost;
    fs::path mFolder;
};

TEST_F(DomainATest, ImportDialogsFilterByKindAndRememberTheirOwnFolders)
{
    QX_NEED_TEST_DISPLAY();
    std::vector<std::string> openedIn;
    std::map<std::string, bool> passes;
    std::string choose;
    // The hook stands in for the dialog: it records the folder the dialog opened in, asks the
    // filter about each of the five files, and then chooses `choose` or cancels when it is empty.
    Platform::Ui::SetOpenDialogHook([&](Platform::Ui::IOpenDialogDriver& d) {
        openedIn.push_back(d.CurrentFolder());
        for (const fs::path& file : {mFolder / "song.mid", mFolder / "notes.txt", mFolder / "takes" / "kick.wav",
                                     mFolder / "takes" / "snare.aiff", mFolder / "takes" / "loop.MID"}) {
            passes[file.filename().string()] = d.Passes(file.string());
        }
        choose.empty() ? d.Cancel() : d.Choose(choose);
    });

    std::string path;
    choose = (mFolder / "song.mid").string();
    ASSERT_TRUE(OpenFileDialogSMF(false, path));
    EXPECT_EQ(path, choose);
    // The SMF filter also passes loop.MID, so the extension matches regardless of letter case.
    const std::map<std::string, bool> smf = {{"song.mid", true},  {"notes.txt", false}, {"kick.wav", false},
                                             {"snare.aiff", false}, {"loop.MID", true}};
    EXPECT_EQ(passes, smf);
    EXPECT_EQ(Remembered("Default Location SMF"), mFolder.string());
    // Each kind has its own section, so an SMF choice saves nothing under the WAV section.
    EXPECT_EQ(Remembered("Default Location WAV"), "(none)");

    choose = (mFolder / "takes" / "snare.aiff").string();
    ASSERT_TRUE(OpenFileDialogWAV(false, path));
    EXPECT_EQ(path, choose);
    const std::map<std::string, bool> wav = {{"song.mid", false}, {"notes.txt", false}, {"kick.wav", true},
                                             {"snare.aiff", true}, {"loop.MID", false}};
    EXPECT_EQ(passes, wav);
    EXPECT_EQ(Remembered("Default Location WAV"), (mFolder / "takes").string());

    // Each kind opens where it was last used; a cancel leaves the path and the folder alone.
    choose.clear();
    path = "kept";
    EXPECT_FALSE(OpenFileDialogSMF(false, path));
    EXPECT_EQ(path, "kept");
    ASSERT_EQ(openedIn.size(), 3u);
    // The third opening, an SMF one, starts in mFolder, where the last SMF was chosen, not in
    // takes, where the WAV was chosen.
    EXPECT_EQ(openedIn[2], mFolder.string());
    EXPECT_EQ(Remembered("Default Location SMF"), mFolder.string());
}

TEST_F(DomainATest, WithoutAWindowOrAnAlertTheTitleDoesNothingAndNoAlertIsOnScreen)
{
    // With no window shown, setting the title changes nothing the test can see.
    UpdateMainPanelTitle("QX-410TR Rhythm Editor - /media/card/CORVAN/QX0/");
    EXPECT_FALSE(mHost.IsAlertOnScreen());
    {
        // The program's core brings its own host and takes it away again.
        CEditorCoreA core;
        EXPECT_EQ(core.GetCompanyName(), CDomain::GetCompanyName());
        EXPECT_EQ(core.GetProductName(), CDomain::GetProductName());
        EXPECT_NE(GetDomainHost(), nullptr);
        EXPECT_NE(GetDomainHost(), &mHost);
    }
    // When the core is destroyed it leaves no host at all; it does not put mHost back.
    EXPECT_EQ(GetDomainHost(), nullptr);
}

} // namespace
