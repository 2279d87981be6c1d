// The sound server restarts under the running editor, on a server of the test's own that the
// program alone plays into: the editor says once that sound was lost, and pads and previews sound
// again without a restart of the editor.

#include "Tests/EndToEnd/EndToEndSupport.h"
#include "Tests/Library/SLAudio/AudioServer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace EndToEnd;

// The snare's pad in the drum-kit section.
constexpr SPoint kSnarePad{1020, 296};

class SoundServerRestartTest : public CEndToEndTest {
protected:
    // Whether what `play` sets off is heard on the server's monitor. Played again until it is:
    // the recorder, and after a restart the program's stream, may take a moment to be there.
    bool Heard(const std::string& monitor, const std::string& name, const std::function<void()>& play)
    {
        const fs::path raw = mProgram->Root() / (name + ".raw");
        AudioTest::CRecorder recorder(monitor, raw);
        if (!recorder.IsRunning() || !WaitUntil([&] { return AudioTest::LeftChannel(raw).size() > 4410; }, 30.0))
            return false;
        return WaitUntil(
            [&] {
                play();
                return WaitUntil([&] { return AudioTest::Peak(AudioTest::LeftChannel(raw)) > 1000; }, 3.0);
            },
            60.0);
    }
    static bool IsGone(const std::string& window)
    {
        return Shell("xdotool search --onlyvisible --name . | grep -x " + window).empty();
    }
};

TEST_F(SoundServerRestartTest, TheEditorSaysOnceThatSoundWasLostAndSoundsAgainWhenTheServerIsBack)
{
    AudioTest::COwnServer server("qx_editor_restart");
    if (!server.Start())
        QX_NEED_MISSING("no PulseAudio daemon of the test's own can be started: " << server.Log());
    const AudioTest::StServerAddress address(server.Address());
    const std::string monitor = server.SinkName() + ".monitor";

    const pid_t pid = StartOnCard({"PULSE_SERVER=" + server.Address()});
    ASSERT_GT(pid, 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "the main window, connected to the card; windows: " << WindowList();
    ParkPointer();

    // The pattern plays, and the server goes away while it does.
    EXPECT_TRUE(Heard(monitor, "before", [&] { ClickMain(main, kPatternPlay); })) << "the pattern is heard";
    server.Stop();

    const std::string alert = WaitForAlert();
    ASSERT_FALSE(alert.empty()) << "the editor says that sound was lost; windows: " << WindowList();
    mProgram->Keys(alert, "Return");
    ASSERT_TRUE(WaitUntil([&] { return IsGone(alert); }, 30.0)) << "the alert closes";
    // Once: no other message while the server stays away.
    EXPECT_TRUE(WaitForAlert(6.0).empty()) << "a second message while the server is away";
    EXPECT_TRUE(mProgram->IsRunning(pid));

    // The server is back: a pad and the pattern are heard, with no restart of the editor and no
    // further message.
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(Heard(monitor, "pad", [&] { ClickMain(main, kSnarePad); })) << "the snare's pad is heard";
    EXPECT_TRUE(Heard(monitor, "pattern", [&] {
        ClickMain(main, kPatternStop);
        ClickMain(main, kPatternPlay);
    })) << "the pattern is heard";
    ClickMain(main, kPatternStop);
    EXPECT_TRUE(WaitForAlert(2.0).empty()) << "a message after the server came back";

    // Nothing was edited: it quits without a question.
    mProgram->Keys(main, "ctrl+q");
    EXPECT_EQ(mProgram->Wait(pid), 0);
}

} // namespace
