// Two copies of the editor on one card, as two users (or one user with two data folders) run
// them: each read the song before the other wrote, and each writes a slot of its own. Every slot
// written stands on the card afterwards; everything else is as it was, byte for byte.

#include "Tests/EndToEnd/EndToEndSupport.h"
#include "Tests/EndToEnd/SyscallHold.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace EndToEnd;


// The song tone slot of each note of a kit in a DRUMKIT.QX0 image (255 for a note on no song tone).
std::vector<int> SongTonesOfKit(const std::string& kits, int kit)
{
    std::vector<int> tones;
    for (int note = 0; note < 65; ++note) {
        const std::size_t at = kKitNotes + (static_cast<std::size_t>(kit) * 65 + note) * 8;
        tones.push_back(at + 1 < kits.size() && static_cast<unsigned char>(kits[at]) == 1
                            ? static_cast<unsigned char>(kits[at + 1])
                            : 255);
    }
    return tones;
}

// The names in a folder.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}


// On the rich card: the tone that note 35 of the first kit plays, and no other note of any kit.
constexpr int kOwnToneNote = 35;
constexpr int kOwnToneSlot = 35;
constexpr char kOwnTone[] = "SOUND035.QX0";
constexpr char kKitPanel[] = "Write the drum kit into a slot";

class TwoEditorsTest : public CEndToEndTest {
protected:
    void TearDown() override
    {
        // B's log too, when the test fails.
        if (HasFailure() && mOther)
            mOther->PrintLogs();
        mOther.reset();
        CEndToEndTest::TearDown();
    }
    // A second copy (B) with a data folder of its own, started in the first one's mount
    // namespace, where the card is.
    pid_t StartSecondCopy(pid_t first)
    {
        mOther = std::make_unique<ProgramRun::CProgram>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string("-B"), QX_EDITOR_PROGRAM,
            fs::path(QX_BINARY_DIR) / "Script" / "QXE");
        fs::create_directories(mOther->DataFolder());
        std::ofstream(mOther->DataFolder() / "WindowPosition.txt") << "main\n0,30\n";
        return mOther->Start({}, {"nsenter", "-t", std::to_string(first), "-m", "--"});
    }
    // The main window of the copy with this process id, once it is connected to the card.
    std::string ConnectedMainWindow(pid_t pid)
    {
        std::string found;
        WaitUntil(
            [&] {
                std::istringstream ids(Shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                             " --name '^QX-410TR Rhythm Editor'"));
                for (std::string id; ids >> id;)
                    if (Size(id).first >= kMainWidth - 100 && WindowTitle(id) == MainTitleOnCard())
                        return !(found = id).empty();
                return false;
            },
            90.0);
        return found;
    }
    // The copies' windows lie over each other: the one clicked comes to the top first.
    void Click(const std::string& main, SPoint at, int clicks = 1)
    {
        Shell("xdotool windowraise " + main);
        ClickMain(main, at, clicks);
    }
    // On a display without a window manager the first click into the window just raised may be
    // lost: a click whose effect does not show is given again.
    bool ClickUntil(const std::string& main, SPoint at, int clicks, const std::function<bool()>& shows)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Click(main, at, clicks);
            if (WaitUntil(shows, 10.0))
                return true;
        }
        return false;
    }
    bool AddNote(const std::string& main, int note, int tick)
    {
        return ClickUntil(main, GridCell(note, tick), 2, [&] { return NoteShows(ShotOfMain(main, "grid"), main, note, tick); });
    }
    // Writes through a write panel into the slot of the given row; false when the panel did not
    // open or close.
    bool WriteInto(const std::string& main, SPoint button, const std::string& panelTitle, int row)
    {
        std::string panel;
        if (!ClickUntil(main, button, 1, [&] { return !(panel = ProgramRun::FindWindow("^" + panelTitle + "$")).empty(); }))
            return false;
        ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + row * kPanelRowHeight});
        ClickPanel(panel, kPanelOk);
        return mProgram->WaitForWindowGone("^" + panelTitle + "$");
    }
    // A copy of the song folder on the card once it satisfies the condition; empty when it never did.
    fs::path SongOnCardWhen(const std::string& name, const std::function<bool(const fs::path&)>& condition)
    {
        fs::path song;
        const bool met = WaitUntil([&] {
            song = SongFolder(CopyOfCard(name), mSongName);
            return condition(song);
        });
        return met ? song : fs::path();
    }
    int Check(const fs::path& song, const std::set<std::string>& tones = {})
    {
        std::string command = Python() + " " + Tool("General/Tools/check_song_files.py") + " " + Quoted(song.string()) +
                              " --original " + Quoted(SongFolder(mOriginal, mSongName).string());
        for (const std::string& tone : tones)
            command += " --tone " + tone;
        std::string output;
        const int status = RunCommand(command, &output);
        EXPECT_EQ(status, 0) << output;
        return status;
    }
    // Writes through the kit's write panel into the slot of the given row, then opens the panel
    // again and cancels it, which the copy answers only once it is done with the write and the
    // tone clean-up after it (a clean-up that deletes nothing leaves no trace to wait for).
    bool WriteKitAndWait(const std::string& main, int row)
    {
        const std::string title = "Write the drum kit into a slot";
        if (!WriteInto(main, kWriteDrumKit, title, row))
            return false;
        std::string panel;
        if (!ClickUntil(main, kWriteDrumKit, 1, [&] { return !(panel = ProgramRun::FindWindow("^" + title + "$")).empty(); }))
            return false;
        ClickPanel(panel, kPanelCancel);
        return WaitUntil([&] { return ProgramRun::FindWindow("^" + title + "$").empty(); });
    }
    // The tone file that is on the card now and not among `known`; empty when none came.
    std::string NewToneOnCard(const std::string& name, const std::set<std::string>& known)
    {
        std::string tone;
        SongOnCardWhen(name, [&](const fs::path& song) {
            for (const std::string& file : ToneFiles(song))
                if (!known.count(file))
                    tone = file;
            return !tone.empty();
        });
        return tone;
    }

    // The first copy (A) on the card, then a second (B) beside it, both connected: their
    // processes and main windows.
    void StartBothCopies(pid_t& pidA, std::string& a, pid_t& pidB, std::string& b)
    {
        pidA = StartOnCard();
        ASSERT_GT(pidA, 0);
        a = ConnectedMainWindow(pidA);
        ASSERT_FALSE(a.empty()) << "A connected to the card; windows: " << WindowList();
        pidB = StartSecondCopy(pidA);
        ASSERT_GT(pidB, 0);
        b = ConnectedMainWindow(pidB);
        ASSERT_FALSE(b.empty()) << "B connected to the same card; windows: " << WindowList();
        ParkPointer();
    }

    std::unique_ptr<ProgramRun::CProgram> mOther;
    // The song the copies work on: the card's current one.
    std::string mSongName = "SONG0002.QX0";
};

