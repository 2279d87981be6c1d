// Writing working copies into song slots on a device volume, reading another song, importing a
// Standard MIDI File and loading a tone: the domain's commands and functors with the model's
// song operations, judged by independent tools and fresh reads of the device's files.

#include "EditorTestSupport.h"

#include "General/Com/Song.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXImporter.h"
#include "General/Verso/QXReader.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/QXE_Editor/Executable/Com/WriteStart.h"
#include "Tests/GeneralControls/KeywordFactory.h"
#include "Tests/Support/FifoGuard.h"

#include <algorithm>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace EditorTest;

namespace {

// The selection combos of the pattern, the arrangement and the drum kit, as the script has them.
std::string SelectionCombos()
{
    std::string controls;
    long y = 0;
    for (const auto& [type, value] : std::vector<std::pair<std::string, std::string>>{
             {"selectPresetPattern", "vs.patternEdit.currentNumber"},
             {"selectSongPattern", "vs.patternEdit.currentNumber"},
             {"selectPresetArrange", "vs.arrangeEdit.currentNumber"},
             {"selectSongArrange", "vs.arrangeEdit.currentNumber"},
             {"selectDrumKit", "vs.drumKitEdit.currentNumber"}}) {
        controls += "<control><type>" + type + "</type><name>c" + std::to_string(y) + "</name><position>0," +
                    std::to_string(y) + "</position><size>60,12</size><textWriterRef>w0</textWriterRef><valueRef>" +
                    value + "</valueRef></control>";
        y += 15;
    }
    return controls + "<control><type>selectKitListener</type><name>kl</name><position>0,0</position>"
                      "<size>1,1</size></control>";
}

struct SongOperations : ::testing::Test {
    SongOperations()
    {
        mFactory.Add<CSelectPresetPatternCombo>(ASelectPresetPatternCombo::Type())
            .Add<CSelectSongPatternCombo>(ASelectSongPatternCombo::Type())
            .Add<CSelectPresetArrangeCombo>(ASelectPresetArrangeCombo::Type())
            .Add<CSelectSongArrangeCombo>(ASelectSongArrangeCombo::Type())
            .Add<CSelectDrumKitCombo>(ASelectDrumKitCombo::Type())
            .Add<CSelectKitListener>();
    }
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildEditor(SelectionCombos())) << f.mMonitor;
    }
    // Connects to a device on a tmpfs when one can be mounted, else on a plain folder.
    void Connect(bool tmpfs)
    {
        mRoot = tmpfs ? f.AddTmpfsDevice("QXDISK") : std::string();
        if (mRoot.empty()) {
            mRoot = f.AddDevice("QXDISK");
        }
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
        mSong = Model().GetSong().GetInfo().GetFolderPath();
        ASSERT_FALSE(mSong.empty());
        f.mAnswers->mAlerts.clear();
    }
    // The song as the card holds it, read apart from the editor into `song`: a song that could
    // not be read holds nothing to compare, so the test ends there.
    void FreshRead(CSong& song) const
    {
        ASSERT_TRUE(song.Read(Model().GetSong().GetInfo())) << "the song read back from the card";
    }
    // The song folder as it stands, copied for check_song_files.py --original.
    std::string KeepOriginal()
    {
        const std::string copy = mOriginal.Folder() + "original";
        fs::remove_all(copy);
        fs::copy(mSong, copy, fs::copy_options::recursive);
        return copy;
    }
    void ExpectSongFilesSound(const std::string& original, const std::string& extra = std::string())
    {
        std::string output;
        EXPECT_EQ(RunTool("check_song_files.py", "'" + mSong + "' --original '" + original + "' " + extra, &output), 0)
            << output;
    }
    CKeywordFactory mFactory;
    CEditorFramework f;
    std::string mRoot;
    std::string mSong;
    CTempFolder mOriginal;
};

} // namespace

