// WAV and AIFF files made by sox imported as song tones onto a fixture device folder: what is
// accepted, how the slot is chosen, what the kit note becomes, that the written tone file
// passes the independent checker, and that nothing changes on a refusal.

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Com/SynthesizeGenerator.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXImporter.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneImporter.h"
#include "General/Verso/ToneSlotsOnCard.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include "Tests/EndToEnd/SyscallHold.h"
#include "Tests/General/PreviewTestSupport.h"
#include "Tests/General/RefusingVolume.h"
#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ToneImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFixture = QxTest::WriteSongFixture(mTemp.Path() / "volume");
        mSong = std::make_unique<CSong>(QxTest::LoadedPreset());
        CSong::CInfo info;
        info.SetFolderPath(mFixture.mSongFolder.string());
        info.SetName("MY SONG");
        ASSERT_TRUE(mSong->Read(info));
        fs::create_directories(mTemp.Path() / "data");
        mSavedDataFolder = Zul().mDataFolder;
        Zul().mDataFolder = (mTemp.Path() / "data").string() + "/";
    }
    void TearDown() override { Zul().mDataFolder = mSavedDataFolder; }

    // A file made by sox in the temporary folder: its format options, then the generator.
    std::string Sox(const std::string& name, const std::string& format, const std::string& effects)
    {
        const fs::path path = mTemp.Path() / name;
        // The generator runs at the output's rate, so that "Ns" counts output frames.
        const std::size_t rate = format.find("-r ");
        const std::string inputRate = rate == std::string::npos ? "" : format.substr(rate, format.find(' ', rate + 3) - rate);
        const std::string command =
            "sox -D " + inputRate + " -n " + format + " '" + path.string() + "' " + effects + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path.string();
    }
    std::string Tone(long frames, const std::string& name, const std::string& format = "-r 44100 -b 16 -c 1")
    {
        return Sox(name, format, "synth " + std::to_string(frames) + "s sine 1000 vol 0.5");
    }
    // The card as the fixture makes it, whatever a case before did to it.
    void ResetCard()
    {
        fs::remove_all(mFixture.mSongFolder);
        mFixture = QxTest::WriteSongFixture(mTemp.Path() / "volume");
    }
    std::string ToneFilePath(long slot) const
    {
        return mFixture.SongFolder() + CToneFile::ToBaseName(slot) + AQxFile::GetExtensionName();
    }
    int Check(const std::string& toneFile)
    {
        std::string output;
        const int status = QxTest::RunTool("check_song_files.py",
                                           "'" + mFixture.mSongFolder.string() + "' --tone " + toneFile, &output);
        EXPECT_EQ(status, 0) << output;
        return status;
    }

    QxTest::CTempFolder mTemp;
    QxTest::SSongFixture mFixture;
    std::unique_ptr<CSong> mSong;
    std::string mSavedDataFolder;
};

TEST_F(ToneImport, SoxFilesOfEachKind)
{
    struct Case {
        const char* name;
        const char* format;
        long frames;
        long toneFrames; // 0: refused
    };
    const Case cases[]{
        {"s16-mono.wav", "-r 44100 -b 16 -c 1", 10007, 10000},
        {"s16-stereo.wav", "-r 44100 -b 16 -c 2", 10007, 10000},
        {"u8-mono.wav", "-r 44100 -b 8 -c 1", 8000, 8000},
        {"s8-stereo.aif", "-r 44100 -b 8 -c 2", 5000, 4992},
        {"s16-mono.aif", "-r 44100 -b 16 -c 1", 4410, 4400},
        {"long.wav", "-r 44100 -b 16 -c 2", 300000, 300000},
        {"s24-mono.wav", "-r 44100 -b 24 -c 1", 10000, 0},
        {"s24-stereo.aif", "-r 44100 -b 24 -c 2", 10000, 0},
        {"r48000.wav", "-r 48000 -b 16 -c 1", 10000, 0},
        {"r22050.wav", "-r 22050 -b 16 -c 1", 10000, 0},
        {"three-channels.wav", "-r 44100 -b 16 -c 3", 10000, 0},
        {"short.wav", "-r 44100 -b 16 -c 1", 4409, 0},
        {"over-budget.wav", "-r 44100 -b 16 -c 1", CDrumKit::kMaxToneFrames + 1, 0},
        {"too-big.wav", "-r 44100 -b 16 -c 2", 1200000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Tone(c.frames, c.name, c.format);
        CDrumKit kit = mSong->GetDrumKits()[1];
        const CDrumKit kitBefore = kit;
        const CTones tonesBefore = mSong->GetTones();
        const bool imported = CQXImporter::ImportWave(path, 50, kit, *mSong);
        ASSERT_EQ(imported, c.toneFrames != 0);
        if (!imported) {
            EXPECT_EQ(kit, kitBefore);
            EXPECT_EQ(mSong->GetTones(), tonesBefore);
            continue;
        }
        const CDrumKit::CNote* note = kit.GetKitNote(50);
        ASSERT_NE(note, nullptr);
        ASSERT_EQ(note->mToneGroup, 1);
        const long slot = note->mToneNumber;
        const CTone& tone = mSong->GetTones()[static_cast<std::size_t>(slot)];
        EXPECT_EQ(tone.mEnd, c.toneFrames - 1);
        EXPECT_EQ(tone.mToneId, CSong::ToToneId(slot));
        EXPECT_EQ(SongWaveBuffers()[static_cast<std::size_t>(slot)].size(), static_cast<std::size_t>(c.toneFrames));
        const CBufferedWaveSamples::CEntry* entry = BufferedWaveSamples().FindObject(CSong::ToWaveId(slot));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetSize(), c.toneFrames);
        EXPECT_EQ(entry->GetData(), SongWaveBuffers()[static_cast<std::size_t>(slot)].data());

        CTone readTone;
        std::vector<double> readSamples;
        ASSERT_TRUE(CToneFile().Read(ToneFilePath(slot), readTone, readSamples));
        EXPECT_EQ(readSamples.size(), static_cast<std::size_t>(c.toneFrames));
        Check(CToneFile::ToBaseName(slot) + AQxFile::GetExtensionName());
        EXPECT_FALSE(fs::exists(mTemp.Path() / "data" / "SOUNDnnn.QX0"));
        // The next case starts from the fixture's tones again.
        mSong->GetTones()[static_cast<std::size_t>(slot)] = CTone();
    }
}

TEST_F(ToneImport, StereoIsTheMeanOfItsChannels)
{
    const std::string left = Tone(10007, "left.wav");
    const std::string silent = Sox("silent.wav", "-r 44100 -b 16 -c 1", "synth 10007s sine 1000 vol 0");
    const fs::path stereo = mTemp.Path() / "stereo.wav";
    ASSERT_EQ(std::system(("sox -D -M '" + left + "' '" + silent + "' '" + stereo.string() + "'").c_str()), 0);

    const CToneImporter importer;
    const auto mono = importer.ReadFile(left);
    const auto mixed = importer.ReadFile(stereo.string());
    ASSERT_TRUE(mono && mixed);
    ASSERT_EQ(mixed->size(), 10007u);
    for (std::size_t i = 0; i < mixed->size(); ++i) {
        ASSERT_NEAR((*mixed)[i], (*mono)[i] / 2.0, 1e-9) << i;
    }
}