TEST_F(TwoEditorsTest, EachCopyWritesItsSlotAndKeepsTheSlotTheOtherWrote)
{
    const fs::path original = SongFolder(mOriginal, "SONG0002.QX0");
    const std::vector<std::string> patternsBefore = Patterns(original);
    ASSERT_EQ(patternsBefore.size(), 100u);

    // The first copy (A) on the card, then a second (B).
    pid_t pidA = 0;
    pid_t pidB = 0;
    std::string a;
    std::string b;
    StartBothCopies(pidA, a, pidB, b);
    if (HasFatalFailure()) {
        return;
    }

    // Patterns: B writes slot 6 with a snare added, then A, which read the song before that,
    // slot 5 with a kick added.
    ASSERT_TRUE(AddNote(b, kSnare, 48));
    ASSERT_TRUE(WriteInto(b, kWritePattern, "Write the pattern into a slot", 5));
    const fs::path afterB =
        SongOnCardWhen("b-pattern", [&](const fs::path& song) { return Patterns(song)[5] != patternsBefore[5]; });
    ASSERT_FALSE(afterB.empty()) << "B's slot 6 written";
    const std::vector<std::string> patternsB = Patterns(afterB);
    ASSERT_TRUE(AddNote(a, kKick, 96));
    ASSERT_TRUE(WriteInto(a, kWritePattern, "Write the pattern into a slot", 4));
    const fs::path afterA =
        SongOnCardWhen("a-pattern", [&](const fs::path& song) { return Patterns(song)[4] != patternsBefore[4]; });
    ASSERT_FALSE(afterA.empty()) << "A's slot 5 written";
    const std::vector<std::string> patternsA = Patterns(afterA);
    EXPECT_EQ(patternsA[5], patternsB[5]) << "B's slot 6 stands";
    EXPECT_NE(patternsA[4].find(":" + std::to_string(kKick) + ":"), std::string::npos) << patternsA[4];
    for (std::size_t p = 0; p < patternsBefore.size(); ++p) {
        if (p != 4 && p != 5) {
            EXPECT_EQ(patternsA[p], patternsBefore[p]) << "slot " << p + 1 << " as it was";
        }
    }
    Check(afterA);
    for (const char* file : {"ARRANGE2.QX0", "DRUMKIT.QX0", "SONGINF2.QX0"})
        EXPECT_TRUE(ReadBytes(afterA / file) == ReadBytes(original / file)) << file << " as it was";

    // Arrangements: B writes its working arrangement into slot 4, then A into slot 3.
    const std::string arrangesBefore = ReadBytes(original / "ARRANGE2.QX0");
    ASSERT_TRUE(WriteInto(b, kWriteArrange, "Write the arrangement into a slot", 3));
    const fs::path afterArrangeB = SongOnCardWhen("b-arrange", [&](const fs::path& song) {
        return ReadBytes(song / "ARRANGE2.QX0") != arrangesBefore;
    });
    ASSERT_FALSE(afterArrangeB.empty()) << "B's arrangement 4 written";
    const std::string arrangesB = ReadBytes(afterArrangeB / "ARRANGE2.QX0");
    ASSERT_TRUE(WriteInto(a, kWriteArrange, "Write the arrangement into a slot", 2));
    const fs::path afterArrangeA = SongOnCardWhen("a-arrange", [&](const fs::path& song) {
        return ReadBytes(song / "ARRANGE2.QX0") != arrangesB;
    });
    ASSERT_FALSE(afterArrangeA.empty()) << "A's arrangement 3 written";
    // Only A's slot differs from the file B left: its record and its map list.
    const std::vector<std::pair<std::size_t, std::size_t>> arrange3 = {{kArrangeRecords + 2 * 16, 16},
                                                                        {kArrangeMaps + 2 * 600, 600}};
    EXPECT_TRUE(Outside(ReadBytes(afterArrangeA / "ARRANGE2.QX0"), arrange3) == Outside(arrangesB, arrange3))
        << "B's arrangement 4 and every other byte stand";
    Check(afterArrangeA);

    // Kits: B loads a tone onto its current note and writes its kit into slot 2, then A loads
    // a tone of its own and writes its kit into slot 1.
    const std::set<std::string> tonesBefore = ToneFiles(original);
    ASSERT_TRUE(ClickUntil(b, kToneLoad, 1, [] { return !ProgramRun::FindWindow("^Load a tone$").empty(); }));
    ASSERT_TRUE(ChooseFile(Wav("b.wav", 440), "Load a tone")) << "B's tone chosen";
    ASSERT_TRUE(WriteInto(b, kWriteDrumKit, "Write the drum kit into a slot", 1));
    std::string toneB;
    const fs::path afterKitB = SongOnCardWhen("b-kit", [&](const fs::path& song) {
        for (const std::string& name : ToneFiles(song))
            if (!tonesBefore.count(name))
                toneB = name;
        return !toneB.empty() && ReadBytes(song / "DRUMKIT.QX0") != ReadBytes(original / "DRUMKIT.QX0");
    });
    ASSERT_FALSE(afterKitB.empty()) << "B's tone and kit 2 written";
    const std::string kitsB = ReadBytes(afterKitB / "DRUMKIT.QX0");
    const std::string toneBytesB = ReadBytes(afterKitB / toneB);
    ASSERT_TRUE(ClickUntil(a, kToneLoad, 1, [] { return !ProgramRun::FindWindow("^Load a tone$").empty(); }));
    ASSERT_TRUE(ChooseFile(Wav("a.wav", 660), "Load a tone")) << "A's tone chosen";
    ASSERT_TRUE(WriteInto(a, kWriteDrumKit, "Write the drum kit into a slot", 0));
    std::string toneA;
    const fs::path afterKitA = SongOnCardWhen("a-kit", [&](const fs::path& song) {
        toneA.clear();
        for (const std::string& name : ToneFiles(song))
            if (!tonesBefore.count(name) && name != toneB)
                toneA = name;
        return !toneA.empty() && ReadBytes(song / "DRUMKIT.QX0") != kitsB;
    });
    ASSERT_FALSE(afterKitA.empty()) << "A's tone and kit 1 written";
    const std::string kitsA = ReadBytes(afterKitA / "DRUMKIT.QX0");
    EXPECT_TRUE(ReadBytes(afterKitA / toneB) == toneBytesB) << "B's tone stands, whole";
    const int slotA = std::stoi(toneA.substr(5, 3));
    const int slotB = std::stoi(toneB.substr(5, 3));
    const std::vector<int> kit1 = SongTonesOfKit(kitsA, 0);
    const std::vector<int> kit2 = SongTonesOfKit(kitsA, 1);
    EXPECT_NE(std::find(kit1.begin(), kit1.end(), slotA), kit1.end()) << "kit 1 plays A's tone";
    EXPECT_NE(std::find(kit2.begin(), kit2.end(), slotB), kit2.end()) << "kit 2 plays B's tone";
    // Only A's kit differs from the file B left (the five names each write sets stay the same).
    const std::vector<std::pair<std::size_t, std::size_t>> kit1Notes = {{kKitNotes, 65 * 8}};
    EXPECT_TRUE(Outside(kitsA, kit1Notes) == Outside(kitsB, kit1Notes)) << "B's kit 2 and every other byte stand";
    Check(afterKitA, {toneA, toneB});
    for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "SONGINF2.QX0"})
        EXPECT_TRUE(ReadBytes(afterKitA / file) == ReadBytes(afterArrangeA / file)) << file << " as it was";
    for (const std::string& tone : ToneFiles(original)) {
        if (fs::exists(afterKitA / tone)) {
            EXPECT_TRUE(ReadBytes(afterKitA / tone) == ReadBytes(original / tone)) << tone << " as it was";
        }
    }

    Quit(*mOther, b, pidB);
    Quit(*mProgram, a, pidA);
}