TEST_F(SongOperations, WritesPatternArrangementAndKitIntoSlots)
{
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    if (!f.mMountRefusal.empty()) {
        QxTest::PartNeedMissing("a tmpfs card, so the card is a plain folder: " + f.mMountRefusal);
    }
    CSong before(Model().GetPreset());
    ASSERT_NO_FATAL_FAILURE(FreshRead(before));
    const std::string original = KeepOriginal();

    // Song pattern 3 taken through its number value, and changed.
    f.Change("vs.patternEdit.currentBank", 1);
    f.Change("vs.patternEdit.currentNumber", 3);
    ASSERT_EQ(Model().GetTemporaryPattern(), *Model().GetSong().GetPattern(3));
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetClipName("TAKE3");
        CPattern::EError error;
        ASSERT_TRUE(edit.Target().AddNoteByEdit(SEQNote{96, 24, 38, 100}, error));
    }
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    CDomain::DoCommandFunction("WritePatternPanel");
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 1);
    CWritePatternModalList::sSelectedIndex = 5;
    EXPECT_EQ(FunctionManager().Call("WritePattern", "", -1), "");
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 0);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), 5);
    EXPECT_EQ(Model().GetLastWritePatternIndex(), 5);

    // Arrangement slot 2 and kit slot 1 alike.
    f.Change("vs.arrangeEdit.currentBank", 1);
    f.Change("vs.arrangeEdit.currentNumber", 1);
    f.Change("vs.arrangeEdit.currentNumber", 0);
    ASSERT_EQ(Model().GetTemporaryArrange().GetName(), Model().GetSong().GetArrange(0)->GetName());
    {
        CModel::CArrangeModifier edit(Model());
        edit.Target().SetName("NEWARR  ");
        edit.Target().SetAllTogetherTempo(1000);
    }
    CDomain::DoCommandFunction("WriteArrangePanel");
    CWriteArrangeModalList::sSelectedIndex = 2;
    FunctionManager().Call("WriteArrange", "", -1);
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0);
    {
        CModel::CDrumKitModifier edit(Model());
        long previous = -1;
        ASSERT_TRUE(edit.Target().ChangePan(3, 36, previous));
    }
    CDomain::DoCommandFunction("WriteDrumKitPanel");
    CWriteDrumKitModalList::sSelectedIndex = 1;
    FunctionManager().Call("WriteDrumKit", "", -1);
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
    EXPECT_EQ(Model().GetTemporaryDrumKit().GetName(), "SongKit2");
    // The kit names on the card keep their numbers: the name field is 12 bytes wide.
    const std::vector<char> kitFile = ReadBytes(mSong + "DRUMKIT.QX0");
    ASSERT_EQ(kitFile.size(), 2732u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(std::string(kitFile.data() + 52 + 16 * k, 12), "SONG KIT " + std::to_string(k + 1) + "  ") << k;
    }

    ExpectSongFilesSound(original);
    CSong after(Model().GetPreset());
    ASSERT_NO_FATAL_FAILURE(FreshRead(after));
    for (long i = 0; i < CPatterns::kSongPatternCount; ++i) {
        if (i == 5) {
            EXPECT_EQ(after.GetPattern(i)->GetNotes(), Model().GetTemporaryPattern().GetNotes());
            EXPECT_EQ(after.GetPattern(i)->GetName(), "TAKE3   ");
        } else {
            EXPECT_EQ(*after.GetPattern(i), *before.GetPattern(i)) << i;
        }
    }
    for (long i = 0; i < CArranges::kSongArrangeCount; ++i) {
        if (i == 2) {
            EXPECT_EQ(after.GetArrange(i)->GetName(), "NEWARR  ");
            EXPECT_EQ(after.GetArrange(i)->GetAllTogetherTempo(), 1000);
        } else {
            EXPECT_EQ(after.GetArrange(i)->GetMaps(), before.GetArrange(i)->GetMaps()) << i;
        }
    }
    EXPECT_EQ(after.GetDrumKit(1)->GetKitNote(36)->mPan, 3);
    EXPECT_EQ(after.GetDrumKit(0)->GetNotes(), before.GetDrumKit(0)->GetNotes());
}

TEST_F(SongOperations, SlotsAndSongsThatDoNotExistDoNothing)
{
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    const auto files = Snapshot(mRoot);
    CEventLog events;
    for (long slot : {-1L, 100L}) {
        CWritePatternModalList::sSelectedIndex = slot;
        FunctionManager().Call("WritePattern", "", -1);
    }
    CWriteArrangeModalList::sSelectedIndex = 5;
    FunctionManager().Call("WriteArrange", "", -1);
    CWriteDrumKitModalList::sSelectedIndex = -3;
    FunctionManager().Call("WriteDrumKit", "", -1);
    CReadSongModalList::sSelectedIndex = 99;
    FunctionManager().Call("ReadSong", "", -1);
    EXPECT_TRUE(Domain().IsConnect());
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_TRUE(events.mEvents.empty());
    EXPECT_EQ(Snapshot(mRoot), files);
}

TEST_F(SongOperations, ReadingAnotherSongAsksBeforeDroppingEdits)
{
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    const auto files = Snapshot(mRoot);
    ASSERT_TRUE(Model().ClearPattern(false));
    const CPattern edited = Model().GetTemporaryPattern();

    const long bank = f.Integer("vs.patternEdit.currentBank");
    const long number = f.Integer("vs.patternEdit.currentNumber");
    f.mAnswers->mAnswers[13] = 1;
    CDomain::DoCommandFunction("ReadSongPanel");
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({13}));
    EXPECT_EQ(f.Integer("vs.patternEdit.currentBank"), bank);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), number);
    EXPECT_EQ(f.Integer("vs.panel.readSong"), 0);
    EXPECT_EQ(Model().GetTemporaryPattern(), edited);
    EXPECT_EQ(Snapshot(mRoot), files);

    f.mAnswers->mAnswers[13] = 0;
    CDomain::DoCommandFunction("ReadSongPanel");
    EXPECT_EQ(f.Integer("vs.panel.readSong"), 1);
    // The list opens at the song read last; "MY SONG " is chosen.
    ASSERT_EQ(Model().GetSongInfos()[static_cast<std::size_t>(CReadSongModalList::sSelectedIndex)].GetName(),
              Model().GetSong().GetName());
    long chosen = -1;
    for (std::size_t i = 0; i < Model().GetSongInfos().size(); ++i) {
        if (Model().GetSongInfos()[i].GetName() == "MY SONG ") {
            chosen = static_cast<long>(i);
        }
    }
    ASSERT_GE(chosen, 0);
    CReadSongModalList::sSelectedIndex = chosen;
    f.Change("vs.panel.writePattern", 1); // any other panel open is closed too
    FunctionManager().Call("ReadSong", "", -1);
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.String("vs.common.songName"), "MY SONG ");
    EXPECT_EQ(f.Integer("vs.panel.readSong"), 0);
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 0);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
    ASSERT_NE(Model().GetSong().GetPattern(0), nullptr) << "the song read";
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetSong().GetPattern(0));
}

