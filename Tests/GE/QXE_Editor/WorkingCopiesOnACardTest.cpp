// The working copies against a rich card's files (every note of every kit with a tone, song and
// preset tones): a kit taken in and written back unedited leaves the card as it was, a preset kit
// and a loaded tone reach the card whole, and what is kept over a pulled card is never written
// over another song's slot unless the user chooses that slot.

#include "EditorTestSupport.h"

#include "General/Com/Song.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"

using namespace EditorTest;

namespace {

// Where DRUMKIT.QX0 holds its five kit names (12 bytes each, then 4 the device keeps) and where
// its note records begin.
constexpr std::size_t kKitNames = 52;
constexpr std::size_t kKitNotes = 132;

// One line per note: number, tone group and number, pan, level and mute group.
std::string Described(const CDrumKit::CNotes& notes)
{
    std::string text;
    for (const CDrumKit::CNote& note : notes) {
        text += GT::FormatString("%ld: %d/%d pan %d level %.4f%s\n", note.mNoteNumber, note.mToneGroup, note.mToneNumber,
                                 note.mPan, note.mLevel, note.mMuteGroup ? " mute" : "");
    }
    return text;
}

// The files that differ between two snapshots of a folder, or stand in only one.
std::vector<std::string> Differing(const std::map<std::string, std::vector<char>>& before,
                                   const std::map<std::string, std::vector<char>>& after)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end() || it->second != bytes) {
            names.push_back(name);
        }
    }
    for (const auto& entry : after) {
        if (!before.count(entry.first)) {
            names.push_back(entry.first);
        }
    }
    return names;
}

struct RichCard : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(f.BuildEditor()) << f.mMonitor; }
    // Starts connected to a rich card ("RICH ONE" current), on a tmpfs when one can be mounted.
    void Connect()
    {
        mRoot = f.AddTmpfsDevice("QXCARD", "--rich");
        if (mRoot.empty()) {
            mRoot = f.AddDevice("QXCARD", "--rich");
        }
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
        ASSERT_EQ(Model().GetSong().GetName(), "RICH ONE");
        mSong = Model().GetSong().GetInfo().GetFolderPath();
        fs::copy(mSong, Original(), fs::copy_options::recursive);
        f.mAnswers->mAlerts.clear();
    }
    std::string Original() const { return mOriginal.Folder() + "song"; }
    // The row a write panel's list holds: the slot its OK writes into.
    static long& Selected(const std::string& write)
    {
        return write == "WritePattern"   ? CWritePatternModalList::sSelectedIndex
               : write == "WriteArrange" ? CWriteArrangeModalList::sSelectedIndex
                                         : CWriteDrumKitModalList::sSelectedIndex;
    }
    // A write panel opened and confirmed on the row of the slot given.
    void Write(const std::string& write, long slot)
    {
        CDomain::DoCommandFunction(write + "Panel");
        Selected(write) = slot;
        FunctionManager().Call(write, "", -1);
        EXPECT_EQ(f.TakeError(), "") << write;
    }
    // The song as the card holds it, read apart from the editor into `song`: a song that could
    // not be read holds nothing to compare, so the test ends there.
    void FreshRead(CSong& song) const
    {
        ASSERT_TRUE(song.Read(Model().GetSong().GetInfo())) << "the song read back from the card";
    }
    void ExpectSongFilesSound(const std::string& extra = std::string())
    {
        std::string output;
        EXPECT_EQ(RunTool("check_song_files.py", "'" + mSong + "' --original '" + Original() + "' " + extra, &output), 0)
            << output;
    }
    CEditorFramework f;
    std::string mRoot;
    std::string mSong;
    CTempFolder mOriginal;
};

} // namespace