// B loads a tone and has not written its kit yet when A writes a kit: A's tone clean-up, which
// deletes the tone files none of A's kits plays, leaves B's tone alone (A never had it), and B's
// kit written afterwards plays it. A's own loaded tone, taken off its note again before A writes
// its kit, goes, as does the tone A read with the song that no kit plays.
TEST_F(TwoEditorsTest, AKitWrittenByOneCopyKeepsTheToneTheOtherLoaded)
{
    const fs::path original = SongFolder(mOriginal, "SONG0002.QX0");
    const std::set<std::string> tonesBefore = ToneFiles(original);
    ASSERT_TRUE(tonesBefore.count("SOUND009.QX0")) << "the card's song has a tone no kit plays";
    pid_t pidA = 0;
    pid_t pidB = 0;
    std::string a;
    std::string b;
    StartBothCopies(pidA, a, pidB, b);
    if (HasFatalFailure()) {
        return;
    }

    // B loads a tone onto its current note (the kick); then A loads one of its own and takes it
    // off the note again (twice: the click that raises the window may go unheeded, the second
    // changes nothing more).
    ASSERT_TRUE(ClickUntil(b, kToneLoad, 1, [] { return !ProgramRun::FindWindow("^Load a tone$").empty(); }));
    ASSERT_TRUE(ChooseFile(Wav("b.wav", 440), "Load a tone")) << "B's tone chosen";
    const std::string toneB = NewToneOnCard("b-tone", tonesBefore);
    ASSERT_FALSE(toneB.empty()) << "B's tone on the card";
    const std::string bytesB = ReadBytes(SongFolder(CopyOfCard("b-tone"), "SONG0002.QX0") / toneB);
    std::set<std::string> known = tonesBefore;
    known.insert(toneB);
    ASSERT_TRUE(ClickUntil(a, kToneLoad, 1, [] { return !ProgramRun::FindWindow("^Load a tone$").empty(); }));
    ASSERT_TRUE(ChooseFile(Wav("a.wav", 660), "Load a tone")) << "A's tone chosen";
    const std::string toneA = NewToneOnCard("a-tone", known);
    ASSERT_FALSE(toneA.empty()) << "A's tone on the card";
    Click(a, kToneUnassign);
    Click(a, kToneUnassign);

    // A writes its kit into slot 1.
    ASSERT_TRUE(WriteKitAndWait(a, 0)) << "A's kit written; windows: " << WindowList();
    const fs::path afterA = SongFolder(CopyOfCard("a-kit"), "SONG0002.QX0");
    const std::string kitsA = ReadBytes(afterA / "DRUMKIT.QX0");
    ASSERT_EQ(SongTonesOfKit(kitsA, 0)[36 - 24], 255) << "A's kit 1 plays no song tone on the kick";
    EXPECT_TRUE(ReadBytes(afterA / toneB) == bytesB) << "B's tone " << toneB << " stands, whole";
    EXPECT_FALSE(fs::exists(afterA / toneA)) << "A's own tone " << toneA << ", which no kit plays, goes";
    EXPECT_FALSE(fs::exists(afterA / "SOUND009.QX0")) << "the tone no kit plays goes";

    // B writes its kit into slot 2: it plays B's tone, which stands on the card.
    ASSERT_TRUE(WriteKitAndWait(b, 1)) << "B's kit written; windows: " << WindowList();
    const fs::path afterB = SongOnCardWhen("b-kit", [&](const fs::path& song) {
        return ReadBytes(song / "DRUMKIT.QX0") != kitsA;
    });
    ASSERT_FALSE(afterB.empty()) << "B's kit 2 written";
    const std::string kitsB = ReadBytes(afterB / "DRUMKIT.QX0");
    EXPECT_EQ(SongTonesOfKit(kitsB, 1)[36 - 24], std::stoi(toneB.substr(5, 3))) << "B's kit 2 plays B's tone";
    EXPECT_TRUE(SongTonesOfKit(kitsB, 0) == SongTonesOfKit(kitsA, 0)) << "A's kit 1 stands";
    EXPECT_TRUE(ReadBytes(afterB / toneB) == bytesB) << toneB << " stands, whole";
    Check(afterB, {toneB});

    Quit(*mOther, b, pidB);
    Quit(*mProgram, a, pidA);
}

