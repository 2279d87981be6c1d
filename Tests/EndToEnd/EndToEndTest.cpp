// The editor used as a musician uses it, from its start on a card to its quit: every step goes
// through the program's own windows, and every file it writes is judged by the project's tools.

#include "Tests/EndToEnd/EndToEndSupport.h"
#include "Tests/Library/SLAudio/AudioServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

using namespace EndToEnd;

// The (tick, note) of each note of a song_patterns.py line.
std::vector<std::pair<int, int>> Notes(const std::string& line)
{
    std::vector<std::pair<int, int>> notes;
    std::istringstream in(line.substr(line.rfind('\'') + 1));
    int ts = 0, measures = 0;
    in >> ts >> measures;
    for (std::string note; in >> note;) {
        int tick = 0, length = 0, number = 0, velocity = 0;
        if (std::sscanf(note.c_str(), "%d:%d:%d:%d", &tick, &length, &number, &velocity) == 4)
            notes.emplace_back(tick, number);
    }
    return notes;
}

std::set<std::string> ToneFiles(const fs::path& song)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(song))
        if (entry.path().filename().string().rfind("SOUND", 0) == 0)
            names.insert(entry.path().filename().string());
    return names;
}

class EndToEndTest : public CEndToEndTest {};

TEST_F(EndToEndTest, AMusicianEditsAuditionsWritesImportsLoadsAToneAndQuits)
{
    QX_REQUIRE_AUDIO_SERVER();
    const std::string monitor = DefaultMonitor();
    ASSERT_FALSE(monitor.empty()) << "the sound server names a default sink";
    const fs::path originalSong = SongFolder(mOriginal, "SONG0002.QX0");
    const std::vector<std::string> before = Patterns(originalSong);
    ASSERT_EQ(before.size(), 100u);

    const pid_t pid = StartOnCard();
    ASSERT_GT(pid, 0);

    // It connects by itself: the title names the card's device folder, and the grid shows the
    // current song's pattern 0 (its first line: "0 'NAME' ts measures tick:length:note:velocity...").
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "the main window, connected to the card; windows: "
                               << WindowList();
    ParkPointer();
    {
        int shown = 0;
        for (const auto& [tick, note] : Notes(before[0])) {
            // The first step lies under the play column; the grid shows the first measure.
            if (tick < 24 || tick >= 384 ||
                std::find(kGridRowNotes.begin(), kGridRowNotes.end(), note) == kGridRowNotes.end())
                continue;
            EXPECT_TRUE(WaitForNote(main, note, tick)) << "pattern 0's note " << note << " at " << tick;
            ++shown;
        }
        EXPECT_GT(shown, 0) << "the fixture's pattern 0 has a note to see: " << before[0];
        EXPECT_FALSE(NoteShows(ShotOfMain(main, "start"), main, kSnare, 48)) << "nothing where the test adds one";
    }

    // A note added on the grid.
    ClickMain(main, GridCell(kSnare, 48), 2);
    ASSERT_TRUE(WaitForNote(main, kSnare, 48)) << "the added note shows";

    // Played: the monitor sounds while it plays and falls silent after stop.
    {
        const fs::path raw = mProgram->Root() / "monitor.raw";
        AudioTest::CRecorder recorder(monitor, raw);
        ASSERT_TRUE(recorder.IsRunning());
        ClickMain(main, kPatternPlay);
        EXPECT_TRUE(WaitUntil([&] { return AudioTest::PeakOfLast(AudioTest::LeftChannel(raw), 44100 * 10) > 1000; }, 30.0))
            << "sound on the monitor while the pattern plays";
        ClickMain(main, kPatternStop);
        const std::size_t atStop = AudioTest::LeftChannel(raw).size();
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto samples = AudioTest::LeftChannel(raw);
                return samples.size() > atStop + 44100 && AudioTest::PeakOfLast(samples, 22050) < 64;
            },
            30.0))
            << "the monitor silent after stop";
    }

    // Written into slot 5 through the write panel.
    std::string panel = OpenPanel(main, kWritePattern, "Write the pattern into a slot");
    ASSERT_FALSE(panel.empty()) << "the write panel opens";
    ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + 4 * kPanelRowHeight});
    ClickPanel(panel, kPanelOk);
    ASSERT_TRUE(mProgram->WaitForWindowGone("^Write the pattern into a slot$"));
    fs::path card;
    std::vector<std::string> after;
    ASSERT_TRUE(WaitUntil([&] {
        card = CopyOfCard("after-pattern");
        after = Patterns(SongFolder(card, "SONG0002.QX0"));
        return after.size() == before.size() && after[4] != before[4];
    })) << "slot 5 written";
    {
        std::string output;
        EXPECT_EQ(RunCommand(Python() + " " + Tool("General/Tools/check_song_files.py") + " " +
                                 Quoted(SongFolder(card, "SONG0002.QX0").string()) + " --original " +
                                 Quoted(originalSong.string()),
                             &output),
                  0)
            << output;
        for (std::size_t p = 0; p < before.size(); ++p) {
            if (p != 4) {
                EXPECT_EQ(after[p], before[p]) << "only slot 5 changed";
            }
        }
        // Read afresh from the file: slot 5 holds the working pattern, the added note with it.
        EXPECT_NE(after[4].find(" 48:"), std::string::npos) << after[4];
        EXPECT_NE(after[4].find(":" + std::to_string(kSnare) + ":100"), std::string::npos) << after[4];
        EXPECT_EQ(Notes(after[4]).size(), Notes(before[0]).size() + 1) << "pattern 0's notes and the added one";
    }

    // A mido-made SMF imported as the working pattern: its kicks replace the grid.
    const fs::path smf = mProgram->Root() / "kicks.mid";
    {
        std::string output;
        ASSERT_EQ(RunCommand(Python() + " -c " + Quoted("import mido,sys\n"
                                                         "m=mido.MidiFile(ticks_per_beat=96); t=mido.MidiTrack(); m.tracks.append(t)\n"
                                                         "t.append(mido.MetaMessage('time_signature',numerator=4,denominator=4))\n"
                                                         "for i in range(4):\n"
                                                         "  t.append(mido.Message('note_on',channel=9,note=36,velocity=110,time=0 if i==0 else 72))\n"
                                                         "  t.append(mido.Message('note_off',channel=9,note=36,velocity=0,time=24))\n"
                                                         "m.save(sys.argv[1])\n") +
                                 " " + Quoted(smf.string()),
                             &output),
                  0)
            << "mido: " << output;
    }
    ClickMain(main, kImportSmf);
    ASSERT_TRUE(ChooseFile(smf, "Import a MIDI file")) << "the SMF chosen in the chooser named for it";
    EXPECT_TRUE(WaitForNote(main, kKick, 96)) << "the imported kicks show";
    const fs::path imported = ShotOfMain(main, "imported");
    EXPECT_TRUE(NoteShows(imported, main, kKick, 192));
    EXPECT_TRUE(NoteShows(imported, main, kKick, 288));
    EXPECT_FALSE(NoteShows(imported, main, kSnare, 48)) << "the working pattern was replaced";
    // Closing the chooser leaves no complaint of the toolkit behind.
    EXPECT_EQ(mProgram->LastLog().find("CRITICAL"), std::string::npos) << mProgram->LastLog();

    // A sox-made WAV loaded as the current note's tone, and the kit written into its first slot.
    const fs::path wav = mProgram->Root() / "tone.wav";
    {
        std::string output;
        ASSERT_EQ(RunCommand("sox -n -r 44100 -b 16 -c 1 " + Quoted(wav.string()) + " synth 0.3 sine 440 fade 0 0.3 0.25",
                             &output),
                  0)
            << output;
    }
    const std::set<std::string> tonesBefore = ToneFiles(SongFolder(card, "SONG0002.QX0"));
    ClickMain(main, kToneLoad);
    ASSERT_TRUE(ChooseFile(wav, "Load a tone")) << "the WAV chosen in the chooser named for it";
    panel = OpenPanel(main, kWriteDrumKit, "Write the drum kit into a slot");
    ASSERT_FALSE(panel.empty()) << "the kit's write panel opens (the kit is edited)";
    ClickPanel(panel, kPanelFirstRow);
    ClickPanel(panel, kPanelOk);
    ASSERT_TRUE(mProgram->WaitForWindowGone("^Write the drum kit into a slot$"));
    EXPECT_EQ(mProgram->LastLog().find("CRITICAL"), std::string::npos) << "after the second chooser: " << mProgram->LastLog();
    std::vector<std::string> newTones;
    ASSERT_TRUE(WaitUntil([&] {
        card = CopyOfCard("after-kit");
        newTones.clear();
        for (const std::string& name : ToneFiles(SongFolder(card, "SONG0002.QX0")))
            if (!tonesBefore.count(name))
                newTones.push_back(name);
        return !newTones.empty();
    })) << "the kit's new tone written";
    {
        std::string command = Python() + " " + Tool("General/Tools/check_song_files.py") + " " +
                              Quoted(SongFolder(card, "SONG0002.QX0").string()) + " --original " + Quoted(originalSong.string());
        for (const std::string& tone : newTones)
            command += " --tone " + tone;
        std::string output;
        EXPECT_EQ(RunCommand(command, &output), 0) << output;
        // The kits' names stand whole in their 12-byte fields.
        const std::string kits = ReadBytes(SongFolder(card, "SONG0002.QX0") / "DRUMKIT.QX0");
        ASSERT_EQ(kits.size(), 2732u);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(kits.substr(52 + 16 * k, 12), "SONG KIT " + std::to_string(k + 1) + "  ") << k;
    }

    QuitAnsweringTheQuestion(main, pid);
}

