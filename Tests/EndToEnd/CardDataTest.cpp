// The musician's data on a rich card (every note of every kit with a tone, song and preset tones,
// arrangements ending on song patterns of several lengths), through the program's own windows:
// the timeline draws each arrangement's last step as long as its pattern, a kit written back
// unedited leaves the card as it was and sounds all its notes, what is kept over a pulled
// card counts as unwritten and goes into the next song only where the user writes it, and a card
// swapped for another while the program was held is taken as the first one taken out. Files are
// judged by cmp, diff and the project's checker, sound by parec on the null sink's monitor.

#include "Tests/EndToEnd/EndToEndSupport.h"
#include "Tests/EndToEnd/SyscallHold.h"
#include "Tests/Library/SLAudio/AudioServer.h"
#include "Tests/Support/KernelMountIds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using namespace EndToEnd;

// The timeline at its first zoom: where the cell of measure 1 begins, the width of a measure's
// cell, and a line through the steps' boxes, in the main panel.
constexpr int kTimelineMeasureLeft = 97;
constexpr int kTimelineCellWidth = 24;
constexpr int kTimelineStepsLine = 555;

class CardDataTest : public CEndToEndTest {
protected:
    void SetUp() override
    {
        CEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(MakeRichOriginal());
    }
    // The last measure whose cell holds a step's box on the timeline, 0 for none; the rich
    // card's first arrangements end well within the twelve measures looked at.
    int LastMeasureDrawn(const std::string& main, const std::string& name)
    {
        const fs::path shot = ShotOfMain(main, name);
        int last = 0;
        for (int measure = 1; measure <= 12; ++measure) {
            const SPoint centre{kTimelineMeasureLeft + kTimelineCellWidth * (measure - 1) + kTimelineCellWidth / 2,
                                kTimelineStepsLine + ContentTop(main)};
            // A step's box is beige; the empty list is near white.
            if (Pixel(shot, centre).g < 247)
                last = measure;
        }
        return last;
    }
    // The song's folder on the card as it is now, copied out of the program's namespace.
    fs::path SongOnCard(const std::string& copy, const std::string& song)
    {
        return SongFolder(CopyOfCard(copy), song);
    }
    // A write panel opened from its button, a row clicked (none: the row it offers) and OK; then
    // the same panel opened and cancelled, which the program answers only once it is done with
    // the write (a write that changes nothing leaves no trace to wait for).
    void WriteThroughThePanel(const std::string& main, SPoint button, const std::string& title, int row = -1)
    {
        std::string panel = OpenPanel(main, button, title);
        ASSERT_FALSE(panel.empty()) << title << ": the panel opens; windows: " << WindowList();
        if (row >= 0)
            ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + row * kPanelRowHeight});
        ClickPanel(panel, kPanelOk);
        ASSERT_TRUE(mProgram->WaitForWindowGone("^" + title + "$"));
        panel = OpenPanel(main, button, title);
        ASSERT_FALSE(panel.empty()) << title << ": the panel opens again; windows: " << WindowList();
        ClickPanel(panel, kPanelCancel);
        ASSERT_TRUE(mProgram->WaitForWindowGone("^" + title + "$"));
    }
    void WriteKitIntoFirstSlot(const std::string& main)
    {
        WriteThroughThePanel(main, kWriteDrumKit, "Write the drum kit into a slot", 0);
    }
    // The song of that row of the song list read, the question about unwritten edits, which
    // comes before the list, answered OK.
    void ReadSong(const std::string& main, int row)
    {
        const std::string panel = ClickUntilShown(main, kReadSong, [&] {
            // Whichever shows first: the list, or the question before it.
            std::string list;
            std::string question;
            WaitUntil([&] { return !(list = ProgramRun::FindWindow("^Read a song$")).empty() || !(question = WaitForAlert(0.0)).empty(); },
                      20.0);
            if (!question.empty()) {
                const auto [width, height] = Size(question);
                ClickPanel(question, {width / 4, height - 19});
                WaitForGone(question);
                list = mProgram->WaitForWindow("^Read a song$", 20.0);
            }
            return list;
        });
        ASSERT_FALSE(panel.empty()) << "the song list opens; windows: " << WindowList();
        ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + row * kPanelRowHeight});
        ClickPanel(panel, kPanelOk);
        ASSERT_TRUE(mProgram->WaitForWindowGone("^Read a song$"));
    }
    // The process held (SIGSTOP) or let go on (SIGCONT), once the kernel says it is so.
    bool Hold(bool hold)
    {
        ::kill(mPid, hold ? SIGSTOP : SIGCONT);
        return WaitUntil([&] {
            std::ifstream stat("/proc/" + std::to_string(mPid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t end = line.rfind(')');
            return end != std::string::npos && end + 2 < line.size() && (line[end + 2] == 'T') == hold;
        });
    }
    static bool Same(const fs::path& a, const fs::path& b)
    {
        std::string output;
        return RunCommand("cmp " + Quoted(a.string()) + " " + Quoted(b.string()), &output) == 0;
    }
    static std::string CheckSongFiles(const fs::path& song, const fs::path& original, const std::string& extra = "")
    {
        std::string output;
        const int status = RunCommand(Python() + " " + Tool("General/Tools/check_song_files.py") + " " +
                                          Quoted(song.string()) + " --original " + Quoted(original.string()) + " " + extra,
                                      &output);
        return status == 0 ? std::string() : output + "(status " + std::to_string(status) + ")";
    }
};

TEST_F(CardDataTest, TheTimelineDrawsAnArrangementsLastStepAsLongAsItsPattern)
{
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
    // "RICH ONE"'s first arrangement: steps of one and two measures, then song pattern 11 of four.
    int last = 0;
    EXPECT_TRUE(WaitUntil([&] { return (last = LastMeasureDrawn(main, "rich-one")) == 7; }, 30.0))
        << "the last step ends with measure " << last;

    // "RICH TWO" read over it: the same first steps, then its own song pattern 11, of two.
    const std::string panel = OpenPanel(main, kReadSong, "Read a song");
    ASSERT_FALSE(panel.empty()) << "the song list opens";
    ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + kPanelRowHeight});
    ClickPanel(panel, kPanelOk);
    ASSERT_TRUE(mProgram->WaitForWindowGone("^Read a song$"));
    EXPECT_TRUE(WaitUntil([&] { return (last = LastMeasureDrawn(main, "rich-two")) == 5; }, 30.0))
        << "the last step ends with measure " << last;

    // Nothing was edited: the quit asks nothing.
    mProgram->Keys(main, "ctrl+q");
    EXPECT_EQ(mProgram->Wait(mPid), 0);
}