TEST_F(ToneImport, SlotChoiceAndTheKitNote)
{
    const std::string path = Tone(5000, "tone.wav");
    struct Case {
        const char* name;
        long kitIndex;
        long noteNumber;
        long songTone; // -1: keep the note's tone
        long expectedSlot;
        bool muteGroup;
    };
    const Case cases[]{
        // Kit 0's note 36 plays song tone 3, which the song's stored kit 0 still plays.
        {"song tone the stored kit uses", 0, 36, -1, 0, false},
        {"preset tone", 1, 42, -1, 0, true},
        {"song tone no other note uses", 1, 46, 9, 9, true},
        {"no tone", 1, 60, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the card the song was read from: a tone file an earlier case
        // put into slot 0 would keep the slot taken.
        fs::remove(ToneFilePath(0));
        CSong song(*mSong);
        CDrumKit kit = song.GetDrumKits()[static_cast<std::size_t>(c.kitIndex)];
        CDrumKit::CNote* note = kit.GetKitNote(c.noteNumber);
        ASSERT_NE(note, nullptr);
        if (c.songTone >= 0) {
            note->mToneGroup = 1;
            note->mToneNumber = static_cast<unsigned char>(c.songTone);
        }
        note->mLevel = 0.25;
        note->mPan = 3;
        const CTone slot3 = song.GetTones()[3];
        ASSERT_TRUE(CToneImporter().Import(path, song, kit, c.noteNumber));
        EXPECT_EQ(note->mToneNumber, c.expectedSlot);
        EXPECT_EQ(note->mToneGroup, 1);
        EXPECT_EQ(note->mMuteGroup, c.muteGroup);
        EXPECT_EQ(note->mLevel, 1.0);
        EXPECT_EQ(note->mPan, 64);
        EXPECT_EQ(note->mVoiceId, CSong::ToVoiceId(c.noteNumber));
        EXPECT_EQ(song.GetTones()[3], slot3);
        EXPECT_EQ(song.GetTones()[static_cast<std::size_t>(c.expectedSlot)].mEnd, 4991);
        // The stored kits are not the import's to change.
        for (std::size_t k = 0; k < song.GetDrumKits().size(); ++k) {
            EXPECT_EQ(song.GetDrumKits()[k].GetNotes(), mSong->GetDrumKits()[k].GetNotes()) << k;
        }
    }
}

TEST_F(ToneImport, NoFreeSlotACutOffWriteOrNoNoteWriteNothing)
{
    const std::string path = Tone(5000, "tone.wav");
    const auto deviceFileBefore = QxTest::ReadBytes(mFixture.mSongFolder / "SOUND009.QX0");

    CSong full(*mSong);
    for (long slot = 0; slot < CTones::kSongToneCount; ++slot) {
        full.GetTones()[static_cast<std::size_t>(slot)].mToneId = CSong::ToToneId(slot);
    }
    CDrumKit kit = full.GetDrumKits()[1];
    EXPECT_FALSE(CToneImporter().Import(path, full, kit, 38));
    EXPECT_FALSE(CToneImporter().Import(path, full, kit, 23)); // outside the kit
    EXPECT_FALSE(fs::exists(ToneFilePath(0)));

    // A write the card cuts off: the device's file stays as it was, and so does the song.
    CSong song(*mSong);
    CDrumKit kit0 = song.GetDrumKits()[1];
    kit0.GetKitNote(46)->mToneGroup = 1;
    kit0.GetKitNote(46)->mToneNumber = 9;
    const CTones tonesBefore = song.GetTones();
    const CSong::CToneFiles filesBefore = song.GetToneFiles();
    UDeviceFile::InjectWriteFault(1, 100, UDeviceFile::EFault::eFail);
    EXPECT_FALSE(CToneImporter().Import(path, song, kit0, 46));
    UDeviceFile::ClearWriteFault();
    EXPECT_EQ(song.GetTones(), tonesBefore);
    EXPECT_EQ(song.GetToneFiles(), filesBefore);
    EXPECT_EQ(QxTest::ReadBytes(mFixture.mSongFolder / "SOUND009.QX0"), deviceFileBefore);
}

// Another copy of the editor on the card (two users, or two data folders) loads tones and writes
// kits that this copy never read: an import here takes a slot of its own and writes over none
// of them.
TEST_F(ToneImport, TonesAnotherCopyPutOnTheCardAreNotWrittenOver)
{
    const std::string mine = Tone(5000, "mine.wav");
    const std::string theirs = Tone(6000, "theirs.wav");
    const CSong::CInfo info = mSong->GetInfo();
    struct Case {
        const char* what;
        // What happens on the card before this copy imports onto note 45 of its kit 1.
        std::function<void(CSong& song, CDrumKit& kit)> before;
    };
    const Case cases[] = {
        {"a tone the other loaded into a slot this copy holds empty",
         [&](CSong&, CDrumKit&) {
             CSong other(QxTest::LoadedPreset());
             ASSERT_TRUE(other.Read(info));
             CDrumKit kit = other.GetDrumKits()[1];
             ASSERT_TRUE(CToneImporter().Import(theirs, other, kit, 42));
             ASSERT_EQ(kit.GetKitNote(42)->mToneNumber, 0);
         }},
        // Note 45 alone plays slot 0 in this copy; the other, reading after, gave it to a kit.
        {"this copy's tone that a kit the other wrote plays too",
         [&](CSong& song, CDrumKit& kit) {
             ASSERT_TRUE(CToneImporter().Import(theirs, song, kit, 45));
             ASSERT_EQ(kit.GetKitNote(45)->mToneNumber, 0);
             CSong other(QxTest::LoadedPreset());
             ASSERT_TRUE(other.Read(info));
             CDrumKit otherKit = other.GetDrumKits()[2];
             otherKit.GetKitNote(50)->mToneGroup = 1;
             otherKit.GetKitNote(50)->mToneNumber = 0;
             ASSERT_TRUE(other.WriteDrumKit(2, otherKit));
         }},
        // Note 45 alone plays slot 0 in this copy, but the file there is no longer the one this
        // copy wrote: another copy renamed one of its own over it.
        {"this copy's tone whose file another copy replaced",
         [&](CSong& song, CDrumKit& kit) {
             ASSERT_TRUE(CToneImporter().Import(theirs, song, kit, 45));
             ASSERT_EQ(kit.GetKitNote(45)->mToneNumber, 0);
             const fs::path staged = mFixture.mSongFolder / ".staged";
             fs::copy_file(mFixture.mSongFolder / "SOUND003.QX0", staged);
             fs::rename(staged, ToneFilePath(0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCard();
        CSong song(QxTest::LoadedPreset());
        ASSERT_TRUE(song.Read(info));
        CDrumKit kit = song.GetDrumKits()[1];
        c.before(song, kit);
        const auto slot0 = QxTest::ReadBytes(ToneFilePath(0));
        ASSERT_FALSE(slot0.empty());

        ASSERT_TRUE(CToneImporter().Import(mine, song, kit, 45));
        EXPECT_EQ(kit.GetKitNote(45)->mToneNumber, 1);
        EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(0)), slot0);
        EXPECT_EQ(Check(CToneFile::ToBaseName(1) + AQxFile::GetExtensionName()), 0);
    }
}

// Two copies of the editor on one card, each holding the song as it read it. A tone the other
// has loaded, and not yet written with a kit, is not this copy's: neither a kit written here nor
// the song cleaned here (as reading another song or disconnecting does) deletes it, and the
// other's kit written afterwards plays it. The tone files this copy read with the song or loaded
// itself and that none of its kits plays go as they always did.
TEST_F(ToneImport, ToneFilesAnotherCopyLoadedSurviveThisCopysCleanUp)
{
    const std::string theirs = Tone(6000, "theirs.wav");
    const std::string mine = Tone(5000, "mine.wav");
    const CSong::CInfo info = mSong->GetInfo();
    struct SOther {
        const char* what;
        long songTone; // the tone of note 46 of the other's kit 1 before the load; -1 as read
        long slot;     // where the other's tone lands
        long mySlot;   // and this copy's
    };
    const SOther others[] = {
        {"in a slot this copy holds empty", -1, 0, 1},
        // Slot 9's file, read by both and played by no kit, is renamed over by the other's load.
        {"over a file this copy read and no kit plays", 9, 9, 0},
    };
    struct SCleanUp {
        const char* what;
        std::function<bool(CSong&)> clean;
    };
    const SCleanUp cleanUps[] = {
        {"a kit written",
         [](CSong& song) {
             CDrumKit kit = song.GetDrumKits()[2];
             kit.GetKitNote(38)->mPan = 99;
             return song.WriteDrumKit(2, kit);
         }},
        {"the song cleaned", [](CSong& song) { return song.CleanSongTones(true); }},
    };
    for (const SOther& other : others) {
        for (const SCleanUp& cleanUp : cleanUps) {
            SCOPED_TRACE(std::string(other.what) + ", " + cleanUp.what);
            ResetCard();
            CSong here(QxTest::LoadedPreset());
            CSong there(QxTest::LoadedPreset());
            ASSERT_TRUE(here.Read(info));
            ASSERT_TRUE(there.Read(info));

            CDrumKit theirKit = there.GetDrumKits()[1];
            if (other.songTone >= 0) {
                theirKit.GetKitNote(46)->mToneGroup = 1;
                theirKit.GetKitNote(46)->mToneNumber = static_cast<unsigned char>(other.songTone);
            }
            ASSERT_TRUE(CToneImporter().Import(theirs, there, theirKit, 46));
            ASSERT_EQ(theirKit.GetKitNote(46)->mToneNumber, other.slot);
            const auto theirTone = QxTest::ReadBytes(ToneFilePath(other.slot));
            // This copy loads a tone too, into a working kit it then leaves unwritten.
            CDrumKit myKit = here.GetDrumKits()[1];
            ASSERT_TRUE(CToneImporter().Import(mine, here, myKit, 60));
            ASSERT_EQ(myKit.GetKitNote(60)->mToneNumber, other.mySlot);

            ASSERT_TRUE(cleanUp.clean(here));
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(other.slot)), theirTone) << "the other's tone stands, whole";
            EXPECT_FALSE(fs::exists(ToneFilePath(other.mySlot))) << "this copy's tone no kit plays goes";
            EXPECT_EQ(fs::exists(ToneFilePath(9)), other.slot == 9) << "slot 9 as read, played by no kit, goes";
            EXPECT_TRUE(fs::exists(ToneFilePath(3))) << "kit 0 plays slot 3";

            // The other writes its kit: it plays the tone, which stays on the card.
            ASSERT_TRUE(there.WriteDrumKit(1, theirKit));
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(other.slot)), theirTone);
            CSong card(QxTest::LoadedPreset());
            ASSERT_TRUE(card.Read(info));
            const CDrumKit::CNote* note = card.GetDrumKits()[1].GetKitNote(46);
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->mToneGroup, 1);
            EXPECT_EQ(note->mToneNumber, other.slot);
            ASSERT_NE(note->GetSongTone(), nullptr);
            EXPECT_EQ(note->GetSongTone()->mEnd, 5999);
            EXPECT_EQ(Check(CToneFile::ToBaseName(other.slot) + AQxFile::GetExtensionName()), 0);
        }
    }
}