// Both copies read the song, whose first kit alone plays tone 0, on the kick; A works on that
// kit. B writes its working kit, a preset one, into the first kit's slot, so that its clean-up
// deletes SOUND000, which no kit plays any more; B then loads a tone of its own onto the kick,
// which takes the freed slot 0, and writes the kit again. A's kit still plays tone 0, A's own:
// written now it would play B's tone. A's write is refused with an alert that names the file,
// and the card keeps B's kit and B's tone as they were.
TEST_F(TwoEditorsTest, AKitThatWouldPlayTheOtherCopysToneInItsSlotIsNotWritten)
{
    pid_t pidA = 0;
    pid_t pidB = 0;
    std::string a;
    std::string b;
    StartBothCopies(pidA, a, pidB, b);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(ToneFiles(SongFolder(mOriginal, mSongName)).count("SOUND000.QX0"));
    // SONG in A's kit Bank: the song's first kit.
    Shell("xdotool windowraise " + a);
    ChooseFromMenu(a, kKitBankArrow, 2, 1);

    ASSERT_TRUE(WriteKitAndWait(b, 0)) << "B's kit written; windows: " << WindowList();
    ASSERT_FALSE(SongOnCardWhen("b-freed", [](const fs::path& song) { return !fs::exists(song / "SOUND000.QX0"); }).empty())
        << "B's clean-up deleted the tone no kit plays any more";
    ASSERT_TRUE(ClickUntil(b, kToneLoad, 1, [] { return !ProgramRun::FindWindow("^Load a tone$").empty(); }));
    ASSERT_TRUE(ChooseFile(Wav("b.wav", 440), "Load a tone")) << "B's tone chosen";
    ASSERT_FALSE(SongOnCardWhen("b-tone", [](const fs::path& song) { return fs::exists(song / "SOUND000.QX0"); }).empty())
        << "B's tone took the freed slot 0";
    ASSERT_TRUE(WriteKitAndWait(b, 0)) << "B's kit written again; windows: " << WindowList();
    const fs::path afterB = SongFolder(CopyOfCard("b-kit"), mSongName);
    const std::string kitsB = ReadBytes(afterB / "DRUMKIT.QX0");
    const std::string toneB = ReadBytes(afterB / "SOUND000.QX0");
    ASSERT_EQ(SongTonesOfKit(kitsB, 0)[36 - 24], 0) << "B's kit plays B's tone on the kick";

    ASSERT_TRUE(WriteInto(a, kWriteDrumKit, kKitPanel, 0));
    const std::string alert = WaitForAlert(60.0, 400);
    ASSERT_FALSE(alert.empty()) << "A says its kit was not written; windows: " << WindowList() << " kit file as B left it: "
                                << (ReadBytes(SongFolder(CopyOfCard("a-failed"), mSongName) / "DRUMKIT.QX0") == kitsB);
    SettledShot(alert, "taken-tone");
    const fs::path afterA = SongFolder(CopyOfCard("a-kit"), mSongName);
    EXPECT_TRUE(ReadBytes(afterA / "DRUMKIT.QX0") == kitsB) << "the kit file as B left it";
    EXPECT_TRUE(ReadBytes(afterA / "SOUND000.QX0") == toneB) << "B's tone, whole";
    const auto [width, height] = Size(alert);
    ClickPanel(alert, {width / 2, height - 19});
    Quit(*mOther, b, pidB);
    Quit(*mProgram, a, pidA);
}