TEST_F(CardDataTest, AKitWrittenBackUneditedLeavesTheCardAsItWasAndSoundsEveryNote)
{
    QX_REQUIRE_AUDIO_SERVER();
    const std::string monitor = DefaultMonitor();
    ASSERT_FALSE(monitor.empty()) << "the sound server names a default sink";
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
    const std::string songName = "SONG0001.QX0";
    const fs::path original = SongFolder(mOriginal, songName);

    // The first pattern plays note 40 alone, which the first kit sounds with a song tone of its own.
    {
        const fs::path raw = mProgram->Root() / "note40.raw";
        AudioTest::CRecorder recorder(monitor, raw);
        ASSERT_TRUE(recorder.IsRunning());
        ClickMain(main, kPatternPlay);
        EXPECT_TRUE(WaitUntil([&] { return AudioTest::PeakOfLast(AudioTest::LeftChannel(raw), 44100 * 10) > 1000; }, 30.0))
            << "note 40 sounds in the preview";
        ClickMain(main, kPatternStop);
    }

    // The working kit, the song's first, written back into its slot unedited: the note records
    // and every tone file stand as they were; only the kits' names become the device's.
    WriteKitIntoFirstSlot(main);
    const fs::path written = SongOnCard("after-unedited", songName);
    {
        const std::string kits = ReadBytes(written / "DRUMKIT.QX0");
        const std::string kitsBefore = ReadBytes(original / "DRUMKIT.QX0");
        ASSERT_EQ(kits.size(), 2732u);
        EXPECT_EQ(NotesDiffering(kits, kitsBefore), "") << "the note records as they were";
        EXPECT_EQ(kits.substr(0, kKitNames), kitsBefore.substr(0, kKitNames));
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(kits.substr(kKitNames + 16 * k, 12), "SONG KIT " + std::to_string(k + 1) + "  ") << k;
        std::string output;
        EXPECT_EQ(RunCommand("diff -r -x DRUMKIT.QX0 " + Quoted(original.string()) + " " + Quoted(written.string()), &output),
                  0)
            << "every tone file and the other files as they were: " << output;
        EXPECT_EQ(CheckSongFiles(written, original), "");
    }

    // A tone loaded onto note 35 survives two writes of the kit.
    const std::string box = ClickUntilShown(main, kKitKey, [&] { return WaitForEditBox(); });
    ASSERT_FALSE(box.empty()) << "the Key field's edit box; windows: " << WindowList();
    mProgram->Keys(box, "ctrl+a");
    mProgram->Type(box, "35");
    mProgram->Keys(box, "Return");
    ASSERT_TRUE(WaitForGone(box));
    const fs::path wav = mProgram->Root() / "tone35.wav";
    std::string output;
    ASSERT_EQ(RunCommand("sox -n -r 44100 -b 16 -c 1 " + Quoted(wav.string()) + " synth 0.3 sine 330 fade 0 0.3 0.2", &output),
              0)
        << output;
    ClickMain(main, kToneLoad);
    ASSERT_TRUE(ChooseFile(wav, "Load a tone")) << "the WAV chosen in the chooser named for it";
    const std::size_t note35 = kKitNotes + 8 * (35 - 24);
    std::string tone;
    WriteKitIntoFirstSlot(main);
    const fs::path first = SongOnCard("after-first", songName);
    {
        const std::string kits = ReadBytes(first / "DRUMKIT.QX0");
        ASSERT_EQ(kits.size(), 2732u);
        ASSERT_EQ(kits[note35], 1) << "note 35 plays a song tone";
        char name[16];
        std::snprintf(name, sizeof name, "SOUND%03d.QX0", static_cast<unsigned char>(kits[note35 + 1]));
        tone = name;
        EXPECT_NE(tone, "SOUND035.QX0") << "the loaded tone, not the one it replaced";
        EXPECT_EQ(CheckSongFiles(first, original, "--tone " + tone), "");
    }
    WriteKitIntoFirstSlot(main);
    const fs::path second = SongOnCard("after-second", songName);
    EXPECT_EQ(RunCommand("diff -r " + Quoted(first.string()) + " " + Quoted(second.string()), &output), 0)
        << "written again unedited, the card stays as the first write left it: " << output;
    EXPECT_TRUE(fs::exists(second / tone) && Same(first / tone, second / tone)) << tone << " kept";

    // Everything written: the quit asks nothing.
    mProgram->Keys(main, "ctrl+q");
    EXPECT_EQ(mProgram->Wait(mPid), 0);
}