TEST_F(RichCard, AKitWrittenBackUneditedLeavesItsNotesAndTonesAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<char> kitsBefore = ReadBytes(mSong + "DRUMKIT.QX0");
    auto othersBefore = Snapshot(mSong);
    othersBefore.erase("DRUMKIT.QX0");
    // Each song kit taken in and written back into its own slot; the first kit's notes 27, 35, 40
    // and 75 each play a song tone no other note uses.
    for (long k = 0; k < CDrumKits::kSongKitCount; ++k) {
        SCOPED_TRACE("kit " + std::to_string(k));
        Model().SetTemporaryDrumKit(CModel::eGroupSong, k, true, true, true);
        ASSERT_EQ(f.Integer("vs.drumKitEdit.currentNumber"), k);
        EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
        ASSERT_NE(Model().GetSong().GetDrumKit(k), nullptr) << "the song loaded after the writes";
        EXPECT_EQ(Described(Model().GetTemporaryDrumKit().GetNotes()),
                  Described(Model().GetSong().GetDrumKit(k)->GetNotes()));
        Write("WriteDrumKit", k);

        const std::vector<char> kits = ReadBytes(mSong + "DRUMKIT.QX0");
        ASSERT_EQ(kits.size(), kitsBefore.size());
        EXPECT_TRUE(std::equal(kits.begin(), kits.begin() + kKitNames, kitsBefore.begin()));
        EXPECT_TRUE(std::equal(kits.begin() + kKitNotes, kits.end(), kitsBefore.begin() + kKitNotes))
            << "the note records as they were";
        // Only the names change: the write gives the five kits the device's names.
        for (std::size_t n = 0; n < 5; ++n) {
            EXPECT_EQ(std::string(kits.data() + kKitNames + 16 * n, 12), "SONG KIT " + std::to_string(n + 1) + "  ");
        }
        auto others = Snapshot(mSong);
        others.erase("DRUMKIT.QX0");
        EXPECT_EQ(Differing(othersBefore, others), std::vector<std::string>())
            << "every tone file and the other song files as they were";
    }
    ExpectSongFilesSound();
}

TEST_F(RichCard, EveryArrangementAndPatternWrittenBackUneditedLeavesTheCardAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const auto before = Snapshot(mSong);
    // Each arrangement, read with the patterns its last step plays, back into its own slot.
    for (long a = 0; a < CArranges::kSongArrangeCount; ++a) {
        ASSERT_TRUE(Model().SetTemporaryArrange(CModel::eGroupSong, a, true, true, false));
        Write("WriteArrange", a);
    }
    // Each pattern with a name (one without cannot be written) back into its own slot.
    for (long p = 0; p < CPatterns::kSongPatternCount; ++p) {
        ASSERT_NE(Model().GetSong().GetPattern(p), nullptr) << "the song loaded after the writes";
        if (Model().GetSong().GetPattern(p)->GetName().find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        ASSERT_TRUE(Model().SetTemporaryPattern(CModel::eGroupSong, p, true, true));
        Write("WritePattern", p);
    }
    EXPECT_EQ(Differing(before, Snapshot(mSong)), std::vector<std::string>());
}

TEST_F(RichCard, APresetKitWrittenIntoASongSlotKeepsEveryAssignment)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const CDrumKits& presets = Model().GetPreset().GetDrumKits();
    ASSERT_FALSE(presets.empty());
    for (long p = 0; p < static_cast<long>(presets.size()); ++p) {
        SCOPED_TRACE("preset kit " + std::to_string(p));
        const long slot = p % CDrumKits::kSongKitCount;
        Model().SetTemporaryDrumKit(CModel::eGroupPreset, p, true, true, true);
        EXPECT_EQ(Described(Model().GetTemporaryDrumKit().GetNotes()),
                  Described(presets[static_cast<std::size_t>(p)].GetNotes()));
        Write("WriteDrumKit", slot);

        CSong song(Model().GetPreset());
        ASSERT_NO_FATAL_FAILURE(FreshRead(song));
        ASSERT_NE(song.GetDrumKit(slot), nullptr);
        long assigned = 0;
        for (const CDrumKit::CNote& note : presets[static_cast<std::size_t>(p)].GetNotes()) {
            if (note.mNoteNumber < 0) {
                continue;
            }
            ++assigned;
            const CDrumKit::CNote* written = song.GetDrumKit(slot)->GetKitNote(note.mNoteNumber);
            ASSERT_NE(written, nullptr) << note.mNoteNumber;
            EXPECT_NE(written->mToneGroup, CDrumKit::kNoTone) << note.mNoteNumber;
            EXPECT_EQ(written->mToneGroup, note.mToneGroup) << note.mNoteNumber;
            EXPECT_EQ(written->mToneNumber, note.mToneNumber) << note.mNoteNumber;
            EXPECT_EQ(written->mPan, note.mPan) << note.mNoteNumber;
        }
        EXPECT_EQ(assigned, 18);
    }
    ExpectSongFilesSound();
}