TEST_F(SongOperations, AProtectedSongAsksTwiceBeforeAWrite)
{
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    // "ABC" is the device's protected song.
    long protectedSong = -1;
    for (std::size_t i = 0; i < Model().GetSongInfos().size(); ++i) {
        if (Model().GetSongInfos()[i].IsProtected()) {
            protectedSong = static_cast<long>(i);
        }
    }
    ASSERT_GE(protectedSong, 0);
    CReadSongModalList::sSelectedIndex = protectedSong;
    FunctionManager().Call("ReadSong", "", -1);
    ASSERT_TRUE(Model().GetSong().GetInfo().IsProtected());
    mSong = Model().GetSong().GetInfo().GetFolderPath();
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetClipName("MINE");
    }
    const auto files = Snapshot(mRoot);
    f.mAnswers->mAlerts.clear();

    f.mAnswers->mAnswers[14] = 1;
    CDomain::DoCommandFunction("WritePatternPanel");
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 0);

    f.mAnswers->mAnswers[14] = 0;
    f.mAnswers->mAnswers[15] = 1;
    CDomain::DoCommandFunction("WritePatternPanel");
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 1);
    CWritePatternModalList::sSelectedIndex = 9;
    FunctionManager().Call("WritePattern", "", -1);
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({14, 14, 15}));
    EXPECT_EQ(Snapshot(mRoot), files);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);

    // Confirmed both times, the slot is written.
    const std::string original = KeepOriginal();
    f.mAnswers->mAnswers[15] = 0;
    FunctionManager().Call("WritePattern", "", -1);
    EXPECT_EQ(f.TakeError(), "");
    CSong written(Model().GetPreset());
    ASSERT_NO_FATAL_FAILURE(FreshRead(written));
    EXPECT_EQ(written.GetPattern(9)->GetName(), "MINE    ");
    ExpectSongFilesSound(original);
}

TEST_F(SongOperations, WritePreconditions)
{
    ASSERT_TRUE(f.Start());
    f.TakeError();
    // No song: message 26, no panel.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetClipName("NAMED");
    }
    CDomain::DoCommandFunction("WritePatternPanel");
    EXPECT_EQ(f.TakeError(), f.Text(26));
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 0);
    // A blank name: message 31 first.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetName("        ");
    }
    CDomain::DoCommandFunction("WritePatternPanel");
    EXPECT_EQ(f.TakeError(), f.Text(31));
    // The tone load needs a song and shows no chooser without one.
    CDomain::DoCommandFunction("ToneLoad");
    EXPECT_EQ(f.TakeError(), f.Text(26));
    EXPECT_EQ(f.mHost.mChooserCount, 0);
    // Reading a song needs the device.
    CDomain::DoCommandFunction("ReadSongPanel");
    EXPECT_EQ(f.TakeError(), f.Text(28));
    EXPECT_EQ(f.Integer("vs.panel.readSong"), 0);
}

TEST_F(SongOperations, ImportsAPatternFromAStandardMidiFile)
{
    ASSERT_TRUE(f.Start()); // no device needed
    f.TakeError();
    CTempFolder files;
    const std::string good = files.Folder() + "My.Beat.mid";
    fs::copy_file(QX_FIXTURES_DIR "/SmfImport/tempo_and_drums.mid", good);
    f.mHost.mChosen = good;
    CDomain::DoCommandFunction("ImportPattern");
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.mHost.mExtensions, std::vector<std::string>({".mid"}));
    EXPECT_EQ(f.mHost.mLocations["Default Location SMF"], files.Folder());
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), "My.Beat ");
    EXPECT_FALSE(Model().GetTemporaryPattern().GetNotes().empty());
    EXPECT_EQ(f.String("vs.patternEdit.name"), "My.Beat ");
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);

    // A truncated file gives message 19 and puts pattern and flag back.
    f.Change("vs.patternEdit.isEdit", 0);
    const CPattern kept = Model().GetTemporaryPattern();
    const std::vector<char> bytes = ReadBytes(good);
    const std::string cut = files.Folder() + "cut.mid";
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    f.mHost.mChosen = cut;
    CDomain::DoCommandFunction("ImportPattern");
    EXPECT_EQ(f.TakeError(), f.Text(19));
    EXPECT_EQ(Model().GetTemporaryPattern(), kept);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
    EXPECT_EQ(f.mHost.mStartFolders.back(), files.Folder()); // the remembered folder

    // A FIFO chosen in place of a file is refused without waiting on it.
    {
        const std::string fifo = files.Folder() + "x.mid";
        TestSupport::CFifoGuard guard(fifo);
        ASSERT_TRUE(guard.IsMade());
        f.mHost.mChosen = fifo;
        CDomain::DoCommandFunction("ImportPattern");
        EXPECT_FALSE(guard.WasNeeded()) << "the import waited on the FIFO";
        EXPECT_EQ(f.TakeError(), f.Text(19));
        EXPECT_EQ(Model().GetTemporaryPattern(), kept);
    }
    // A dismissed chooser does nothing.
    f.mHost.mChosen.clear();
    CDomain::DoCommandFunction("ImportPattern");
    EXPECT_EQ(Model().GetTemporaryPattern(), kept);
    EXPECT_EQ(f.TakeError(), "");

    // A link to a good file is followed.
    const std::string link = files.Folder() + "link.mid";
    fs::create_symlink(good, link);
    f.mHost.mChosen = link;
    CDomain::DoCommandFunction("ImportPattern");
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), "link    ");
}