// As above, but tone 0 holds, after its samples, more than a copy keeps of a tone it read, and B
// loads no tone into the freed slot: A's kit would have its tone 0 put back, which A cannot do as
// the file was. A's write is refused with an alert of its own that names the file (A says why in
// its log too), and the card keeps B's kit, with no tone 0 made up.
TEST_F(TwoEditorsTest, AKitWhoseDeletedToneCannotGoBackAsItWasIsNotWritten)
{
    const fs::path tone = SongFolder(mOriginal, mSongName) / "SOUND000.QX0";
    ASSERT_TRUE(fs::exists(tone));
    std::ofstream(tone, std::ios::binary | std::ios::app) << std::string(8192, '\x5A');
    pid_t pidA = 0;
    pid_t pidB = 0;
    std::string a;
    std::string b;
    StartBothCopies(pidA, a, pidB, b);
    if (HasFatalFailure()) {
        return;
    }
    Shell("xdotool windowraise " + a);
    ChooseFromMenu(a, kKitBankArrow, 2, 1);

    ASSERT_TRUE(WriteKitAndWait(b, 0)) << "B's kit written; windows: " << WindowList();
    ASSERT_FALSE(SongOnCardWhen("b-freed", [](const fs::path& song) { return !fs::exists(song / "SOUND000.QX0"); }).empty())
        << "B's clean-up deleted the tone no kit plays any more";
    const std::string kitsB = ReadBytes(SongFolder(CopyOfCard("b-kit"), mSongName) / "DRUMKIT.QX0");

    ASSERT_TRUE(WriteInto(a, kWriteDrumKit, kKitPanel, 0));
    const std::string alert = WaitForAlert(60.0, 400);
    ASSERT_FALSE(alert.empty()) << "A says its kit was not written; windows: " << WindowList();
    SettledShot(alert, "tone-not-held");
    EXPECT_NE(mProgram->LastLog().find("SOUND000.QX0 is no longer on the card"), std::string::npos) << mProgram->LastLog();
    const fs::path afterA = SongFolder(CopyOfCard("a-kit"), mSongName);
    EXPECT_TRUE(ReadBytes(afterA / "DRUMKIT.QX0") == kitsB) << "the kit file as B left it";
    EXPECT_FALSE(fs::exists(afterA / "SOUND000.QX0")) << "no tone 0 made up";
    const auto [width, height] = Size(alert);
    ClickPanel(alert, {width / 2, height - 19});
    Quit(*mOther, b, pidB);
    Quit(*mProgram, a, pidA);
}