// A tone replaced on a card with room for what it grows by, but not for a second whole copy:
// the room check says yes, so the write must succeed too; a write that fails part way puts the
// old tone back.
TEST_F(ToneImport, ReplacingAToneNeedsRoomOnlyForWhatItGrowsBy)
{
    QxTest::StTmpfs card(mTemp.Path() / "card", "size=1m");
    if (card.Error() != 0) {
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(card.Error()) << ")");
    }
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(card.Path());
    CSong song(QxTest::LoadedPreset());
    CSong::CInfo info;
    info.SetFolderPath(fixture.SongFolder());
    info.SetName("MY SONG");
    ASSERT_TRUE(song.Read(info));
    CDrumKit kit = song.GetDrumKits()[1];
    kit.GetKitNote(46)->mToneGroup = 1;
    kit.GetKitNote(46)->mToneNumber = 9;
    const fs::path slot9 = fixture.mSongFolder / "SOUND009.QX0";

    // Slot 9 first holds a tone of about 80 KB.
    ASSERT_TRUE(CToneImporter().Import(Tone(40000, "old.wav"), song, kit, 46));
    ASSERT_EQ(kit.GetKitNote(46)->mToneNumber, 9);
    const auto oldTone = QxTest::ReadBytes(slot9);

    // Then the card is filled up to 64 KB free: room for the ~40 KB the new tone (~120 KB) adds,
    // not for the whole of it.
    long long total = 0;
    long long free = 0;
    ASSERT_TRUE(GT::GetDriveCapacity(card.Path(), total, free));
    const long long keep = 64 * 1024;
    ASSERT_GT(free, keep);
    QxTest::WriteBytes(fs::path(card.Path()) / "filler", std::vector<unsigned char>(static_cast<std::size_t>(free - keep), 1));
    ASSERT_TRUE(GT::GetDriveCapacity(card.Path(), total, free));
    const std::string newPath = Tone(60000, "new.wav");
    ASSERT_LT(free, static_cast<long long>(CTone::ToFileSize(60000)));

    struct Case {
        const char* what;
        int faultPass; // 0: no fault
        bool imported;
    };
    const Case cases[] = {
        {"a write cut off part way keeps the old tone", 1, false},
        {"the replacement fits in place", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(song.CheckToneDriveCapacity(9, 60000));
        const auto before = QxTest::ReadBytes(slot9);
        if (c.faultPass > 0) {
            UDeviceFile::InjectWriteFault(c.faultPass, 1000);
        }
        const bool imported = CToneImporter().Import(newPath, song, kit, 46);
        UDeviceFile::ClearWriteFault();
        EXPECT_EQ(imported, c.imported);
        if (c.imported) {
            EXPECT_GT(QxTest::ReadBytes(slot9).size(), oldTone.size());
            std::string output;
            EXPECT_EQ(QxTest::RunTool("check_song_files.py",
                                      "'" + fixture.mSongFolder.string() + "' --tone-only --tone SOUND009.QX0", &output),
                      0)
                << output;
        } else {
            EXPECT_EQ(QxTest::ReadBytes(slot9), before);
        }
        // Nothing else is left on the card.
        EXPECT_EQ(std::distance(fs::directory_iterator(fixture.mSongFolder), fs::directory_iterator()),
                  std::distance(fs::directory_iterator(mFixture.mSongFolder), fs::directory_iterator()));
    }
}

TEST_F(ToneImport, VoicesOfTheReplacedWaveAreStoppedFirst)
{
    QxTest::COfflineOutput output;
    struct StOutput {
        explicit StOutput(CPreview::IOutput* o) { Preview()->SetOutput(o); }
        ~StOutput() { Preview()->SetOutput(nullptr); }
    } installed(&output);
    const std::string path = Tone(6000, "tone.wav");

    CDrumKit kit = mSong->GetDrumKits()[1];
    kit.GetKitNote(46)->mToneGroup = 1;
    kit.GetKitNote(46)->mToneNumber = 9;
    ASSERT_NE(BufferedWaveSamples().FindObject(CSong::ToWaveId(9)), nullptr);
    {
        CSynthesizeGenerator::CModifier modifier(output.mSynth);
        SVoiceSetupInfo setup;
        setup.mVoiceId = "held";
        setup.mWaveId = CSong::ToWaveId(9);
        setup.mLoopType = 1; // forward loop: it would sound for ever
        setup.mEnd = -1;
        ASSERT_GE(output.mSynth.AddVoice(modifier.mLocker, setup, CSynthesizeGenerator::AddVoiceModeAdd), 0);
        ASSERT_NE(output.mSynth.FindVoice(modifier.mLocker, "held"), nullptr);
    }
    std::vector<std::int16_t> mix;
    output.Pull(64, mix);

    ASSERT_TRUE(CToneImporter().Import(path, *mSong, kit, 46));
    {
        CSynthesizeGenerator::CModifier modifier(output.mSynth);
        EXPECT_EQ(output.mSynth.FindVoice(modifier.mLocker, "held"), nullptr);
    }
    output.Pull(64, mix); // the address sanitizer would see a voice reading freed samples
}

} // namespace

namespace {

TEST(ToneImportLength, MinimumBudgetAndCut)
{
    // Another note of the kit plays a song tone of 580,000 frames.
    CTones songTones(CTones::kSongToneCount);
    songTones[0].mToneId = CSong::ToToneId(0);
    songTones[0].mWaveId = "toneImportLength.wave";
    QxTest::CacheWave(songTones[0].mWaveId, std::vector<double>(580000, 0.0));
    CDrumKit kit(QxTest::LoadedPreset().GetTones(), &songTones);
    for (long i = 0; i < CDrumKit::kNoteCount; ++i) {
        CDrumKit::CNote note(&kit);
        note.mNoteNumber = CDrumKit::IndexToNoteNumber(i);
        kit.GetNotes().push_back(note);
    }
    kit.GetKitNote(40)->mToneGroup = 1;
    kit.GetKitNote(40)->mToneNumber = 0;
    const CDrumKit::CNote& target = *kit.GetKitNote(50);

    struct Case {
        long frames;
        long kept; // -1: refused
    };
    const Case cases[]{{9824, 9824}, {9825, -1}, {9000, 8992}};
    for (const auto& c : cases) {
        std::vector<double> samples(static_cast<std::size_t>(c.frames), 0.5);
        EXPECT_EQ(CToneImporter().FixFrameCount(samples, kit, target), c.kept >= 0) << c.frames;
        if (c.kept >= 0) {
            EXPECT_EQ(samples.size(), static_cast<std::size_t>(c.kept)) << c.frames;
        }
    }
    kit.GetKitNote(40)->mToneNumber = CDrumKit::kNoTone;
    std::vector<double> shortest(4410, 0.0);
    EXPECT_TRUE(CToneImporter().FixFrameCount(shortest, kit, target));
    EXPECT_EQ(shortest.size(), 4400u);
    std::vector<double> tooShort(4409, 0.0);
    EXPECT_FALSE(CToneImporter().FixFrameCount(tooShort, kit, target));
    BufferedWaveSamples().RemoveObject(songTones[0].mWaveId);
}

} // namespace

namespace {

// The 80-bit extended number an AIFF file stores its rate in, big-endian.
std::vector<unsigned char> Extended(double value)
{
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent); // value = fraction * 2^exponent, 0.5 <= fraction < 1
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    const unsigned biased = static_cast<unsigned>(exponent - 1 + 16383);
    std::vector<unsigned char> bytes{static_cast<unsigned char>(biased >> 8), static_cast<unsigned char>(biased)};
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>(mantissa >> shift));
    }
    return bytes;
}

TEST_F(ToneImport, AiffRatesRoundToTheNearestWholeRate)
{
    const std::string made = Tone(5000, "rate.aif");
    std::vector<unsigned char> bytes = QxTest::ReadBytes(made);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t comm = text.find("COMM");
    ASSERT_NE(comm, std::string::npos);
    // After the chunk header: channels (2), frames (4), bits (2), then the rate.
    const std::size_t rateAt = comm + 8 + 8;
    ASSERT_LE(rateAt + 10, bytes.size());
    struct Case {
        double rate;
        bool accepted;
    };
    const Case cases[]{{44100.0, true}, {44100.4, true}, {44099.5, true}, {44100.5, false}, {44099.4, false}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> rate = Extended(c.rate);
        std::copy(rate.begin(), rate.end(), bytes.begin() + static_cast<long>(rateAt));
        const fs::path path = mTemp.Path() / "patched.aif";
        QxTest::WriteBytes(path, bytes);
        EXPECT_EQ(CToneImporter().ReadFile(path.string()) != nullptr, c.accepted) << c.rate;
    }
}

} // namespace