TEST_F(SongOperations, LoadsAToneIntoTheWorkingKit)
{
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    CTempFolder files;
    const std::string good = files.Folder() + "hit.wav";
    const std::string slow = files.Folder() + "slow.wav";
    ASSERT_EQ(EditorTest::Run("sox -q -n -r 44100 -b 16 -c 1 '" + good + "' synth 0.3 sine 440"), 0);
    ASSERT_EQ(EditorTest::Run("sox -q -n -r 22050 -b 16 -c 1 '" + slow + "' synth 0.3 sine 440"), 0);
    const auto before = Snapshot(mSong);

    f.mHost.mChosen = slow;
    CDomain::DoCommandFunction("ToneLoad");
    EXPECT_EQ(f.TakeError(), f.Text(20));
    EXPECT_EQ(Snapshot(mSong), before);
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);

    // A FIFO chosen in place of a file is refused without waiting on it.
    {
        TestSupport::CFifoGuard guard(files.Folder() + "x.wav");
        ASSERT_TRUE(guard.IsMade());
        f.mHost.mChosen = files.Folder() + "x.wav";
        CDomain::DoCommandFunction("ToneLoad");
        EXPECT_FALSE(guard.WasNeeded()) << "the tone load waited on the FIFO";
        EXPECT_EQ(f.TakeError(), f.Text(20));
        EXPECT_EQ(Snapshot(mSong), before);
        EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
    }

    f.mHost.mChosen = good;
    CDomain::DoCommandFunction("ToneLoad");
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.mHost.mExtensions, std::vector<std::string>({".wav", ".aif"}));
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 1);
    const CDrumKit::CNote* note = Model().GetTemporaryDrumKit().GetKitNote(36);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->mToneGroup, 1);
    const std::string tone = GT::FormatString("SOUND%03d.QX0", note->mToneNumber);
    std::string output;
    EXPECT_EQ(RunTool("check_song_files.py", "'" + mSong + "' --tone-only --tone " + tone, &output), 0) << output;

    // The written kit uses the tone after a fresh read.
    CWriteDrumKitModalList::sSelectedIndex = 3;
    FunctionManager().Call("WriteDrumKit", "", -1);
    EXPECT_EQ(f.TakeError(), "");
    CSong song(Model().GetPreset());
    ASSERT_TRUE(song.Read(Model().GetSong().GetInfo()));
    ASSERT_NE(song.GetDrumKit(3), nullptr);
    const CDrumKit::CNote* written = song.GetDrumKit(3)->GetKitNote(36);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->mToneGroup, 1);
    EXPECT_EQ(written->mToneNumber, note->mToneNumber);
    ASSERT_NE(written->GetTone(), nullptr);
}