// Each song's first pattern and first arrangement written back unedited into their own slots,
// in "RICH ONE" and then in "RICH TWO" read over it: the card stays byte for byte as it was.
TEST_F(CardDataTest, PatternsAndArrangementsWrittenBackUneditedLeaveTheCardAsItWas)
{
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
    std::string output;
    for (int song = 0; song < 2; ++song) {
        SCOPED_TRACE(song);
        if (song == 1) {
            const std::string panel = OpenPanel(main, kReadSong, "Read a song");
            ASSERT_FALSE(panel.empty()) << "the song list opens";
            ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + kPanelRowHeight});
            ClickPanel(panel, kPanelOk);
            ASSERT_TRUE(mProgram->WaitForWindowGone("^Read a song$"));
        }
        WriteThroughThePanel(main, kWritePattern, "Write the pattern into a slot", 0);
        WriteThroughThePanel(main, kWriteArrange, "Write the arrangement into a slot", 0);
        const fs::path card = CopyOfCard("after-song-" + std::to_string(song + 1));
        EXPECT_EQ(RunCommand("diff -r " + Quoted(mOriginal.string()) + " " + Quoted(card.string()), &output), 0) << output;
    }
    mProgram->Keys(main, "ctrl+q");
    EXPECT_EQ(mProgram->Wait(mPid), 0);
}