namespace {

// The file at path made anew as another inode with the same bytes and times, as FAT gives a file
// a new inode number whenever the kernel builds its inode again.
void Renumber(const fs::path& path)
{
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    const fs::path copy = path.string() + ".renumbered";
    fs::copy_file(path, copy);
    fs::rename(copy, path);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_NE(after.st_ino, status.st_ino);
}

// The file at path changed in place, the same inode, its time put back as it was unless the
// change is the time itself.
void ChangeInPlace(const fs::path& path, const std::function<void(std::vector<unsigned char>&)>& change, long seconds)
{
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    std::vector<unsigned char> bytes = QxTest::ReadBytes(path);
    change(bytes);
    if (bytes != QxTest::ReadBytes(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
        ::close(fd);
    }
    struct timespec times[2] = {status.st_atim, status.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, status.st_ino);
}

std::vector<std::string> AsideNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".qx-", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace

// A tone file this copy read with the song (slot 9, which no kit plays) or loaded itself, then
// given a new inode number with the same bytes and time, as FAT does whenever the kernel forgets
// the file: still this copy's own, so the clean-up deletes it, and a tone loaded again onto the
// note keeps the note's slot. A file at the same inode whose bytes, size or time are not what
// this copy read or wrote is another's: it stays, whole, and reloading takes a fresh slot.
TEST_F(ToneImport, OwnToneFilesAreKnownByTheirBytesAndTimeNotTheirInode)
{
    const std::string loaded = Tone(5000, "loaded.wav");
    const std::string again = Tone(5200, "again.wav");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool own;
    };
    const Case cases[] = {
        {"renumbered, the same bytes and time", [](const fs::path& path) { Renumber(path); }, true},
        {"the same inode, other bytes of the same size",
         [](const fs::path& path) { ChangeInPlace(path, [](auto& bytes) { bytes[bytes.size() / 2] ^= 0x01; }, 0); }, false},
        {"the same inode, another size",
         [](const fs::path& path) { ChangeInPlace(path, [](auto& bytes) { bytes.push_back(0); }, 0); }, false},
        {"the same inode and bytes, another time",
         [](const fs::path& path) { ChangeInPlace(path, [](auto&) {}, 2); }, false},
    };
    const CSong::CInfo info = mSong->GetInfo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCard();
        CSong song(QxTest::LoadedPreset());
        ASSERT_TRUE(song.Read(info));
        CDrumKit kit = song.GetDrumKits()[1];
        ASSERT_TRUE(CToneImporter().Import(loaded, song, kit, 60));
        const long slot = kit.GetKitNote(60)->mToneNumber;
        ASSERT_EQ(slot, 0);

        for (const long changed : {9L, slot}) {
            c.change(ToneFilePath(changed));
        }
        const auto changed0 = QxTest::ReadBytes(ToneFilePath(slot));
        const auto changed9 = QxTest::ReadBytes(ToneFilePath(9));
        // Loaded again onto the same note: its own slot while the file there is its own.
        ASSERT_TRUE(CToneImporter().Import(again, song, kit, 60));
        EXPECT_EQ(kit.GetKitNote(60)->mToneNumber, c.own ? slot : 1);
        if (!c.own) {
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(slot)), changed0) << "another's file is not written over";
        }
        // No kit of the song plays the loaded tone or slot 9: the clean-up deletes what is
        // this copy's own of them.
        ASSERT_TRUE(song.CleanSongTones(true));
        EXPECT_EQ(fs::exists(ToneFilePath(9)), !c.own);
        EXPECT_EQ(fs::exists(ToneFilePath(slot)), !c.own);
        EXPECT_FALSE(fs::exists(ToneFilePath(1))) << "the tone loaded again, this copy's own";
        if (!c.own) {
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(slot)), changed0) << "stays whole";
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), changed9) << "stays whole";
        }
        EXPECT_TRUE(fs::exists(ToneFilePath(3))) << "kit 0 plays slot 3";
        EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>()) << "nothing left under a private name";
    }
}

// Two copies of the editor on one card. This copy's clean-up takes the kit file's lock, which a
// kit write of the other holds from its write through its check that the tones its kit plays are
// on the card: while the other writes, the clean-up waits, and then sees the kit just written,
// which plays slot 9 (read by both, played by no kit before), so the tone stays. In the other
// order, the clean-up here deletes slot 9 first, and the other's kit write that plays it puts it
// back from the other's memory before its kit counts as written; when that cannot be done, its
// kit is not written and it says so.
TEST_F(ToneImport, NoKitOnTheCardPlaysAToneAnotherCopysCleanUpDeleted)
{
    const CSong::CInfo info = mSong->GetInfo();
    const auto playsSlot9 = [](CSong& song) {
        CDrumKit kit = song.GetDrumKits()[1];
        kit.GetKitNote(46)->mToneGroup = 1;
        kit.GetKitNote(46)->mToneNumber = 9;
        return kit;
    };
    const auto cardPlaysSlot9 = [&] {
        CSong card(QxTest::LoadedPreset());
        EXPECT_TRUE(card.Read(info));
        const CDrumKit::CNote* note = card.GetDrumKits()[1].GetKitNote(46);
        return note != nullptr && note->mToneGroup == 1 && note->mToneNumber == 9;
    };
    const fs::path kitFile = mFixture.mSongFolder / "DRUMKIT.QX0";

    {
        SCOPED_TRACE("the other's kit write first");
        CSong here(QxTest::LoadedPreset());
        CSong there(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        ASSERT_TRUE(there.Read(info));
        const CDrumKit theirKit = playsSlot9(there);
        // The other's write holds the kit file's lock when this copy's clean-up begins.
        const int held = ::open(kitFile.c_str(), O_RDWR);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const pid_t cleaner = ::fork();
        ASSERT_GE(cleaner, 0);
        if (cleaner == 0) {
            ::close(held);
            UDeviceFile::InjectStopAtLockWait();
            ::_exit(here.CleanSongTones(true) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(cleaner, &status, WUNTRACED), cleaner);
        const bool waited = WIFSTOPPED(status);
        EXPECT_TRUE(waited) << "the clean-up waits for the kit file: " << status;
        ::close(held);
        if (waited) {
            ASSERT_TRUE(there.WriteDrumKit(1, theirKit));
            ::kill(cleaner, SIGCONT);
            ASSERT_EQ(::waitpid(cleaner, &status, 0), cleaner);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(cardPlaysSlot9());
        EXPECT_TRUE(fs::exists(ToneFilePath(9))) << "the tone a kit on the card plays stays";
    }

    struct Case {
        const char* what;
        bool putBackFails;
    };
    for (const Case& c : {Case{"this copy's clean-up first", false}, Case{"and the tone cannot be put back", true}}) {
        SCOPED_TRACE(c.what);
        ResetCard();
        CSong here(QxTest::LoadedPreset());
        CSong there(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        ASSERT_TRUE(there.Read(info));
        const auto tone9 = QxTest::ReadBytes(ToneFilePath(9));
        ASSERT_TRUE(here.CleanSongTones(true));
        ASSERT_FALSE(fs::exists(ToneFilePath(9))) << "no kit on the card plays slot 9";
        const auto kitsBefore = QxTest::ReadBytes(kitFile);

        if (c.putBackFails) {
            // The kit file's pass, then the tone's.
            UDeviceFile::InjectWriteFault(2, 100, UDeviceFile::EFault::eFail);
        }
        bool kitWritten = false;
        EXPECT_EQ(there.WriteDrumKit(1, playsSlot9(there), &kitWritten), !c.putBackFails);
        UDeviceFile::ClearWriteFault();
        EXPECT_EQ(kitWritten, !c.putBackFails);
        if (c.putBackFails) {
            EXPECT_EQ(QxTest::ReadBytes(kitFile), kitsBefore) << "the kit is not written";
            EXPECT_FALSE(cardPlaysSlot9());
            EXPECT_EQ(there.GetDrumKits()[1].GetKitNote(46)->mToneNumber, mSong->GetDrumKits()[1].GetKitNote(46)->mToneNumber);
            continue;
        }
        EXPECT_TRUE(cardPlaysSlot9());
        ASSERT_TRUE(fs::exists(ToneFilePath(9))) << "put back from the other's memory";
        CTone tone;
        std::vector<double> samples;
        ASSERT_TRUE(CToneFile().Read(ToneFilePath(9), tone, samples));
        EXPECT_EQ(samples.size(), 4400u);
        EXPECT_EQ(Check(CToneFile::ToBaseName(9) + AQxFile::GetExtensionName()), 0);
        // Put back, it is the other's own: its clean-up deletes it once no kit plays it.
        CDrumKit plain = there.GetDrumKits()[1];
        plain.GetKitNote(46)->mToneGroup = 0;
        ASSERT_TRUE(there.WriteDrumKit(1, plain));
        EXPECT_FALSE(fs::exists(ToneFilePath(9)));
    }
}

// Two copies read the song. The other takes slot 3's tone off the only note that plays it and
// writes that kit, so its clean-up deletes SOUND003; it then loads a tone of its own onto another
// kit's note, which takes the freed slot, and writes that kit. This copy's kit 0 still plays
// slot 3, this copy's tone: written now, it would play the other's tone under this copy's name
// for it. It is refused with the kit file as it was, the other's tone whole, and the file named.
// And a tone that must go back onto the card never goes over a file another copy puts at its
// name between the look and the write.
TEST_F(ToneImport, AKitWriteNeverTakesAToneAnotherCopyPutInItsSlot)
{
    const CSong::CInfo info = mSong->GetInfo();
    const fs::path kitFile = mFixture.mSongFolder / "DRUMKIT.QX0";
    const std::string theirs = Tone(6000, "theirs.wav");
    const auto tone3 = QxTest::ReadBytes(ToneFilePath(3));
    // Slots 0 to 2 are played by kit 2, so that the other's tone takes the first free slot, 3.
    {
        for (long slot : {0L, 1L, 2L}) {
            fs::copy_file(ToneFilePath(3), ToneFilePath(slot));
        }
        CSong setUp(QxTest::LoadedPreset());
        ASSERT_TRUE(setUp.Read(info));
        CDrumKit kit = setUp.GetDrumKits()[2];
        for (long slot : {0L, 1L, 2L}) {
            CDrumKit::CNote* note = kit.GetKitNote(60 + slot);
            note->mToneGroup = 1;
            note->mToneNumber = static_cast<unsigned char>(slot);
        }
        ASSERT_TRUE(setUp.WriteDrumKit(2, kit));
    }
    CSong here(QxTest::LoadedPreset());
    ASSERT_TRUE(here.Read(info));
    // The other copy is a program of its own, with its own tones in memory.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        CSong there(QxTest::LoadedPreset());
        CDrumKit theirKit0;
        CDrumKit theirKit1;
        const bool done = there.Read(info) && (theirKit0 = there.GetDrumKits()[0], true)
                       && (theirKit0.GetKitNote(36)->mToneGroup = 0, theirKit0.GetKitNote(36)->mToneNumber = 5, true)
                       && there.WriteDrumKit(0, theirKit0) && !fs::exists(ToneFilePath(3))
                       && (theirKit1 = there.GetDrumKits()[1], true) && CToneImporter().Import(theirs, there, theirKit1, 60)
                       && theirKit1.GetKitNote(60)->mToneNumber == 3 && there.WriteDrumKit(1, theirKit1);
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other freed slot 3, loaded its tone there and wrote a kit that plays it: " << status;
    const auto theirTone = QxTest::ReadBytes(ToneFilePath(3));
    const auto kitsBefore = QxTest::ReadBytes(kitFile);

    CDrumKit myKit0 = here.GetDrumKits()[0];
    ASSERT_EQ(myKit0.GetKitNote(36)->mToneNumber, 3);
    myKit0.GetKitNote(36)->mPan = 20;
    bool kitWritten = true;
    CSong::SRefusedTone refused;
    EXPECT_FALSE(here.WriteDrumKit(0, myKit0, &kitWritten, &refused));
    EXPECT_FALSE(kitWritten);
    EXPECT_EQ(refused.mFile, "SOUND003.QX0");
    EXPECT_EQ(refused.mWhy, CSong::SRefusedTone::EWhy::eTaken);
    EXPECT_EQ(QxTest::ReadBytes(kitFile), kitsBefore) << "the kit file as it was";
    EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(3)), theirTone) << "the other's tone, whole";

    // Slot 3 is empty on the card once more, and the other copy puts a file there while this
    // copy's kit write is on its way to putting its own tone back.
    fs::remove(ToneFilePath(3));
    const auto kitsNow = QxTest::ReadBytes(kitFile);
    UDeviceFile::InjectAt(UDeviceFile::ESeam::eBeforeReplacement, [&] { QxTest::WriteBytes(ToneFilePath(3), theirTone); });
    refused = {};
    EXPECT_FALSE(here.WriteDrumKit(0, myKit0, &kitWritten, &refused));
    UDeviceFile::ClearWriteFault();
    EXPECT_EQ(refused.mFile, "SOUND003.QX0");
    EXPECT_EQ(refused.mWhy, CSong::SRefusedTone::EWhy::eTaken);
    EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(3)), theirTone) << "never written over";
    EXPECT_EQ(QxTest::ReadBytes(kitFile), kitsNow);

    // With the name free, the kit goes, its tone put back as this copy read it.
    fs::remove(ToneFilePath(3));
    EXPECT_TRUE(here.WriteDrumKit(0, myKit0, &kitWritten, &refused));
    EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(3)), tone3);
    EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>());
}