// Another copy of the editor on the card (here a song read from the same folder through the
// library, as a second program would) loads tones and writes its kit later. Reading another song
// and disconnecting, which both drop the song's tones that no kit plays with their files, leave
// every tone of the other's on the card, and its kit written afterwards plays them; the tones
// this copy loaded and wrote with no kit go.
TEST_F(SongOperations, ReadingAnotherSongOrDisconnectingKeepsTheTonesAnotherCopyLoaded)
{
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    CTempFolder files;
    const std::string wav = files.Folder() + "hit.wav";
    ASSERT_EQ(EditorTest::Run("sox -q -n -r 44100 -b 16 -c 1 '" + wav + "' synth 0.3 sine 440"), 0);
    const CSong::CInfo info = Model().GetSong().GetInfo();
    const std::string name = Model().GetSong().GetName();
    const auto tonePath = [&](long slot) { return mSong + GT::FormatString("SOUND%03ld.QX0", slot); };

    CSong other(Model().GetPreset());
    ASSERT_TRUE(other.Read(info));
    CDrumKit otherKit = other.GetDrumKits()[1];
    const auto loadTheirs = [&](long noteNumber) {
        EXPECT_TRUE(CQXImporter::ImportWave(wav, noteNumber, otherKit, other));
        const CDrumKit::CNote* note = otherKit.GetKitNote(noteNumber);
        EXPECT_NE(note, nullptr) << noteNumber;
        const long slot = note != nullptr ? note->mToneNumber : -1;
        EXPECT_TRUE(fs::exists(tonePath(slot))) << slot;
        return std::make_pair(slot, ReadBytes(tonePath(slot)));
    };
    const auto loadMine = [&] {
        f.mHost.mChosen = wav;
        CDomain::DoCommandFunction("ToneLoad");
        EXPECT_EQ(f.TakeError(), "");
        const CDrumKit::CNote* note = Model().GetTemporaryDrumKit().GetKitNote(36);
        const long slot = note != nullptr && note->mToneGroup == 1 ? note->mToneNumber : -1;
        EXPECT_TRUE(slot >= 0 && fs::exists(tonePath(slot))) << slot;
        return slot;
    };
    const auto readSong = [&](const std::string& song) {
        for (std::size_t i = 0; i < Model().GetSongInfos().size(); ++i) {
            if (Model().GetSongInfos()[i].GetName() == song) {
                CReadSongModalList::sSelectedIndex = static_cast<long>(i);
            }
        }
        FunctionManager().Call("ReadSong", "", -1);
        EXPECT_EQ(f.TakeError(), "");
        EXPECT_EQ(Model().GetSong().GetName(), song);
    };

    const auto first = loadTheirs(42);
    const long mine = loadMine();
    readSong("MY SONG ");
    EXPECT_EQ(ReadBytes(tonePath(first.first)), first.second) << "another song read";
    EXPECT_FALSE(fs::exists(tonePath(mine))) << "this copy's tone, which no kit plays";

    // The other writes its kit with that tone; this copy reads the song again; the other loads
    // another tone, this copy one of its own, and this copy disconnects.
    ASSERT_TRUE(other.WriteDrumKit(1, otherKit));
    readSong(name);
    const auto second = loadTheirs(44);
    const long mineAgain = loadMine();
    CDomain::DoCommandFunction("Connect");
    ASSERT_FALSE(Domain().IsConnect());
    EXPECT_EQ(ReadBytes(tonePath(first.first)), first.second) << "disconnected";
    EXPECT_EQ(ReadBytes(tonePath(second.first)), second.second) << "disconnected";
    EXPECT_FALSE(fs::exists(tonePath(mineAgain)));

    ASSERT_TRUE(other.WriteDrumKit(1, otherKit));
    CSong card(Model().GetPreset());
    ASSERT_TRUE(card.Read(info));
    for (const auto& [noteNumber, tone] : {std::make_pair(42L, first), std::make_pair(44L, second)}) {
        ASSERT_NE(card.GetDrumKit(1), nullptr);
        const CDrumKit::CNote* note = card.GetDrumKit(1)->GetKitNote(noteNumber);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->mToneNumber, tone.first) << noteNumber;
        EXPECT_NE(note->GetSongTone(), nullptr) << noteNumber;
        EXPECT_EQ(ReadBytes(tonePath(tone.first)), tone.second) << noteNumber;
    }
}

// A song tone the working kit plays whose file another copy of the editor on the card has made
// its own (it freed the slot and loaded a tone of its own there): the kit is not written, and the
// editor says why, naming the file, rather than that the card may be full or protected.
TEST_F(SongOperations, AKitThatWouldPlayAnotherCopysToneIsNotWrittenAndTheFileIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    // The song's first kit plays a tone read with the song, which both copies read.
    Model().SetTemporaryDrumKit(CModel::eGroupSong, 0, false, false, true);
    std::string tone;
    for (const CDrumKit::CNote& note : Model().GetTemporaryDrumKit().GetNotes()) {
        if (note.mToneGroup == 1 && note.GetSongTone() != nullptr) {
            tone = GT::FormatString("SOUND%03d.QX0", note.mToneNumber);
            break;
        }
    }
    ASSERT_FALSE(tone.empty()) << "the working kit plays a song tone";
    std::vector<char> theirs = ReadBytes(mSong + tone);
    ASSERT_GT(theirs.size(), 200u);
    theirs[150] = static_cast<char>(theirs[150] ^ 0x40);
    std::ofstream(mSong + tone, std::ios::binary | std::ios::trunc).write(theirs.data(), static_cast<std::streamsize>(theirs.size()));
    const auto before = Snapshot(mSong);

    CWriteDrumKitModalList::sSelectedIndex = 0;
    FunctionManager().Call("WriteDrumKit", "", -1);
    EXPECT_EQ(f.TakeError(), f.Text(40) + "\n" + tone);
    EXPECT_EQ(Snapshot(mSong), before) << "the card as it was";
}

