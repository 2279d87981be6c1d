// Two copies of the editor on one card, as two users (or one user with two data folders) run
// them: each read the song before the other wrote, and each writes a slot of its own. Every slot
// written stands on the card afterwards; everything else is as it was, byte for byte.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace EndToEnd;

// The file layouts' offsets of a slot's bytes, for the byte comparisons.
constexpr std::size_t kArrangeRecords = 64;   // 5 records of 16 bytes
constexpr std::size_t kArrangeMaps = 144;     // 5 lists of 50 maps of 12 bytes
constexpr std::size_t kKitNames = 52;         // 5 records of 16 bytes
constexpr std::size_t kKitNotes = 132;        // 5 kits of 65 notes of 8 bytes

// The bytes of a file with the given ranges (begin, size) blanked out.
std::string Outside(std::string bytes, const std::vector<std::pair<std::size_t, std::size_t>>& ranges)
{
    for (const auto& [begin, size] : ranges)
        if (begin + size <= bytes.size())
            bytes.replace(begin, size, size, '\0');
    return bytes;
}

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

// The drum kit's Unassign button, which takes the current note's tone off it.
inline constexpr SPoint kToneUnassign{1112, 439};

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
            song = SongFolder(CopyOfCard(name), "SONG0002.QX0");
            return condition(song);
        });
        return met ? song : fs::path();
    }
    int Check(const fs::path& song, const std::set<std::string>& tones = {})
    {
        std::string command = Python() + " " + Tool("General/Tools/check_song_files.py") + " " + Quoted(song.string()) +
                              " --original " + Quoted(SongFolder(mOriginal, "SONG0002.QX0").string());
        for (const std::string& tone : tones)
            command += " --tone " + tone;
        std::string output;
        const int status = RunCommand(command, &output);
        EXPECT_EQ(status, 0) << output;
        return status;
    }
    fs::path Wav(const std::string& name, int hertz)
    {
        const fs::path wav = mProgram->Root() / name;
        std::string output;
        EXPECT_EQ(RunCommand("sox -n -r 44100 -b 16 -c 1 " + Quoted(wav.string()) + " synth 0.3 sine " +
                                 std::to_string(hertz) + " fade 0 0.3 0.25",
                             &output),
                  0)
            << output;
        return wav;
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

} // namespace