// A kit write of one copy (B) and the tone clean-up of another (A) meeting on the rich card, where
// note 35 of the first kit plays a tone (T) that no other note plays: both read the song; A takes
// T off note 35 and writes its kit into slot 1, so that its clean-up deletes T; B, whose working
// kit still plays T, writes it into slot 2. Whichever goes first, no kit on the card plays a tone
// whose file is missing, T is the tone it was, and neither copy tells of a failure.
class KitWriteAndCleanUpTest : public TwoEditorsTest {
protected:
    // Which copy strace holds in a call while the other goes on.
    enum class EHeld {
        eCleanUp,  // A, at its clean-up's first call on T's file, while B writes its kit
        eKitWrite, // B, at its kit write's first open of the kit file, while A writes its kit and cleans up
    };

    void SetUp() override
    {
        TwoEditorsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QX_NEED_TOOLS("strace");
        ASSERT_NO_FATAL_FAILURE(MakeRichOriginal());
        mSongName = "SONG0001.QX0";
    }

    // The kit's write panel of the copy with this process id (both copies' panels bear one title).
    static std::string KitPanelOf(pid_t pid)
    {
        std::istringstream ids(Shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name " +
                                     Quoted(std::string("^") + kKitPanel + "$")));
        std::string id;
        ids >> id;
        return id;
    }
    // The copy's kit write panel opened, with the slot of the given row chosen.
    std::string OpenKitPanel(const std::string& main, pid_t pid, int row)
    {
        std::string panel;
        if (!ClickUntil(main, kWriteDrumKit, 1, [&] { return !(panel = KitPanelOf(pid)).empty(); }))
            return "";
        ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + row * kPanelRowHeight});
        return panel;
    }
    // Waits until the copy is done with its kit write: its panel gone, and opened again (which the
    // copy answers only once the write and its clean-up are over) and cancelled. False when an
    // alert came instead, or the panel did not.
    bool DoneWithItsKitWrite(const std::string& main, pid_t pid, const std::string& who)
    {
        if (!WaitUntil([&] { return KitPanelOf(pid).empty(); })) {
            ADD_FAILURE() << who << "'s write panel closes";
            return false;
        }
        if (!WaitForAlert(1.0, 300).empty()) {
            ADD_FAILURE() << "an alert tells a failure after " << who << "'s kit write";
            return false;
        }
        std::string panel;
        if (!ClickUntil(main, kWriteDrumKit, 1, [&] { return !(panel = KitPanelOf(pid)).empty(); })) {
            ADD_FAILURE() << who << "'s write panel opens again; windows: " << WindowList();
            return false;
        }
        ClickPanel(panel, kPanelCancel);
        return WaitUntil([&] { return KitPanelOf(pid).empty(); });
    }
    // A's current note set to note 35 through the kit's Key field, and its tone taken off it
    // (twice: the click that raises the window may go unheeded, the second changes nothing more).
    void TakeTheToneOffNote35(const std::string& a)
    {
        Shell("xdotool windowraise " + a);
        const std::string box = ClickUntilShown(a, kKitKey, [&] { return WaitForEditBox(); });
        ASSERT_FALSE(box.empty()) << "A's Key field's edit box; windows: " << WindowList();
        mProgram->Keys(box, "ctrl+a");
        mProgram->Type(box, std::to_string(kOwnToneNote));
        mProgram->Keys(box, "Return");
        ASSERT_TRUE(WaitUntil([&] { return Shell("xdotool search --onlyvisible --name . | grep -x " + box).empty(); }));
        Click(a, kToneUnassign);
        Click(a, kToneUnassign);
    }

    void KitWriteMeetsTheOtherCopysCleanUp(EHeld held)
    {
        const fs::path original = SongFolder(mOriginal, mSongName);
        ASSERT_TRUE(fs::exists(original / kOwnTone));
        const std::string kitsBefore = ReadBytes(original / "DRUMKIT.QX0");
        for (int kit = 0; kit < 5; ++kit) {
            const std::vector<int> tones = SongTonesOfKit(kitsBefore, kit);
            ASSERT_EQ(std::count(tones.begin(), tones.end(), kOwnToneSlot), kit == 0 ? 1 : 0)
                << "on the card, only note 35 of kit 1 plays " << kOwnTone;
        }
        pid_t pidA = 0;
        pid_t pidB = 0;
        std::string a;
        std::string b;
        StartBothCopies(pidA, a, pidB, b);
        if (HasFatalFailure())
            return;
        TakeTheToneOffNote35(a);
        if (HasFatalFailure())
            return;
        const fs::path toneOnCard = SongFolder(mCard, mSongName) / kOwnTone;
        const fs::path log = mProgram->Root() / "hold.strace";

        // Each panel is opened right before its OK, so that it is the topmost window when it is
        // clicked: a click into a window just raised may go unheeded where no window manager runs.
        if (held == EHeld::eCleanUp) {
            // A held at its clean-up's first call on T's file (a delete, or a rename that puts it
            // out of the way first); B writes meanwhile.
            StSyscallHold hold(pidA, "unlinkat,renameat,renameat2", {kOwnTone, toneOnCard.string()}, log);
            ASSERT_TRUE(hold.IsAttached()) << "strace attached to A";
            const std::string panelA = OpenKitPanel(a, pidA, 0);
            ASSERT_FALSE(panelA.empty()) << "A's write panel opens; windows: " << WindowList();
            ClickPanel(panelA, kPanelOk);
            const std::string call = hold.WaitUntilHeld();
            ASSERT_FALSE(call.empty()) << "A's clean-up came to " << kOwnTone << "; windows: " << WindowList();
            std::fprintf(stderr, "A held in: %s\n", call.c_str());
            const std::string panelB = OpenKitPanel(b, pidB, 1);
            ASSERT_FALSE(panelB.empty()) << "B's write panel opens; windows: " << WindowList();
            ClickPanel(panelB, kPanelOk);
            // B may wait for A: A is let go after a few seconds at most, well within the time a
            // copy waits for another's lock.
            const bool landed = WaitUntil(
                [&] {
                    const std::string kits = ReadBytes(SongFolder(CopyOfCard("during"), mSongName) / "DRUMKIT.QX0");
                    return SongTonesOfKit(kits, 1)[kOwnToneNote - 24] == kOwnToneSlot;
                },
                3.0);
            std::fprintf(stderr, "B's kit on the card while A was held: %s\n", landed ? "yes" : "no");
            hold.Release();
        } else {
            // B held at its kit write's first open of the kit file, before it can take the file's
            // lock; A writes and cleans up meanwhile.
            StSyscallHold hold(pidB, "openat", {"DRUMKIT.QX0", (SongFolder(mCard, mSongName) / "DRUMKIT.QX0").string()}, log);
            ASSERT_TRUE(hold.IsAttached()) << "strace attached to B";
            const std::string panelB = OpenKitPanel(b, pidB, 1);
            ASSERT_FALSE(panelB.empty()) << "B's write panel opens; windows: " << WindowList();
            ClickPanel(panelB, kPanelOk);
            const std::string call = hold.WaitUntilHeld();
            ASSERT_FALSE(call.empty()) << "B's kit write came to the kit file; windows: " << WindowList();
            std::fprintf(stderr, "B held in: %s\n", call.c_str());
            const std::string panelA = OpenKitPanel(a, pidA, 0);
            ASSERT_FALSE(panelA.empty()) << "A's write panel opens; windows: " << WindowList();
            ClickPanel(panelA, kPanelOk);
            ASSERT_TRUE(DoneWithItsKitWrite(a, pidA, "A"));
            ASSERT_FALSE(fs::exists(SongFolder(CopyOfCard("during"), mSongName) / kOwnTone))
                << "A's clean-up deleted " << kOwnTone << " while B's write was held";
            hold.Release();
        }
        const bool doneA = held == EHeld::eKitWrite || DoneWithItsKitWrite(a, pidA, "A");
        const bool doneB = DoneWithItsKitWrite(b, pidB, "B");
        ASSERT_TRUE(doneA && doneB);

        // Both kits on the card: A's in slot 1 without T, B's in slot 2 with it.
        const fs::path song = SongFolder(CopyOfCard("after"), mSongName);
        const std::string kits = ReadBytes(song / "DRUMKIT.QX0");
        ASSERT_EQ(kits.size(), 2732u);
        EXPECT_EQ(SongTonesOfKit(kits, 0)[kOwnToneNote - 24], 255) << "A's kit 1 stands: note 35 plays no song tone";
        EXPECT_EQ(SongTonesOfKit(kits, 1)[kOwnToneNote - 24], kOwnToneSlot) << "B's kit 2 stands: note 35 plays " << kOwnTone;
        // Every song tone a kit on the card plays is there, and reads as a tone; T is the one read.
        std::set<std::string> played;
        for (int kit = 0; kit < 5; ++kit)
            for (const int slot : SongTonesOfKit(kits, kit))
                if (slot != 255) {
                    char name[16];
                    std::snprintf(name, sizeof name, "SOUND%03d.QX0", slot);
                    played.insert(name);
                }
        for (const std::string& tone : played)
            EXPECT_TRUE(fs::exists(song / tone)) << tone << ", which a kit on the card plays, is on the card";
        Check(song, played);
        if (fs::exists(song / kOwnTone)) {
            EXPECT_TRUE(ReadBytes(song / kOwnTone).substr(72) == ReadBytes(original / kOwnTone).substr(72))
                << kOwnTone << " holds the tone read: its frames and samples";
        }
        // Nothing else changed.
        for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "SONGINF2.QX0"})
            EXPECT_TRUE(ReadBytes(song / file) == ReadBytes(original / file)) << file << " as it was";
        for (const std::string& tone : ToneFiles(original)) {
            if (tone != kOwnTone) {
                EXPECT_TRUE(ReadBytes(song / tone) == ReadBytes(original / tone)) << tone << " as it was";
            }
        }
        EXPECT_EQ(Names(song), Names(original)) << "no file more or less, hidden ones included";
        EXPECT_TRUE(WaitForAlert(1.0, 300).empty()) << "no failure told; windows: " << WindowList();

        Quit(*mOther, b, pidB);
        Quit(*mProgram, a, pidA);
    }
};

TEST_F(KitWriteAndCleanUpTest, AKitWrittenWhileTheOtherCopyDeletesItsToneKeepsItsTone)
{
    KitWriteMeetsTheOtherCopysCleanUp(EHeld::eCleanUp);
}

TEST_F(KitWriteAndCleanUpTest, AKitWriteHeldWhileTheOtherCopyDeletesItsToneKeepsItsTone)
{
    KitWriteMeetsTheOtherCopysCleanUp(EHeld::eKitWrite);
}

} // namespace