// A song tone the working kit plays whose file is gone from the card (another copy's clean-up
// deleted it), read with a tail after its samples longer than this copy keeps: the file cannot go
// back as it was read, so the kit is not written, and the editor says so, naming the file; not
// that another copy took it, since nothing stands at its name.
TEST_F(SongOperations, AKitWhoseGoneToneCannotGoBackAsReadIsNotWrittenAndTheFileIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(Connect(false));
    Model().SetTemporaryDrumKit(CModel::eGroupSong, 0, false, false, true);
    std::string tone;
    for (const CDrumKit::CNote& note : Model().GetTemporaryDrumKit().GetNotes()) {
        if (note.mToneGroup == 1 && note.GetSongTone() != nullptr) {
            tone = GT::FormatString("SOUND%03d.QX0", note.mToneNumber);
            break;
        }
    }
    ASSERT_FALSE(tone.empty()) << "the working kit plays a song tone";
    // The tail, then the song read again, so that this copy read the file with it.
    std::vector<char> read = ReadBytes(mSong + tone);
    read.insert(read.end(), 4097, '\x5A');
    std::ofstream(mSong + tone, std::ios::binary | std::ios::trunc).write(read.data(), static_cast<std::streamsize>(read.size()));
    const std::string name = Model().GetSong().GetName();
    for (std::size_t i = 0; i < Model().GetSongInfos().size(); ++i) {
        if (Model().GetSongInfos()[i].GetName() == name) {
            CReadSongModalList::sSelectedIndex = static_cast<long>(i);
        }
    }
    FunctionManager().Call("ReadSong", "", -1);
    ASSERT_EQ(f.TakeError(), "");
    Model().SetTemporaryDrumKit(CModel::eGroupSong, 0, false, false, true);
    ASSERT_TRUE(fs::remove(mSong + tone));
    const auto before = Snapshot(mSong);

    struct Case {
        GT::CTextCodeTable::EPage mPage;
        const char* mWhat;
    };
    for (const Case& c : {Case{GT::CTextCodeTable::PageEnglish, "English"}, Case{GT::CTextCodeTable::PageJapanese, "Japanese"}}) {
        TextCodeTable()->SetPage(c.mPage);
        CWriteDrumKitModalList::sSelectedIndex = 0;
        FunctionManager().Call("WriteDrumKit", "", -1);
        EXPECT_EQ(f.TakeError(), TextCodeTable()->ToText(c.mPage, 42) + "\n" + tone) << c.mWhat;
        EXPECT_EQ(Snapshot(mSong), before) << "the card as it was, no tone made up; " << c.mWhat;
    }
    TextCodeTable()->SetPage(GT::CTextCodeTable::PageEnglish);
}

// A tone that a stopped clean-up left under its hidden name, for a slot that another kit on the
// card plays, on a card without room for a second copy of it: the kit write stands, the tone stays
// aside whole, and the editor says, naming the tone file, that the tone waits for room and the kit
// plays nothing in its place until then, in the language chosen. Once the card has room, the next
// write gives the tone its name back and says nothing more.
TEST_F(SongOperations, AKitWriteThatLeavesAToneWaitingForRoomSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    if (!f.mMountRefusal.empty()) {
        QX_NEED_MISSING(f.mMountRefusal);
    }
    // The song's second kit plays slot 5; the working kit, the first, does not. Slot 9, which no
    // kit plays, goes first: the kit write's own clean-up would free its room.
    const std::string tone = "SOUND005.QX0";
    const std::vector<char> bytes = ReadBytes(mSong + tone);
    ASSERT_FALSE(bytes.empty());
    const std::string aside = mSong + ".qx-gone-005-AAAAAA";
    fs::rename(mSong + tone, aside);
    ASSERT_TRUE(fs::remove(mSong + "SOUND009.QX0"));
    Model().SetTemporaryDrumKit(CModel::eGroupSong, 0, false, false, true);
    const std::vector<char> kitsBefore = ReadBytes(mSong + "DRUMKIT.QX0");

    // Left free: a page less than the tone's room.
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(mRoot.c_str(), &volume), 0);
    const std::uint64_t page = volume.f_frsize;
    const std::uint64_t toneRoom = (bytes.size() + page - 1) / page * page;
    ASSERT_GT(volume.f_bavail * page, toneRoom);
    const fs::path filler = fs::path(mRoot) / "filler";
    const std::vector<char> fill(static_cast<std::size_t>(volume.f_bavail * page - toneRoom + page), 1);
    std::ofstream(filler, std::ios::binary).write(fill.data(), static_cast<std::streamsize>(fill.size()));
    ASSERT_EQ(::statvfs(mRoot.c_str(), &volume), 0);
    ASSERT_LT(volume.f_bavail * page, toneRoom);

    struct Case {
        const char* mWhat;
        GT::CTextCodeTable::EPage mPage;
        bool mRoom;
    };
    const Case cases[] = {
        {"no room, English", GT::CTextCodeTable::PageEnglish, false},
        {"no room, Japanese", GT::CTextCodeTable::PageJapanese, false},
        {"room", GT::CTextCodeTable::PageEnglish, true},
    };
    for (const Case& c : cases) {
        if (c.mRoom) {
            fs::remove(filler);
        }
        TextCodeTable()->SetPage(c.mPage);
        f.mAnswers->mAlerts.clear();
        CWriteDrumKitModalList::sSelectedIndex = 0;
        FunctionManager().Call("WriteDrumKit", "", -1);
        EXPECT_EQ(f.TakeError(), "") << c.mWhat;
        EXPECT_NE(ReadBytes(mSong + "DRUMKIT.QX0"), kitsBefore) << "the kit is written; " << c.mWhat;
        if (c.mRoom) {
            EXPECT_TRUE(f.mAnswers->mAlerts.empty()) << c.mWhat;
            EXPECT_EQ(ReadBytes(mSong + tone), bytes) << "the tone has its name back";
            EXPECT_FALSE(fs::exists(aside));
            continue;
        }
        ASSERT_EQ(f.mAnswers->mAlerts.size(), 1u) << c.mWhat;
        const CAnsweringOut::SAlert& alert = f.mAnswers->mAlerts[0];
        EXPECT_EQ(alert.mText, TextCodeTable()->ToText(c.mPage, 44) + "\n" + tone) << c.mWhat;
        EXPECT_EQ(alert.mType, CZulTextOut::DialogTypeOk) << c.mWhat;
        EXPECT_EQ(alert.mIcon, CZulTextOut::DialogIconCaution) << c.mWhat;
        EXPECT_FALSE(fs::exists(mSong + tone)) << c.mWhat;
        EXPECT_EQ(ReadBytes(aside), bytes) << "the tone waits aside, whole; " << c.mWhat;
    }
    TextCodeTable()->SetPage(GT::CTextCodeTable::PageEnglish);
}