// A tone put back onto the card is the file this copy read, byte for byte: the head's bytes the
// reader keeps nothing of as the device wrote them, a sample stored as -32768 (which a tone read
// and written again would store as -32767) and bytes after the samples.
TEST_F(ToneImport, ATonePutBackIsTheFileThisCopyRead)
{
    const CSong::CInfo info = mSong->GetInfo();
    std::vector<unsigned char> device = QxTest::ReadBytes(ToneFilePath(9));
    ASSERT_GT(device.size(), 200u);
    for (std::size_t at : {20u, 40u, 52u, 55u, 62u, 63u, 68u, 71u}) {
        device[at] = static_cast<unsigned char>(0xC0 + at);
    }
    device[84 + 2 * 10] = 0x00;
    device[84 + 2 * 10 + 1] = 0x80;
    device.insert(device.end(), {0x11, 0x22, 0x33});
    QxTest::WriteBytes(ToneFilePath(9), device);

    CSong here(QxTest::LoadedPreset());
    CSong there(QxTest::LoadedPreset());
    ASSERT_TRUE(here.Read(info));
    ASSERT_TRUE(there.Read(info));
    ASSERT_TRUE(here.CleanSongTones(true));
    ASSERT_FALSE(fs::exists(ToneFilePath(9))) << "no kit on the card plays slot 9";
    CDrumKit kit = there.GetDrumKits()[1];
    kit.GetKitNote(46)->mToneGroup = 1;
    kit.GetKitNote(46)->mToneNumber = 9;
    ASSERT_TRUE(there.WriteDrumKit(1, kit));
    EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), device);
}

namespace {

// Whether kit 1 of the song on the card plays slot 9 on note 46.
bool CardPlaysSlot9(const CSong::CInfo& info)
{
    CSong card(QxTest::LoadedPreset());
    EXPECT_TRUE(card.Read(info));
    const CDrumKit::CNote* note = card.GetDrumKits()[1].GetKitNote(46);
    return note != nullptr && note->mToneGroup == 1 && note->mToneNumber == 9;
}

CDrumKit PlaysSlot9(CSong& song)
{
    CDrumKit kit = song.GetDrumKits()[1];
    kit.GetKitNote(46)->mToneGroup = 1;
    kit.GetKitNote(46)->mToneNumber = 9;
    return kit;
}

} // namespace

// A tone the kit plays that another copy's clean-up deleted goes back only as the file this copy
// read: a loop code the reader knows no loop of and a tail after the samples as long as this copy
// keeps are put back as they were; a tail longer than that, which this copy no longer holds, is
// not made up: the kit is not written, the tone named, and nothing on the card changes.
TEST_F(ToneImport, ATonePutBackKeepsWhatTheReaderDoesNotOrTheKitIsRefused)
{
    const CSong::CInfo info = mSong->GetInfo();
    const fs::path kitFile = mFixture.mSongFolder / "DRUMKIT.QX0";
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> change;
        bool putBack;
    };
    const Case cases[] = {
        {"a loop code of 4", [](auto& bytes) { bytes[69] = 4; }, true},
        {"a loop code of 200 and a tail of 4 KB",
         [](auto& bytes) {
             bytes[69] = 200;
             bytes.insert(bytes.end(), 4096, 0x5A);
         },
         true},
        {"a tail of 4 KB and a byte", [](auto& bytes) { bytes.insert(bytes.end(), 4097, 0x5A); }, false},
        {"a tail of 100 KB", [](auto& bytes) { bytes.insert(bytes.end(), 100 * 1024, 0xA5); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCard();
        std::vector<unsigned char> device = QxTest::ReadBytes(ToneFilePath(9));
        c.change(device);
        QxTest::WriteBytes(ToneFilePath(9), device);

        CSong here(QxTest::LoadedPreset());
        CSong there(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        ASSERT_TRUE(there.Read(info));
        ASSERT_FALSE(there.GetTones()[9].mToneId.empty()) << "the tone reads";
        ASSERT_TRUE(here.CleanSongTones(true));
        ASSERT_FALSE(fs::exists(ToneFilePath(9))) << "no kit on the card plays slot 9";
        const auto kitsBefore = QxTest::ReadBytes(kitFile);

        bool kitWritten = !c.putBack;
        CSong::SRefusedTone refused;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(there.WriteDrumKit(1, PlaysSlot9(there), &kitWritten, &refused), c.putBack);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(kitWritten, c.putBack);
        if (c.putBack) {
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), device);
            EXPECT_TRUE(CardPlaysSlot9(info));
            EXPECT_EQ(refused.mWhy, CSong::SRefusedTone::EWhy::eNone);
            continue;
        }
        // Not that another copy took the name: nothing stands there.
        EXPECT_EQ(refused.mFile, "SOUND009.QX0");
        EXPECT_EQ(refused.mWhy, CSong::SRefusedTone::EWhy::eNotHeld);
        EXPECT_NE(said.find("SOUND009.QX0"), std::string::npos) << said;
        EXPECT_EQ(QxTest::ReadBytes(kitFile), kitsBefore) << "the kit is not written";
        EXPECT_FALSE(fs::exists(ToneFilePath(9))) << "no tone made up in its place";
        EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>());
    }
}

