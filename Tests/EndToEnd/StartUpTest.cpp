// The start as a musician meets it: a card whose current song cannot be read, and a desktop that
// lists more than one language.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace EndToEnd;
using ProgramRun::DifferingPixels;

class StartUpTest : public CEndToEndTest {
protected:
    // Answers the alert, then quits; nothing is edited, so nothing is asked.
    void AnswerAndQuit(const std::string& alert, pid_t pid)
    {
        mProgram->Keys(alert, "Return");
        EXPECT_TRUE(WaitUntil([&] { return Shell("xdotool search --onlyvisible --name . | grep -x " + alert).empty(); }));
        const std::string main = MainWindow();
        ASSERT_FALSE(main.empty());
        mProgram->Keys(main, "ctrl+q");
        EXPECT_EQ(mProgram->Wait(pid), 0);
    }
};

TEST_F(StartUpTest, ACurrentSongThatCannotBeReadIsSaidAndNoOtherSongOpens)
{
    // The card's current song is SONG0002.
    const fs::path outside = mProgram->Root() / "outside";
    struct Case {
        const char* what;
        std::function<void(const fs::path& song)> make;
    };
    const Case cases[] = {
        {"its song info cut short", [](const fs::path& song) { fs::resize_file(song / "SONGINF2.QX0", 60); }},
        {"its folder a link to a copy off the card", [&outside](const fs::path& song) {
             fs::create_directories(outside);
             fs::rename(song, outside / song.filename());
             fs::create_symlink(outside / song.filename(), song);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mOriginal);
        fs::remove_all(outside);
        std::string output;
        ASSERT_EQ(RunCommand(Python() + " " + Tool("General/Tools/make_device_folder.py") + " " + Quoted(mOriginal.string()),
                             &output),
                  0)
            << output;
        c.make(SongFolder(mOriginal, "SONG0002.QX0"));

        const pid_t pid = StartOnCard();
        ASSERT_GT(pid, 0);
        const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
        ASSERT_FALSE(main.empty()) << "connected all the same; windows: " << WindowList();
        ParkPointer();
        const std::string alert = WaitForAlert();
        ASSERT_FALSE(alert.empty()) << "the song that cannot be read is named";
        SettledShot(alert, "unreadable-current-song");
        AnswerAndQuit(alert, pid);
        // No song was loaded, so none was named for the next start.
        const std::string preferences = ProgramRun::ReadBytes(mProgram->DataFolder() / "Pref.$$$");
        EXPECT_NE(preferences.find("<songPath></songPath>"), std::string::npos) << preferences;
    }
}

TEST_F(StartUpTest, AListOfLanguagesGivesAlertsWhollyInTheFirst)
{
    // The alert that says no card is connected, under a list and under its first language alone.
    const auto alertShot = [this](const std::string& language, const std::string& name) {
        const pid_t pid = StartWithoutCard({"LANGUAGE=" + language});
        EXPECT_FALSE(mProgram->WaitForWindow("^QX-410TR Rhythm Editor$", 90.0).empty());
        ParkPointer();
        const std::string alert = WaitForAlert();
        EXPECT_FALSE(alert.empty()) << language;
        if (alert.empty())
            return fs::path();
        const fs::path shot = SettledShot(alert, name);
        AnswerAndQuit(alert, pid);
        return shot;
    };
    struct Case {
        const char* list;
        const char* first;
    };
    for (const Case& c : {Case{"en:ja", "en"}, Case{"ja:en", "ja"}}) {
        SCOPED_TRACE(c.list);
        const fs::path listed = alertShot(c.list, std::string("alert-") + c.list);
        const fs::path alone = alertShot(c.first, std::string("alert-") + c.first);
        // The message and the button, pixel for pixel.
        EXPECT_EQ(DifferingPixels(listed, alone, "0%", mProgram->Root() / "diff.png"), 0)
            << listed << " and " << alone;
    }
}

} // namespace