TEST_F(EndToEndTest, UnmountingTheCardWhileConnectedDisconnectsAndKeepsTheWorkingPattern)
{
    const pid_t pid = StartOnCard();
    ASSERT_GT(pid, 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty());
    ParkPointer();
    ClickMain(main, GridCell(kSnare, 48), 2);
    ASSERT_TRUE(WaitForNote(main, kSnare, 48));

    std::string output;
    ASSERT_EQ(OnCard("umount -l " + Quoted(mCard.string()), &output), 0) << output;
    EXPECT_TRUE(WaitUntil([&] { return WindowTitle(main) == "QX-410TR Rhythm Editor"; }))
        << "disconnected: the title no longer names the card (" << WindowTitle(main) << ")";
    // Whatever the program says about it is answered, and the working pattern is still there.
    if (const std::string alert = WaitForAlert(5.0); !alert.empty())
        mProgram->Keys(alert, "Return");
    EXPECT_TRUE(WaitForNote(main, kSnare, 48)) << "the working pattern kept";
    EXPECT_TRUE(mProgram->IsRunning(pid));
}

TEST_F(EndToEndTest, ADamagedCurrentSongConnectsAllTheSameAndAnotherSongReads)
{
    // The card's current song (SONG0002) has lost half of its pattern file.
    const fs::path damaged = SongFolder(mOriginal, "SONG0002.QX0") / "PATTERN.QX0";
    fs::resize_file(damaged, fs::file_size(damaged) / 2);
    // The list goes by name: "ABC" (SONG0003), "ANOTHER" (the damaged SONG0002), "MY SONG ", ...
    const std::vector<std::string> other = Patterns(SongFolder(mOriginal, "SONG0003.QX0"));
    ASSERT_EQ(other.size(), 100u);

    const pid_t pid = StartOnCard();
    ASSERT_GT(pid, 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "connected all the same; windows: " << WindowList();
    ParkPointer();
    // The alert naming the song folder and the file.
    std::string alert = WaitForAlert();
    ASSERT_FALSE(alert.empty()) << "the damaged file is reported";
    mProgram->Keys(alert, "Return");
    ASSERT_TRUE(mProgram->WaitForWindowGone("^QX-410TR Rhythm Editor$", 30.0)) << "the alert closes";

    // Read Song lists the songs; the first, SONG0003, reads.
    ClickMain(main, kReadSong);
    std::string panel = WaitForPanel("Read a song");
    ASSERT_FALSE(panel.empty()) << "the song list opens";
    ClickPanel(panel, kPanelFirstRow);
    ClickPanel(panel, kPanelOk);
    ASSERT_TRUE(mProgram->WaitForWindowGone("^Read a song$"));
    int shown = 0;
    std::istringstream line(other[0].substr(other[0].rfind('\'') + 1));
    int ts = 0, measures = 0;
    line >> ts >> measures;
    for (std::string text; line >> text;) {
        int tick = 0, length = 0, note = 0, velocity = 0;
        // Soft notes are drawn pale; the loud ones show as dark cells.
        if (std::sscanf(text.c_str(), "%d:%d:%d:%d", &tick, &length, &note, &velocity) != 4 || velocity < 95 ||
            tick < 24 || tick >= 384 || std::find(kGridRowNotes.begin(), kGridRowNotes.end(), note) == kGridRowNotes.end())
            continue;
        EXPECT_TRUE(WaitForNote(main, note, tick)) << "SONG0003's pattern 0: note " << note << " at " << tick;
        ++shown;
    }
    EXPECT_GT(shown, 0) << other[0];

    // Reading the damaged song (the second row) names its file and leaves the song read.
    ClickMain(main, kReadSong);
    panel = WaitForPanel("Read a song");
    ASSERT_FALSE(panel.empty());
    ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + kPanelRowHeight});
    ClickPanel(panel, kPanelOk);
    alert = WaitForAlert();
    ASSERT_FALSE(alert.empty()) << "the damaged file is reported again";
    mProgram->Keys(alert, "Return");
    EXPECT_EQ(WindowTitle(main), MainTitleOnCard()) << "still connected";
    EXPECT_TRUE(mProgram->IsRunning(pid));
    // Nothing was edited: the quit asks nothing.
    mProgram->Keys(main, "ctrl+q");
    EXPECT_EQ(mProgram->Wait(pid), 0);
}