TEST_F(CardDataTest, WorkKeptOverAPulledCardCountsAsUnwrittenAndGoesWhereTheUserWritesIt)
{
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();

    // The card is pulled while the working pattern is "RICH ONE"'s first, unedited, and put back
    // with "RICH TWO" as its current song.
    ASSERT_NO_FATAL_FAILURE(PullCard(main));
    ShotOfMain(main, "pulled");
    ASSERT_NO_FATAL_FAILURE(PutCardBackAndConnect(main, "0002"));
    ShotOfMain(main, "connected-again");

    // The kept pattern counts as unwritten: the quit asks. Cancelled, the program goes on.
    mProgram->Keys(main, "ctrl+q");
    const std::string question = WaitForAlert();
    ASSERT_FALSE(question.empty()) << "the quit asks: the kept pattern is unwritten work";
    mProgram->Keys(question, "Escape");
    ASSERT_TRUE(WaitForGone(question));
    ASSERT_TRUE(mProgram->IsRunning(mPid));

    // Written where the user chooses, slot 5 of "RICH TWO": that slot alone changes on the card,
    // and it holds the kept pattern.
    WriteThroughThePanel(main, kWritePattern, "Write the pattern into a slot", 4);
    const fs::path card = CopyOfCard("after-write");
    std::string output;
    EXPECT_EQ(RunCommand("diff -r " + Quoted(SongFolder(mOriginal, "SONG0001.QX0").string()) + " " +
                             Quoted(SongFolder(card, "SONG0001.QX0").string()),
                         &output),
              0)
        << "\"RICH ONE\" as it was: " << output;
    const fs::path two = SongFolder(card, "SONG0002.QX0");
    const fs::path twoBefore = SongFolder(mOriginal, "SONG0002.QX0");
    EXPECT_EQ(RunCommand("diff -r -x PATTERN.QX0 " + Quoted(twoBefore.string()) + " " + Quoted(two.string()), &output), 0)
        << output;
    EXPECT_EQ(CheckSongFiles(two, twoBefore), "");
    const std::vector<std::string> before = Patterns(twoBefore);
    const std::vector<std::string> after = Patterns(two);
    const std::vector<std::string> kept = Patterns(SongFolder(mOriginal, "SONG0001.QX0"));
    ASSERT_EQ(after.size(), 100u);
    ASSERT_EQ(before.size(), 100u);
    for (std::size_t p = 0; p < after.size(); ++p) {
        if (p == 4)
            EXPECT_EQ(after[p].substr(2), kept[0].substr(2)) << "slot 5 holds the kept pattern";
        else
            EXPECT_EQ(after[p], before[p]) << p;
    }

    // Written, it is unedited again: the quit asks nothing.
    mProgram->Keys(main, "ctrl+q");
    EXPECT_EQ(mProgram->Wait(mPid), 0);
}

TEST_F(CardDataTest, ACardSwappedWhileTheProgramWasHeldIsTakenOutAndTheOtherCardKeepsItsFiles)
{
    // A tmpfs mounted in another's place gets the freed device number, and on older kernels the
    // freed mount id too: only the ids never given twice tell the two apart.
    QX_SKIP_WITHOUT_NEVER_REUSED_MOUNT_IDS();
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
    // The other card: the plain fixture, whose "SONG0001.QX0" is another song with other slots.
    const fs::path other = mProgram->Root() / "other";
    std::string output;
    ASSERT_EQ(RunCommand(Python() + " " + Tool("General/Tools/make_device_folder.py") + " " + Quoted(other.string()), &output), 0)
        << output;

    // The write panel open on slot 5 of "RICH ONE"; the program held while the card is taken
    // out and the other put in at the same place, under the same name; OK clicked meanwhile.
    const std::string panel = OpenPanel(main, kWritePattern, "Write the pattern into a slot");
    ASSERT_FALSE(panel.empty()) << "the write panel opens; windows: " << WindowList();
    ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + 4 * kPanelRowHeight});
    ASSERT_TRUE(Hold(true));
    ASSERT_EQ(OnCard("sh -c " +
                         Quoted("umount -l \"$0\" && mount -t tmpfs -o size=64m qxcard \"$0\" && cp -a \"$1\"/. \"$0\"/") +
                         " " + Quoted(mCard.string()) + " " + Quoted(other.string()),
                     &output),
              0)
        << output;
    ClickPanel(panel, kPanelOk);
    ASSERT_TRUE(Hold(false));

    // Whichever the program meets first, the mount table's notice or the click, it is
    // disconnected and the other card stays as it was.
    EXPECT_TRUE(WaitUntil([&] { return WindowTitle(main) == "QX-410TR Rhythm Editor"; }))
        << "taken as the card taken out: " << WindowTitle(main);
    if (const std::string alert = WaitForAlert(5.0); !alert.empty()) {
        mProgram->Keys(alert, "Return");
        ASSERT_TRUE(WaitForGone(alert));
    }
    ASSERT_TRUE(mProgram->WaitForWindowGone("^Write the pattern into a slot$"));
    SettledShot(main, "swapped");
    EXPECT_EQ(RunCommand("diff -r " + Quoted(other.string()) + " " + Quoted(CopyOfCard("after-swap").string()), &output), 0)
        << "the other card as it was: " << output;

    // Connected on request, the program reads the other card's own current song ("ANOTHER").
    ClickMain(main, kConnect);
    ASSERT_TRUE(WaitUntil([&] { return WindowTitle(main) == MainTitleOnCard(); })) << "connected to the other card";
    SettledShot(main, "other-card");
    EXPECT_EQ(RunCommand("diff -r " + Quoted(other.string()) + " " + Quoted(CopyOfCard("after-connect").string()), &output), 0)
        << output;

    // The pattern kept from "RICH ONE" counts as unwritten: the quit asks.
    QuitAnsweringTheQuestion(main, mPid);
}