// The kit plays two tones another copy's clean-up deleted, and another copy's tone stands at the
// second one's name, put there before the write or while the first is being put back: the kit is
// refused with the card as it was, the first tone not put back (or taken back), the other's tone
// whole. Once the name is free again the kit goes, both tones put back as read.
TEST_F(ToneImport, ARefusedKitWriteChangesNothing)
{
    const CSong::CInfo info = mSong->GetInfo();
    const fs::path kitFile = mFixture.mSongFolder / "DRUMKIT.QX0";
    struct Case {
        const char* what;
        bool whilePuttingBack; // else the name is taken before the kit write
    };
    for (const Case& c : {Case{"taken before the write", false}, Case{"taken while the first is put back", true}}) {
        SCOPED_TRACE(c.what);
        ResetCard();
        fs::copy_file(ToneFilePath(9), ToneFilePath(27));
        fs::copy_file(ToneFilePath(3), ToneFilePath(35));
        const auto tone27 = QxTest::ReadBytes(ToneFilePath(27));
        const auto tone35 = QxTest::ReadBytes(ToneFilePath(35));
        std::vector<unsigned char> theirs = tone35;
        theirs[200] ^= 0x01;

        CSong here(QxTest::LoadedPreset());
        CSong there(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        ASSERT_TRUE(there.Read(info));
        ASSERT_TRUE(here.CleanSongTones(true));
        ASSERT_FALSE(fs::exists(ToneFilePath(27)));
        ASSERT_FALSE(fs::exists(ToneFilePath(35)));
        CDrumKit kit = there.GetDrumKits()[1];
        kit.GetKitNote(46)->mToneGroup = 1;
        kit.GetKitNote(46)->mToneNumber = 27;
        kit.GetKitNote(50)->mToneGroup = 1;
        kit.GetKitNote(50)->mToneNumber = 35;
        if (c.whilePuttingBack) {
            // The seam runs as each put-back begins: the second is 35's.
            UDeviceFile::InjectAt(UDeviceFile::ESeam::eBeforeReplacement, [&] {
                UDeviceFile::InjectAt(UDeviceFile::ESeam::eBeforeReplacement,
                                      [&] { QxTest::WriteBytes(ToneFilePath(35), theirs); });
            });
        } else {
            QxTest::WriteBytes(ToneFilePath(35), theirs);
        }
        const auto kitsBefore = QxTest::ReadBytes(kitFile);
        std::vector<std::string> itemsBefore;
        for (const auto& entry : fs::directory_iterator(mFixture.mSongFolder)) {
            itemsBefore.push_back(entry.path().filename().string());
        }

        bool kitWritten = true;
        CSong::SRefusedTone refused;
        EXPECT_FALSE(there.WriteDrumKit(1, kit, &kitWritten, &refused));
        UDeviceFile::ClearWriteFault();
        EXPECT_FALSE(kitWritten);
        EXPECT_EQ(refused.mFile, "SOUND035.QX0");
        EXPECT_EQ(refused.mWhy, CSong::SRefusedTone::EWhy::eTaken);
        EXPECT_EQ(QxTest::ReadBytes(kitFile), kitsBefore) << "the kit file as it was";
        EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(35)), theirs) << "the other's tone, whole";
        EXPECT_FALSE(fs::exists(ToneFilePath(27))) << "the first tone is not left on the card";
        std::vector<std::string> items;
        for (const auto& entry : fs::directory_iterator(mFixture.mSongFolder)) {
            items.push_back(entry.path().filename().string());
        }
        std::sort(items.begin(), items.end());
        if (!c.whilePuttingBack) {
            std::sort(itemsBefore.begin(), itemsBefore.end());
            EXPECT_EQ(items, itemsBefore);
        }
        EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>());

        fs::remove(ToneFilePath(35));
        EXPECT_TRUE(there.WriteDrumKit(1, kit, &kitWritten, &refused));
        EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(27)), tone27);
        EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(35)), tone35);
    }
}

// On a volume that keeps no locks nothing holds the other copy's kit write back while this
// copy's clean-up runs: a kit that plays slot 9 (read by both, played by no kit before) lands
// just as the clean-up is about to delete the tone. The clean-up reads the kit file again right
// before the delete, and the tone stays; so whether the clean-up is the song's or a kit write's.
TEST_F(ToneImport, WithoutLocksACleanUpKeepsAToneAKitJustWrittenPlays)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("lock", {"lock"});
        return;
    }
    const CSong::CInfo info = mSong->GetInfo();
    struct Case {
        const char* what;
        std::function<bool(CSong&)> clean;
    };
    const Case cases[] = {
        {"the song cleaned", [](CSong& song) { return song.CleanSongTones(true); }},
        {"a kit written",
         [](CSong& song) {
             CDrumKit kit = song.GetDrumKits()[2];
             kit.GetKitNote(38)->mPan = 99;
             return song.WriteDrumKit(2, kit);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCard();
        CSong here(QxTest::LoadedPreset());
        CSong there(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        ASSERT_TRUE(there.Read(info));
        const auto tone9 = QxTest::ReadBytes(ToneFilePath(9));
        bool written = false;
        UDeviceFile::InjectAt(UDeviceFile::ESeam::eBeforeToneRemoval, [&] { written = there.WriteDrumKit(1, PlaysSlot9(there)); });
        EXPECT_TRUE(c.clean(here));
        UDeviceFile::ClearWriteFault();
        ASSERT_TRUE(written) << "the other's kit landed while the clean-up ran";
        EXPECT_TRUE(CardPlaysSlot9(info));
        EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), tone9) << "the tone a kit on the card plays stays";
        EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>());
    }
}

// The clean-up held at the very call that takes this copy's tone file off its name, while another
// copy renames a file of its own onto that name: that file stays, whole, and nothing is left under
// a private name. So also on a volume that takes hard links but no rename flags (a network volume,
// a user-space one), where moving a file aside by a second name and removing the first would
// remove whatever stands at the first by then.
TEST_F(ToneImport, ACleanUpNeverDeletesAFileRenamedOntoTheToneItTakesAway)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("rename-flags", {"rename-flags"});
    }
    QX_NEED_TOOLS("strace");
    const CSong::CInfo info = mSong->GetInfo();
    CSong here(QxTest::LoadedPreset());
    ASSERT_TRUE(here.Read(info));
    const auto theirs = QxTest::ReadBytes(ToneFilePath(3));
    ASSERT_NE(theirs, QxTest::ReadBytes(ToneFilePath(9)));

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t cleaner = ::fork();
    ASSERT_GE(cleaner, 0);
    if (cleaner == 0) {
        ::close(go[1]);
        char ready = 0;
        (void)::read(go[0], &ready, 1);
        ::_exit(here.CleanSongTones(true) ? 0 : 1);
    }
    ::close(go[0]);
    const fs::path log = mTemp.Path() / "strace.log";
    EndToEnd::StSyscallHold hold(cleaner, "unlinkat,renameat,renameat2", {"SOUND009.QX0"}, log);
    ASSERT_TRUE(hold.IsAttached());
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    const std::string held = hold.WaitUntilHeld();
    ASSERT_NE(held, "") << "the clean-up reached no call on the tone";
    // Another copy's file takes the name while the call is held.
    const fs::path staged = mFixture.mSongFolder / ".theirs";
    QxTest::WriteBytes(staged, theirs);
    fs::rename(staged, ToneFilePath(9));
    hold.Release();
    int status = 0;
    ASSERT_EQ(::waitpid(cleaner, &status, 0), cleaner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " held at " << held;
    EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), theirs) << "held at " << held;
    EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>());
}