TEST_F(EndToEndTest, ASignalWithTheStartUpAlertOpenQuitsAtOnceSavingPositionsAndPreferences)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const fs::path positions = mProgram->DataFolder() / "WindowPosition.txt";
        std::ofstream(positions) << "main\n0,30\n";
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(positions, old);
        fs::remove(mProgram->Prefs());

        const pid_t pid = StartWithoutCard();
        ASSERT_GT(pid, 0);
        // "Could not connect to the QX-410TR." waits for its OK, with the splash's time over.
        const std::string alert = WaitForAlert(90.0);
        ASSERT_FALSE(alert.empty()) << "the start-up alert; windows: " << WindowList();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, signal);
        EXPECT_EQ(mProgram->Wait(pid, 30.0), 0);
        std::fprintf(stderr, "ended %.2f s after the signal\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        EXPECT_GT(fs::last_write_time(positions), old) << "the window positions were written";
        EXPECT_TRUE(fs::exists(mProgram->Prefs())) << "the preferences were saved";
    }
}

} // namespace

namespace {

// A FIFO chosen in place of a file, for Import SMF and for Load Tone: each is refused at once with
// the import's message, and the program goes on answering.
TEST_F(EndToEndTest, AFifoChosenForAnImportIsRefusedAtOnce)
{
    const pid_t pid = StartOnCard();
    ASSERT_GT(pid, 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "the main window, connected to the card; windows: " << WindowList();
    ParkPointer();

    struct Case {
        const char* name;
        SPoint button;
        int note;
        const char* chooser;
    };
    const Case cases[] = {{"x.mid", kImportSmf, kSnare, "Import a MIDI file"}, {"x.wav", kToneLoad, kKick, "Load a tone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path fifo = mProgram->Root() / c.name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ClickMain(main, c.button);
        ASSERT_TRUE(ChooseFile(fifo, c.chooser)) << "the FIFO chosen in the file chooser";
        // A program blocked on the FIFO shows no message at all. The tone's message is a tall one.
        const std::string alert = WaitForAlert(60.0, 300);
        ASSERT_FALSE(alert.empty()) << "the import's message; windows: " << WindowList();
        mProgram->Keys(alert, "Return");
        ASSERT_TRUE(mProgram->WaitForWindowGone("^QX-410TR Rhythm Editor$")) << "the message closes";

        // Still answering: a note added on the grid shows.
        ClickMain(main, GridCell(c.note, 48), 2);
        EXPECT_TRUE(WaitForNote(main, c.note, 48)) << "the grid answers after the refused import";
        EXPECT_TRUE(mProgram->IsRunning(pid));
    }

    QuitAnsweringTheQuestion(main, pid);
}

} // namespace

namespace {

// A song folder on the card that is a link to a song folder elsewhere: the program does not take
// it for a song, and a pattern it writes lands on the card, never in the folder elsewhere.
TEST_F(EndToEndTest, ASongFolderThatIsALinkIsNotTakenAndNothingElsewhereChanges)
{
    // The card's current song, SONG0002.QX0, becomes a link to a copy outside the card.
    const fs::path elsewhere = mProgram->Root() / "elsewhere" / "SONG0002.QX0";
    fs::create_directories(elsewhere.parent_path());
    fs::rename(SongFolder(mOriginal, "SONG0002.QX0"), elsewhere);
    fs::create_directory_symlink(elsewhere, SongFolder(mOriginal, "SONG0002.QX0"));
    const auto snapshot = [](const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = ReadBytes(entry.path());
        return files;
    };
    const auto before = snapshot(elsewhere);
    std::map<std::string, std::vector<std::string>> songsBefore;
    // Every other song folder on the card that the program may take in its place.
    for (const auto& entry : fs::directory_iterator(mOriginal / "CORVAN" / "QX0")) {
        const std::string song = entry.path().filename().string();
        if (!entry.is_symlink() && entry.is_directory() && song.size() == 12 && song.rfind("SONG", 0) == 0 &&
            fs::exists(entry.path() / "PATTERN.QX0"))
            songsBefore[song] = Patterns(entry.path());
    }

    const pid_t pid = StartOnCard();
    ASSERT_GT(pid, 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "the main window, connected to the card; windows: " << WindowList();
    ParkPointer();
    // The linked current song is named and no other song is taken in its place.
    const std::string alert = WaitForAlert();
    ASSERT_FALSE(alert.empty()) << "the current song that cannot be read is named";
    mProgram->Keys(alert, "Return");
    ASSERT_TRUE(mProgram->WaitForWindowGone("^QX-410TR Rhythm Editor$", 30.0));

    // A song read from the list ("MY SONG", the second row: the first is write-protected), and
    // the working pattern written into its slot 5.
    ClickMain(main, kReadSong);
    const std::string songs = WaitForPanel("Read a song");
    ASSERT_FALSE(songs.empty()) << "the song list opens";
    ClickPanel(songs, {kPanelFirstRow.x, kPanelFirstRow.y + kPanelRowHeight});
    ClickPanel(songs, kPanelOk);
    ASSERT_TRUE(mProgram->WaitForWindowGone("^Read a song$"));
    const std::string panel = OpenPanel(main, kWritePattern, "Write the pattern into a slot");
    ASSERT_FALSE(panel.empty()) << "the write panel opens";
    ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + 4 * kPanelRowHeight});
    ClickPanel(panel, kPanelOk);
    ASSERT_TRUE(mProgram->WaitForWindowGone("^Write the pattern into a slot$"));
    std::string written;
    ASSERT_TRUE(WaitUntil([&] {
        const fs::path card = CopyOfCard("after-pattern");
        for (const auto& [song, patterns] : songsBefore)
            if (Patterns(SongFolder(card, song)) != patterns)
                written = song;
        return !written.empty();
    })) << "slot 5 of a song on the card written";
    EXPECT_EQ(snapshot(elsewhere), before) << "the folder the link leads to is unchanged";
    EXPECT_TRUE(mProgram->IsRunning(pid));

    mProgram->Keys(main, "ctrl+q");
    if (const std::string question = WaitForAlert(10.0); !question.empty()) {
        const auto [width, height] = Size(question);
        ClickPanel(question, {width / 4, height - 19});
    }
    EXPECT_EQ(mProgram->Wait(pid), 0);
}

} // namespace