TEST_F(RichCard, AToneLoadedOntoNote35SurvivesTwoKitWrites)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    CTempFolder files;
    const std::string wav = files.Folder() + "hit.wav";
    ASSERT_EQ(EditorTest::Run("sox -q -n -r 44100 -b 16 -c 1 '" + wav + "' synth 0.3 sine 330 fade 0 0.3 0.2"), 0);
    // The working kit is the song's first kit.
    ASSERT_EQ(f.Integer("vs.drumKitEdit.currentBank"), 1);
    ASSERT_EQ(f.Integer("vs.drumKitEdit.currentNumber"), 0);
    f.Change("vs.drumKitEdit.noteNumber", 35 - 24);
    f.mHost.mChosen = wav;
    CDomain::DoCommandFunction("ToneLoad");
    ASSERT_EQ(f.TakeError(), "");
    const CDrumKit::CNote* loaded = Model().GetTemporaryDrumKit().GetKitNote(35);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->mToneGroup, 1);
    const long tone = loaded->mToneNumber;
    const std::string file = GT::FormatString("SOUND%03ld.QX0", tone);

    Write("WriteDrumKit", 0);
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
    const auto afterFirst = Snapshot(mSong);
    ASSERT_EQ(afterFirst.count(file), 1u);
    // Written again as it was taken back: nothing on the card changes.
    Write("WriteDrumKit", 0);
    EXPECT_EQ(Differing(afterFirst, Snapshot(mSong)), std::vector<std::string>());

    CSong song(Model().GetPreset());
    ASSERT_NO_FATAL_FAILURE(FreshRead(song));
    ASSERT_NE(song.GetDrumKit(0), nullptr);
    const CDrumKit::CNote* note = song.GetDrumKit(0)->GetKitNote(35);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->mToneGroup, 1);
    EXPECT_EQ(note->mToneNumber, tone);
    ExpectSongFilesSound("--tone " + file);
}