// A clean-up cut off once it has set this copy's tone aside under a private name (a kill, a
// crash, a pulled card), or that could not give a tone back its name: the next write into the
// folder gives the file back its name where a kit on the card plays its slot and the name is
// free, and removes it otherwise, a file at the name staying as it is.
TEST_F(ToneImport, AToneLeftAsideIsDealtWithByTheNextWriteIntoTheFolder)
{
    const CSong::CInfo info = mSong->GetInfo();
    const fs::path kitFile = mFixture.mSongFolder / "DRUMKIT.QX0";
    struct Case {
        const char* what;
        bool killed;    // else the name is taken before the tone can get it back
        bool played;    // a kit on the card plays slot 9 by the next write
        bool nameTaken; // a file stands at slot 9's name by the next write
        bool back;      // the tone gets its name back
    };
    const Case cases[] = {
        {"killed, played by no kit", true, false, false, false},
        {"killed, played by a kit", true, true, false, true},
        {"killed, played by a kit, the name taken", true, true, true, false},
        {"not given back, played by a kit", false, true, false, true},
        {"not given back, played by no kit", false, false, true, false},
    };
    const std::vector<unsigned char> theirs = QxTest::ReadBytes(ToneFilePath(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCard();
        CSong here(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        if (c.killed) {
            const pid_t cleaner = ::fork();
            ASSERT_GE(cleaner, 0);
            if (cleaner == 0) {
                UDeviceFile::InjectAt(UDeviceFile::ESeam::eToneSetAside, [] { ::raise(SIGKILL); });
                ::_exit(here.CleanSongTones(true) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(cleaner, &status, 0), cleaner);
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
        } else {
            // The tone aside is made another's, and another file takes its name: it cannot go
            // back, and the clean-up says so in the program's own words.
            UDeviceFile::InjectAt(UDeviceFile::ESeam::eToneSetAside, [&] {
                const std::vector<std::string> aside = AsideNames(mFixture.mSongFolder);
                ASSERT_EQ(aside.size(), 1u);
                ChangeInPlace(mFixture.mSongFolder / aside[0], [](auto& bytes) { bytes[100] ^= 0x01; }, 0);
                QxTest::WriteBytes(ToneFilePath(9), theirs);
            });
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(here.CleanSongTones(true));
            const std::string said = ::testing::internal::GetCapturedStderr();
            UDeviceFile::ClearWriteFault();
            EXPECT_EQ(said.rfind("qx410tr-editor: ", 0), 0u) << said;
            EXPECT_NE(said.find("SOUND009.QX0"), std::string::npos) << said;
            EXPECT_NE(said.find(".qx-gone-009-"), std::string::npos) << said;
            if (!c.nameTaken) {
                fs::remove(ToneFilePath(9));
            }
        }
        const std::vector<std::string> aside = AsideNames(mFixture.mSongFolder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].rfind(".qx-gone-009-", 0), 0u) << aside[0];
        const auto setAside = QxTest::ReadBytes(mFixture.mSongFolder / aside[0]);
        if (c.played) {
            CSong writer(QxTest::LoadedPreset());
            ASSERT_TRUE(writer.Read(info));
            ASSERT_TRUE(CQXWriter::RewriteSongDrumKit(kitFile.string(), 1, PlaysSlot9(writer), writer.GetDrumKits()));
        }
        if (c.nameTaken && !fs::exists(ToneFilePath(9))) {
            QxTest::WriteBytes(ToneFilePath(9), theirs);
        }

        CPattern pattern = here.GetPatterns()[3];
        pattern.SetName("NEXT    ");
        ASSERT_TRUE(here.WritePattern(3, pattern));
        EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>());
        if (c.back) {
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), setAside);
        } else if (c.nameTaken) {
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), theirs) << "the file at the name stays";
        } else {
            EXPECT_FALSE(fs::exists(ToneFilePath(9)));
        }
    }
}

// Tone files set aside for slot 9, which a kit on the card plays by the next write into the
// folder. Of several, the name goes to the one that is the kit's tone: the file this copy read for
// the slot, or any where all hold the same bytes; where that cannot be told none is given it and
// none deleted. Only a tone file at the name is the slot's tone in their place: anything else
// there (a folder, a file that is no tone, an empty file such as a pulled card may leave) leaves
// them as they are.
TEST_F(ToneImport, OfTonesLeftAsideForAPlayedSlotTheKitsToneGetsTheName)
{
    const CSong::CInfo info = mSong->GetInfo();
    const fs::path kitFile = mFixture.mSongFolder / "DRUMKIT.QX0";
    enum class EAt { eNothing, eFolder, eNoTone, eEmpty, eTone };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> asides; // a private name's last six letters, and whether
                                                          // it holds this copy's tone (else another)
        EAt atName;
        bool ownKnown;      // the tidying knows the file this copy read for the slot
        int given;          // the aside given the name; -1: none
        std::size_t stays;  // files left aside
    };
    const Case cases[] = {
        {"this copy's tone named last", {{"AAAAAA", false}, {"zzzzzz", true}}, EAt::eNothing, true, 1, 0},
        {"this copy's tone named first", {{"AAAAAA", true}, {"zzzzzz", false}}, EAt::eNothing, true, 0, 0},
        {"two tones, which is the kit's unknown", {{"AAAAAA", false}, {"zzzzzz", true}}, EAt::eNothing, false, -1, 2},
        {"one tone twice, which is the kit's unknown", {{"AAAAAA", true}, {"zzzzzz", true}}, EAt::eNothing, false, 0, 0},
        {"a folder at the name", {{"AAAAAA", true}}, EAt::eFolder, true, -1, 1},
        {"a file that is no tone at the name", {{"AAAAAA", true}}, EAt::eNoTone, true, -1, 1},
        {"an empty file at the name", {{"AAAAAA", true}}, EAt::eEmpty, true, -1, 1},
        {"a tone at the name", {{"AAAAAA", true}, {"zzzzzz", false}}, EAt::eTone, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCard();
        CSong here(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        const auto mine = QxTest::ReadBytes(ToneFilePath(9));
        std::vector<unsigned char> other = mine;
        other[300] ^= 0x01;
        const auto theirs = QxTest::ReadBytes(ToneFilePath(3));
        fs::remove(ToneFilePath(9));
        for (const auto& [letters, isMine] : c.asides) {
            QxTest::WriteBytes(mFixture.mSongFolder / (std::string(".qx-gone-009-") + letters), isMine ? mine : other);
        }
        switch (c.atName) {
        case EAt::eNothing:
            break;
        case EAt::eFolder:
            fs::create_directory(ToneFilePath(9));
            break;
        case EAt::eNoTone:
            QxTest::WriteBytes(ToneFilePath(9), {1, 2, 3});
            break;
        case EAt::eEmpty:
            QxTest::WriteBytes(ToneFilePath(9), {});
            break;
        case EAt::eTone:
            QxTest::WriteBytes(ToneFilePath(9), theirs);
            break;
        }
        CSong writer(QxTest::LoadedPreset());
        ASSERT_TRUE(writer.Read(info));
        ASSERT_TRUE(CQXWriter::RewriteSongDrumKit(kitFile.string(), 1, PlaysSlot9(writer), writer.GetDrumKits()));

        if (c.ownKnown) {
            CPattern pattern = here.GetPatterns()[3];
            pattern.SetName("NEXT    ");
            ASSERT_TRUE(here.WritePattern(3, pattern));
        } else {
            ::testing::internal::CaptureStderr();
            CToneSlotsOnCard(mFixture.SongFolder(), false).Tidy();
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(said.find("SOUND009.QX0") != std::string::npos, c.given < 0) << said;
        }
        EXPECT_EQ(AsideNames(mFixture.mSongFolder).size(), c.stays);
        switch (c.atName) {
        case EAt::eNothing:
            if (c.given >= 0) {
                EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), c.asides[static_cast<std::size_t>(c.given)].second ? mine : other);
            } else {
                EXPECT_FALSE(fs::exists(ToneFilePath(9)));
            }
            break;
        case EAt::eFolder:
            EXPECT_TRUE(fs::is_directory(ToneFilePath(9)));
            break;
        case EAt::eNoTone:
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), (std::vector<unsigned char>{1, 2, 3}));
            break;
        case EAt::eEmpty:
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), std::vector<unsigned char>());
            break;
        case EAt::eTone:
            EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), theirs);
            break;
        }
        if (c.stays > 0) {
            EXPECT_EQ(QxTest::ReadBytes(mFixture.mSongFolder / ".qx-gone-009-AAAAAA"), c.asides[0].second ? mine : other);
        }
        fs::remove_all(ToneFilePath(9));
        for (const std::string& aside : AsideNames(mFixture.mSongFolder)) {
            fs::remove(mFixture.mSongFolder / aside);
        }
    }
}