// Reading a song cleans the card up first: the tone files this copy read or loaded that no kit
// plays go. When the card answers the clean-up's opening of the kit file with an I/O error
// (through strace), nothing tells which tones the card's kits play: every tone file stays, and
// the song is read all the same, without a word of the clean-up. The next clean-up that can read
// the kits drops the unused tone.
TEST_F(CardDataTest, AToneCleanUpThatCannotReadTheKitFileKeepsEveryTone)
{
    QX_NEED_TOOLS("strace");
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
    const std::string songName = "SONG0001.QX0";

    // A tone loaded onto note 35, then taken off it again: no kit plays it.
    ChooseNote(main, 35);
    const std::set<std::string> before = ToneFiles(SongOnCard("before-load", songName));
    ClickMain(main, kToneLoad);
    ASSERT_TRUE(ChooseFile(Wav("tone35.wav", 330), "Load a tone")) << "the WAV chosen in the chooser named for it";
    std::string tone;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& name : ToneFiles(SongOnCard("loaded", songName)))
            if (!before.count(name))
                tone = name;
        return !tone.empty();
    })) << "the loaded tone on the card";
    ClickMain(main, kToneUnassign);
    ClickMain(main, kToneUnassign);

    // "RICH ONE" read again, the clean-up's open of the kit file (the first) failed.
    {
        StTrace trace(mPid, "openat", {"DRUMKIT.QX0"}, mProgram->Root() / "fault.strace", "openat:error=EIO:when=1");
        ASSERT_TRUE(trace.IsAttached()) << "strace attached to the program";
        ReadSong(main, 0);
        // The clean-up may come after the list has closed, on a loaded machine well after.
        std::vector<std::string> opens;
        WaitUntil([&] { return !(opens = trace.Calls("openat")).empty(); });
        trace.Detach();
        ASSERT_FALSE(opens.empty());
        EXPECT_NE(opens.front().find("(INJECTED)"), std::string::npos) << "the clean-up's open was failed: " << opens.front();
        EXPECT_NE(opens.front().find("O_RDWR"), std::string::npos) << "opened to be held, as a kit write holds it: " << opens.front();
        EXPECT_TRUE(WaitForAlert(2.0).empty()) << "an alert came";
        EXPECT_TRUE(fs::exists(SongOnCard("after-fault", songName) / tone)) << tone << ", unused, is kept";
    }
    // Read once more with the card answering: the tone, read with the song and played by no kit,
    // goes.
    ReadSong(main, 0);
    EXPECT_FALSE(fs::exists(SongOnCard("after-again", songName) / tone)) << tone << " goes once the kits can be read";

    // Nothing is left unwritten: the quit asks nothing.
    mProgram->Keys(main, "ctrl+q");
    EXPECT_EQ(mProgram->Wait(mPid), 0);
}

} // namespace