TEST_F(RichCard, WorkKeptOverAPulledCardCountsAsUnwrittenAndGoesOnlyWhereTheUserWritesIt)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // A working copy of each kind that stands for a slot of "RICH ONE", unedited and needing
    // nothing of the song: a preset arrangement and a preset kit written into song slots and
    // taken back from there, and a song pattern written into another slot.
    Model().SetTemporaryArrange(CModel::eGroupPreset, 0, true, true, true);
    Write("WriteArrange", 3);
    Model().SetTemporaryDrumKit(CModel::eGroupPreset, 2, true, true, true);
    Write("WriteDrumKit", 2);
    Model().SetTemporaryPattern(CModel::eGroupSong, 3, true, true);
    Write("WritePattern", 42);
    struct Kind {
        const char* name;
        const char* bank;
        const char* number;
        const char* isEdit;
        long slot;
    };
    const Kind kinds[] = {
        {"pattern", "vs.patternEdit.currentBank", "vs.patternEdit.currentNumber", "vs.patternEdit.isEdit", 42},
        {"arrangement", "vs.arrangeEdit.currentBank", "vs.arrangeEdit.currentNumber", "vs.arrangeEdit.isEdit", 3},
        {"kit", "vs.drumKitEdit.currentBank", "vs.drumKitEdit.currentNumber", "vs.drumKitEdit.isEdit", 2},
    };
    for (const Kind& kind : kinds) {
        ASSERT_EQ(f.Integer(kind.bank), 1) << kind.name;
        ASSERT_EQ(f.Integer(kind.number), kind.slot) << kind.name;
        ASSERT_EQ(f.Integer(kind.isEdit), 0) << kind.name;
    }
    ASSERT_FALSE(Model().IsDependSong());
    const CPattern pattern = Model().GetTemporaryPattern();
    const CArrange arrange = Model().GetTemporaryArrange();
    const CDrumKit kit = Model().GetTemporaryDrumKit();
    f.mAnswers->mAlerts.clear();

    // The card is pulled: the work stays, counted as unwritten, and nothing is said.
    EXPECT_TRUE(GT::DeviceChangeHandler()->HandleDeviceChange(GT::IDeviceChangeHandler::TypeRemove, mRoot));
    ASSERT_FALSE(Domain().IsConnect());
    for (const Kind& kind : kinds) {
        EXPECT_EQ(f.Integer(kind.isEdit), 1) << kind.name << ": the edit marker";
    }
    EXPECT_TRUE(f.mAnswers->mAlerts.empty());

    // It comes back with "RICH TWO" current, and the user connects.
    {
        std::fstream disk(mRoot + "/CORVAN/QX0/DISKINF2.QX0", std::ios::in | std::ios::out | std::ios::binary);
        disk.seekp(48);
        disk.write("0002", 4);
    }
    const auto card = Snapshot(mRoot);
    CDomain::DoCommandFunction("Connect");
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    ASSERT_EQ(Model().GetSong().GetName(), "RICH TWO");
    EXPECT_EQ(Model().GetTemporaryPattern().GetNotes(), pattern.GetNotes());
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), pattern.GetName());
    EXPECT_EQ(Model().GetTemporaryArrange().GetMaps(), arrange.GetMaps());
    EXPECT_EQ(Model().GetTemporaryArrange().GetName(), arrange.GetName());
    EXPECT_EQ(Described(Model().GetTemporaryDrumKit().GetNotes()), Described(kit.GetNotes()));

    // Nothing drops it unasked: quitting, reading a song, taking "RICH TWO"'s own slot 43 into
    // the working pattern; each refused, the work and the card stay.
    for (const int code : {12, 13, 16}) {
        f.mAnswers->mAnswers[code] = 1;
    }
    f.mAnswers->mAlerts.clear();
    EXPECT_FALSE(Domain().AskQuitApplication());
    CDomain::DoCommandFunction("ReadSongPanel");
    EXPECT_FALSE(Model().SetTemporaryPattern(CModel::eGroupSong, 42, true, true));
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({12, 13, 16}));
    EXPECT_EQ(Model().GetTemporaryPattern().GetNotes(), pattern.GetNotes());
    EXPECT_EQ(Differing(card, Snapshot(mRoot)), std::vector<std::string>());

    // Written where the user chooses, that slot alone changes.
    const std::string two = Model().GetSong().GetInfo().GetFolderPath();
    const std::string twoOriginal = mOriginal.Folder() + "two";
    fs::copy(two, twoOriginal, fs::copy_options::recursive);
    CSong before(Model().GetPreset());
    ASSERT_NO_FATAL_FAILURE(FreshRead(before));
    Write("WritePattern", 42);
    EXPECT_EQ(Differing(card, Snapshot(mRoot)),
              std::vector<std::string>({fs::relative(two + "PATTERN.QX0", mRoot).string()}));
    CSong after(Model().GetPreset());
    ASSERT_NO_FATAL_FAILURE(FreshRead(after));
    for (long p = 0; p < CPatterns::kSongPatternCount; ++p) {
        EXPECT_EQ(after.GetPattern(p)->GetNotes(), p == 42 ? pattern.GetNotes() : before.GetPattern(p)->GetNotes()) << p;
    }
    std::string output;
    EXPECT_EQ(RunTool("check_song_files.py", "'" + two + "' --original '" + twoOriginal + "'", &output), 0) << output;
}