// A card whose file system the system sets read-only as it finds it damaged (the kernel's FAT
// driver does so by default): the write that meets it and every later one say that the card is
// damaged and the computer has stopped writing to it, not that it may be protected or full. A
// write the card answers with an I/O error, as one the kernel mounted errors=continue does while
// it stays writable (here the write fails part-way through its file, through the file layer's
// fault seam), says instead that the card reported an error and may be damaged. A card mounted
// read-only from the start, as one with its write-protect switch on is, keeps the message that
// names the switch. Here a second mount of the card's tmpfs turns its file system read-only
// while the card's own mount stays read-write, as the kernel's error handling leaves it.
TEST_F(SongOperations, AWriteOnADamagedCardSaysTheCardIsDamaged)
{
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    if (!f.mMountRefusal.empty()) {
        QX_NEED_MISSING(f.mMountRefusal);
    }
    CTempFolder files;
    const std::string wave = files.Folder() + "hit.wav";
    ASSERT_EQ(EditorTest::Run("sox -q -n -r 44100 -b 16 -c 1 '" + wave + "' synth 0.3 sine 440"), 0);
    CSecondMount second(mRoot);
    ASSERT_TRUE(second.IsMounted()) << second.Why();
    const auto before = Snapshot(mSong);

    // The tone load's file is about to be written when the file system turns read-only.
    f.mHost.mChosen = wave;
    UDeviceFile::InjectAt(UDeviceFile::ESeam::eBeforeReplacement,
                          [&] { ASSERT_TRUE(second.SetFileSystemReadOnly(true)) << std::strerror(errno); });
    CDomain::DoCommandFunction("ToneLoad");
    UDeviceFile::ClearWriteFault();
    EXPECT_EQ(f.TakeError(), f.Text(41));
    EXPECT_EQ(Snapshot(mSong), before);

    // Every later write, each with a change to write.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetClipName("TAKE");
        CPattern::EError error;
        ASSERT_TRUE(edit.Target().AddNoteByEdit(SEQNote{96, 24, 38, 100}, error));
    }
    {
        CModel::CArrangeModifier edit(Model());
        edit.Target().SetName("NEWARR  ");
        edit.Target().SetAllTogetherTempo(1000);
    }
    {
        CModel::CDrumKitModifier edit(Model());
        long previous = -1;
        ASSERT_TRUE(edit.Target().ChangePan(3, 36, previous));
    }
    struct Case {
        const char* mWhat;
        std::function<void()> mWrite;
    };
    const Case writes[] = {
        {"tone load", [] { CDomain::DoCommandFunction("ToneLoad"); }},
        {"pattern", [] { Model().WritePattern(5); }},
        {"arrangement", [] { Model().WriteArrange(2); }},
        {"kit", [] { Model().WriteDrumKit(1); }},
    };
    for (const Case& c : writes) {
        c.mWrite();
        EXPECT_EQ(f.TakeError(), f.Text(41)) << c.mWhat;
        EXPECT_EQ(Snapshot(mSong), before) << c.mWhat;
    }

    // Writable again, each write answered with an I/O error.
    ASSERT_TRUE(second.SetFileSystemReadOnly(false)) << std::strerror(errno);
    for (const Case& c : writes) {
        UDeviceFile::InjectWriteFault(1, 100, UDeviceFile::EFault::eFail);
        c.mWrite();
        UDeviceFile::ClearWriteFault();
        EXPECT_EQ(f.TakeError(), f.Text(45)) << "I/O error, " << c.mWhat;
        EXPECT_EQ(Snapshot(mSong), before) << "I/O error, " << c.mWhat;
    }

    // Mounted read-only.
    ASSERT_EQ(::mount(nullptr, mRoot.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    Model().WritePattern(5);
    EXPECT_EQ(f.TakeError(), f.Text(23));
    EXPECT_EQ(Snapshot(mSong), before);
}

// What a failed write says, by what the card did while the write ran: turned read-only (whatever
// error the write met as it turned), an I/O error on a card that stays writable, or a refusal of
// the file layer's, which names the hidden files it refused over, one a line, so that the musician
// can delete one that a card check leaves; a card mounted read-only from the start, or a write
// refused for room, keeps the message that names the switch and the room. The refusal here comes
// from the file layer's own look at the song folder, asked as on a card it cannot tell from a FAT
// card: hidden files with the time and the first bytes of the song file beside them, as a card
// pulled inside a rename leaves them.
TEST_F(SongOperations, AFailedWriteSaysWhatTheCardDidAndNamesWhatItRefusedOver)
{
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    if (!f.mMountRefusal.empty()) {
        QX_NEED_MISSING(f.mMountRefusal);
    }
    CSecondMount second(mRoot);
    ASSERT_TRUE(second.IsMounted()) << second.Why();
    const std::vector<char> pattern = ReadBytes(mSong + "PATTERN.QX0");
    const std::vector<char> tone = ReadBytes(mSong + "SOUND005.QX0");
    ASSERT_GT(pattern.size(), 100u);
    ASSERT_FALSE(tone.empty());
    // A hidden file of bytes the named file begins with, at that file's time.
    const auto leaveBeside = [&](const std::string& hidden, const std::string& file, const std::vector<char>& bytes) {
        std::ofstream(mSong + hidden, std::ios::binary).write(bytes.data(), 100);
        struct stat status {};
        ASSERT_EQ(::stat((mSong + file).c_str(), &status), 0);
        const struct timespec times[2] = {status.st_mtim, status.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (mSong + hidden).c_str(), times, 0), 0) << std::strerror(errno);
    };
    ASSERT_NO_FATAL_FAILURE(leaveBeside(".qx-copy-AbCd", "PATTERN.QX0", pattern));
    ASSERT_NO_FATAL_FAILURE(leaveBeside(".qx-gone-005-Ab3xYz", "SOUND005.QX0", tone));
    const int folder = ::open(mSong.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    enum class EVolume { eWritable, eTurnedReadOnly, eMountedReadOnly };
    struct Case {
        const char* mWhat;
        EVolume mVolume; // as the write fails; eMountedReadOnly from its start
        int mError;
        GT::CTextCodeTable::EPage mPage;
        QXE::ECode mCode;
        std::vector<std::string> mNamed;
        bool mLooked = true; // the write's own look at the folder refused over the hidden files
    };
    const auto english = GT::CTextCodeTable::PageEnglish;
    const auto japanese = GT::CTextCodeTable::PageJapanese;
    const std::vector<std::string> both = {".qx-copy-AbCd", ".qx-gone-005-Ab3xYz"};
    const Case cases[] = {
        {"refused as read-only", EVolume::eWritable, EROFS, english, 41, {}},
        {"no room as the card turned", EVolume::eTurnedReadOnly, ENOSPC, english, 41, {}},
        {"an I/O error", EVolume::eWritable, EIO, english, 45, {}},
        {"an I/O error as the card turned", EVolume::eTurnedReadOnly, EIO, english, 41, {}},
        {"refused over the hidden files", EVolume::eWritable, EUCLEAN, english, 46, both},
        {"refused over the hidden files, in Japanese", EVolume::eWritable, EUCLEAN, japanese, 46, both},
        {"refused as the card turned", EVolume::eTurnedReadOnly, EUCLEAN, english, 41, {}},
        // The names go with the refusal that found them: another write's are not this one's.
        {"refused by the card, after another write's refusal", EVolume::eWritable, EUCLEAN, english, 46, {}, false},
        {"no room", EVolume::eWritable, ENOSPC, english, 23, {}},
        {"an I/O error on a card mounted read-only", EVolume::eMountedReadOnly, EIO, english, 23, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        TextCodeTable()->SetPage(c.mPage);
        const bool mounted = c.mVolume == EVolume::eMountedReadOnly;
        ASSERT_EQ(::mount(nullptr, mRoot.c_str(), nullptr, MS_REMOUNT | MS_BIND | (mounted ? MS_RDONLY : 0), nullptr), 0)
            << std::strerror(errno);
        const CWriteStart write(mSong);
        ASSERT_TRUE(second.SetFileSystemReadOnly(c.mVolume == EVolume::eTurnedReadOnly)) << std::strerror(errno);
        if (c.mError == EUCLEAN && c.mLooked) {
            ASSERT_TRUE(UDeviceFile::NeedsCardCheck(folder, GT::EVolumeKind::eUnknown));
        }
        const std::string text = write.Failure(c.mError, 23);
        ASSERT_TRUE(second.SetFileSystemReadOnly(false)) << std::strerror(errno);

        const std::string head = TextCodeTable()->ToText(c.mPage, c.mCode);
        ASSERT_FALSE(head.empty());
        ASSERT_EQ(text.substr(0, head.size()), head);
        // The names, one a line, in the order the folder lists them.
        std::vector<std::string> named;
        std::istringstream lines(text.substr(head.size()));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "") << "the names begin on a line of their own";
        while (std::getline(lines, line)) {
            named.push_back(line);
        }
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, c.mNamed);
    }
    ::close(folder);
    ASSERT_EQ(::mount(nullptr, mRoot.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0) << std::strerror(errno);
    TextCodeTable()->SetPage(english);

    // Once the hidden files are gone, as the musician deletes them, the look finds nothing to refuse over.
    fs::remove(mSong + ".qx-copy-AbCd");
    fs::remove(mSong + ".qx-gone-005-Ab3xYz");
    const int checked = ::open(mSong.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(checked, 0);
    EXPECT_FALSE(UDeviceFile::NeedsCardCheck(checked, GT::EVolumeKind::eUnknown));
    ::close(checked);
}