// A card that fails to flush the song folder (pulled, or failing) right after the clean-up moves a
// tone aside, or right after the next write gives a tone set aside its name back: the step is not
// known to be on the card, so nothing is deleted after it, and the clean-up stops and says so.
// Once the card flushes again, the next write into the folder deals with what was left.
TEST_F(ToneImport, AStepNotKnownToBeOnTheCardStopsTheCleanUp)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("fsync-dir", {"fsync-dir"});
        return;
    }
    const auto failing = [](bool fails) { ::setenv("QX_REFUSE", fails ? "fsync-dir" : "none", 1); };
    failing(false);
    const CSong::CInfo info = mSong->GetInfo();
    const fs::path kitFile = mFixture.mSongFolder / "DRUMKIT.QX0";
    CSong here(QxTest::LoadedPreset());
    ASSERT_TRUE(here.Read(info));
    const auto tone9 = QxTest::ReadBytes(ToneFilePath(9));

    failing(true);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(here.CleanSongTones(true));
    const std::string said = ::testing::internal::GetCapturedStderr();
    failing(false);
    EXPECT_NE(said.find("SOUND009.QX0"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(ToneFilePath(9)));
    std::vector<std::string> aside = AsideNames(mFixture.mSongFolder);
    ASSERT_EQ(aside.size(), 1u) << "moved aside, and not deleted";
    EXPECT_EQ(QxTest::ReadBytes(mFixture.mSongFolder / aside[0]), tone9);

    // A kit plays slot 9 by the next write, and another tone was left aside for it: the name goes
    // to this copy's, and both files aside stay while that is not known to be on the card.
    CSong writer(QxTest::LoadedPreset());
    ASSERT_TRUE(writer.Read(info));
    ASSERT_TRUE(CQXWriter::RewriteSongDrumKit(kitFile.string(), 1, PlaysSlot9(writer), writer.GetDrumKits()));
    std::vector<unsigned char> other = tone9;
    other[300] ^= 0x01;
    const std::string stale = aside[0] < ".qx-gone-009-M" ? ".qx-gone-009-zzzzzz" : ".qx-gone-009-AAAAAA";
    QxTest::WriteBytes(mFixture.mSongFolder / stale, other);
    CPattern pattern = here.GetPatterns()[3];
    pattern.SetName("NEXT    ");
    failing(true);
    EXPECT_FALSE(here.WritePattern(3, pattern));
    failing(false);
    EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), tone9);
    std::vector<std::string> left = AsideNames(mFixture.mSongFolder);
    std::vector<std::string> expected = {aside[0], stale};
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);

    EXPECT_TRUE(here.WritePattern(3, pattern));
    EXPECT_EQ(QxTest::ReadBytes(ToneFilePath(9)), tone9);
    EXPECT_EQ(AsideNames(mFixture.mSongFolder), std::vector<std::string>());
}

// A kit write that puts back a tone another copy's clean-up deleted, on a card with room for the
// tone and no more: the kit file is rewritten in place rather than through a copy that would take
// the room the tone needs, and both the kit and its tone stand.
TEST_F(ToneImport, AKitWhoseToneGoesBackFitsWhereTheToneAloneFits)
{
    QxTest::StTmpfs card(mTemp.Path() / "card", "size=1m");
    if (card.Error() != 0) {
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(card.Error()) << ")");
    }
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(card.Path());
    CSong::CInfo info;
    info.SetFolderPath(fixture.SongFolder());
    info.SetName("MY SONG");
    const fs::path slot9 = fixture.mSongFolder / "SOUND009.QX0";
    const auto tone9 = QxTest::ReadBytes(slot9);
    CSong here(QxTest::LoadedPreset());
    CSong there(QxTest::LoadedPreset());
    ASSERT_TRUE(here.Read(info));
    ASSERT_TRUE(there.Read(info));
    ASSERT_TRUE(here.CleanSongTones(true));
    ASSERT_FALSE(fs::exists(slot9));

    // Left free: the tone's room, in the volume's pages.
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(card.Path().c_str(), &volume), 0);
    const std::uint64_t page = volume.f_frsize;
    const std::uint64_t toneRoom = (tone9.size() + page - 1) / page * page;
    ASSERT_GT(volume.f_bavail * page, toneRoom);
    QxTest::WriteBytes(fs::path(card.Path()) / "filler",
                       std::vector<unsigned char>(static_cast<std::size_t>(volume.f_bavail * page - toneRoom), 1));
    ASSERT_EQ(::statvfs(card.Path().c_str(), &volume), 0);
    ASSERT_EQ(volume.f_bavail * page, toneRoom);

    bool kitWritten = false;
    EXPECT_TRUE(there.WriteDrumKit(1, PlaysSlot9(there), &kitWritten));
    EXPECT_TRUE(kitWritten);
    EXPECT_EQ(QxTest::ReadBytes(slot9), tone9);
    EXPECT_TRUE(CardPlaysSlot9(info));
}

// A tone set aside for a slot a kit on the card plays gets its name back as a new file written
// beside the name, never by a rename of the file aside (which a card pulled between the rename's
// flushes can leave under neither name): the card needs room for a second copy of it. Without
// that room the tone stays aside, whole, and the write says so; the first write into the folder
// that finds the room gives it its name.
TEST_F(ToneImport, AToneSetAsideWaitsForRoomToGetItsNameBack)
{
    QxTest::StTmpfs card(mTemp.Path() / "card", "size=1m");
    if (card.Error() != 0) {
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(card.Error()) << ")");
    }
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(card.Path());
    CSong::CInfo info;
    info.SetFolderPath(fixture.SongFolder());
    info.SetName("MY SONG");
    const fs::path slot9 = fixture.mSongFolder / "SOUND009.QX0";
    const fs::path aside = fixture.mSongFolder / ".qx-gone-009-AAAAAA";
    const auto tone9 = QxTest::ReadBytes(slot9);
    fs::rename(slot9, aside);
    CSong here(QxTest::LoadedPreset());
    ASSERT_TRUE(here.Read(info));
    ASSERT_TRUE(CQXWriter::RewriteSongDrumKit((fixture.mSongFolder / "DRUMKIT.QX0").string(), 1, PlaysSlot9(here),
                                              here.GetDrumKits()));

    // Left free: less than the tone's room, in the volume's pages.
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(card.Path().c_str(), &volume), 0);
    const std::uint64_t page = volume.f_frsize;
    const std::uint64_t toneRoom = (tone9.size() + page - 1) / page * page;
    ASSERT_GT(volume.f_bavail * page, toneRoom);
    const fs::path filler = fs::path(card.Path()) / "filler";
    QxTest::WriteBytes(filler, std::vector<unsigned char>(static_cast<std::size_t>(volume.f_bavail * page - toneRoom + page), 1));

    ::testing::internal::CaptureStderr();
    CToneSlotsOnCard(fixture.SongFolder(), false).Tidy(&here.GetToneFiles());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("SOUND009.QX0"), std::string::npos) << said;
    EXPECT_NE(said.find(".qx-gone-009-AAAAAA"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(slot9));
    EXPECT_EQ(QxTest::ReadBytes(aside), tone9) << "the tone stays aside, whole";

    fs::remove(filler);
    CPattern pattern = here.GetPatterns()[3];
    pattern.SetName("NEXT    ");
    EXPECT_TRUE(here.WritePattern(3, pattern));
    EXPECT_EQ(QxTest::ReadBytes(slot9), tone9);
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_TRUE(CardPlaysSlot9(info));
}

// A kit write on a card without room to give a tone set aside its name names that tone file as
// waiting for room, so that the musician can be told, only where a kit on the card still plays
// its slot once the kit is written: not where the kit written was the one that played it.
TEST_F(ToneImport, AKitWriteNamesAToneLeftWaitingForRoomOnlyWhileAKitOnTheCardPlaysIt)
{
    struct Case {
        const char* what;
        int kitSlot; // the fixture's kit of that slot is written; on the card kit 1 plays slot 9
        std::vector<std::string> waiting;
    };
    const Case cases[] = {
        {"another kit written", 2, {"SOUND009.QX0"}},
        {"the kit that played it written without it", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QxTest::StTmpfs card(mTemp.Path() / "card", "size=1m");
        if (card.Error() != 0) {
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(card.Error()) << ")");
        }
        const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(card.Path());
        CSong::CInfo info;
        info.SetFolderPath(fixture.SongFolder());
        info.SetName("MY SONG");
        const fs::path slot9 = fixture.mSongFolder / "SOUND009.QX0";
        const fs::path aside = fixture.mSongFolder / ".qx-gone-009-AAAAAA";
        const auto tone9 = QxTest::ReadBytes(slot9);
        fs::rename(slot9, aside);
        CSong here(QxTest::LoadedPreset());
        ASSERT_TRUE(here.Read(info));
        ASSERT_TRUE(CQXWriter::RewriteSongDrumKit((fixture.mSongFolder / "DRUMKIT.QX0").string(), 1, PlaysSlot9(here),
                                                  here.GetDrumKits()));

        // Left free: less than the tone's room, in the volume's pages.
        struct statvfs volume {};
        ASSERT_EQ(::statvfs(card.Path().c_str(), &volume), 0);
        const std::uint64_t page = volume.f_frsize;
        const std::uint64_t toneRoom = (tone9.size() + page - 1) / page * page;
        ASSERT_GT(volume.f_bavail * page, toneRoom);
        QxTest::WriteBytes(fs::path(card.Path()) / "filler",
                           std::vector<unsigned char>(static_cast<std::size_t>(volume.f_bavail * page - toneRoom + page), 1));

        bool kitWritten = false;
        std::vector<std::string> waiting = {"stale"};
        ::testing::internal::CaptureStderr();
        const bool written = here.WriteDrumKit(c.kitSlot, here.GetDrumKits()[static_cast<std::size_t>(c.kitSlot)],
                                               &kitWritten, nullptr, &waiting);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(written);
        EXPECT_TRUE(kitWritten);
        EXPECT_EQ(waiting, c.waiting);
        EXPECT_FALSE(fs::exists(slot9));
        EXPECT_EQ(QxTest::ReadBytes(aside), tone9) << "the tone stays aside, whole";
        EXPECT_EQ(CardPlaysSlot9(info), !c.waiting.empty());
    }
}
