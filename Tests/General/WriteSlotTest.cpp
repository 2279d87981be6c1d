#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFileIdentity.h"

#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"

#include <gtest/gtest.h>

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Tests/Support/TestNeeds.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

// A song whose folder is set without reading it, for the room checks.
CSong SongInFolder(const fs::path& folder)
{
    struct CFolderSong : public CSong {
        explicit CFolderSong(const fs::path& path) : CSong(QxTest::LoadedPreset()) { mInfo.SetFolderPath(path.string()); }
    };
    return CFolderSong(folder);
}

class WriteSlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFixture = QxTest::WriteSongFixture(mTemp.Path());
        mSong = std::make_unique<CSong>(QxTest::LoadedPreset());
        CSong::CInfo info;
        info.SetFolderPath(mFixture.mSongFolder.string());
        info.SetName("MY SONG");
        ASSERT_TRUE(mSong->Read(info));
    }

    std::vector<unsigned char> File(const char* name) const { return ReadBytes(mFixture.mSongFolder / name); }

    static CPattern MakePattern(const char* name, long notes)
    {
        CPattern pattern;
        pattern.SetName(name);
        for (long i = 0; i < notes; ++i) {
            pattern.GetNotes().push_back(SEQNote{static_cast<std::uint32_t>(i % 384), 10, 36, 100});
        }
        return pattern;
    }

    const QxTest::StWaveCacheCleaner mCleaner;
    QxTest::CTempFolder mTemp;
    QxTest::SSongFixture mFixture;
    std::unique_ptr<CSong> mSong;
};

} // namespace

TEST(SongFileSpace, RoundsToTheVolumesAllocationUnit)
{
    struct Case { std::int64_t size; std::int64_t onDisk; };
    const Case cases[] = {{0, 0}, {1, 16384}, {16384, 16384}, {16385, 32768}, {42864, 49152}, {3144, 16384},
                          {2732, 16384}, {8904, 16384}};
    for (const auto& c : cases) {
        EXPECT_EQ(CSong::ToFileSizeOnDisk(c.size), c.onDisk) << c.size;
    }
    EXPECT_EQ(CTone::ToFileSize(4410), 8904);
}

TEST_F(WriteSlot, RefusedWritesChangeNothing)
{
    const CSong before(*mSong);
    const auto patternFile = File("PATTERN.QX0");
    const auto arrangeFile = File("ARRANGE2.QX0");
    const auto kitFile = File("DRUMKIT.QX0");

    CArrange noMaps;
    noMaps.SetName("NOMAPS  ");
    CArrange arrange = mSong->GetArranges()[0];
    CDrumKit kit = mSong->GetDrumKits()[0];
    CDrumKit unnamed = kit;
    unnamed.SetName("");
    struct Case { const char* what; bool written; };
    const Case cases[] = {
        {"pattern slot 100", mSong->WritePattern(100, MakePattern("P", 1))},
        {"pattern slot -1", mSong->WritePattern(-1, MakePattern("P", 1))},
        {"pattern without name", mSong->WritePattern(3, MakePattern("", 1))},
        {"arrangement slot 5", mSong->WriteArrange(5, arrange)},
        {"arrangement slot -1", mSong->WriteArrange(-1, arrange)},
        {"arrangement without maps", mSong->WriteArrange(1, noMaps)},
        {"kit slot 5", mSong->WriteDrumKit(5, kit)},
        {"kit without name", mSong->WriteDrumKit(1, unnamed)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.written) << c.what;
    }
    EXPECT_EQ(mSong->GetPatterns(), before.GetPatterns());
    EXPECT_EQ(mSong->GetArranges(), before.GetArranges());
    EXPECT_EQ(File("PATTERN.QX0"), patternFile);
    EXPECT_EQ(File("ARRANGE2.QX0"), arrangeFile);
    EXPECT_EQ(File("DRUMKIT.QX0"), kitFile);

    // A card whose patterns fill the 5,000 note records: one more pattern would lose notes.
    // Slots are emptied before others fill, so that the card never holds more than the records.
    CPatterns full = mSong->GetPatterns();
    const std::string patternPath = (mFixture.mSongFolder / "PATTERN.QX0").string();
    const auto fill = [&](long slot, const CPattern& pattern) {
        full[static_cast<std::size_t>(slot)] = pattern;
        return CQXWriter::RewriteSongPattern(patternPath, static_cast<int>(slot), pattern);
    };
    for (long slot : {0L, 2L, 4L}) {
        ASSERT_TRUE(fill(slot, CPattern())) << slot;
    }
    for (long slot = 10; slot < 50; ++slot) {
        ASSERT_TRUE(fill(slot, MakePattern("FULL", 124))) << slot;
    }
    ASSERT_EQ(full.GetTotalNoteCount(-1), 5000);
    ASSERT_TRUE(mSong->Read(mSong->GetInfo()));
    const CPatterns read = mSong->GetPatterns();
    const auto fullFile = File("PATTERN.QX0");
    EXPECT_FALSE(mSong->WritePattern(60, MakePattern("ONE MORE", 1)));
    EXPECT_EQ(mSong->GetPatterns(), read);
    EXPECT_EQ(File("PATTERN.QX0"), fullFile);
    // Replacing a pattern by one of the same size still fits exactly.
    ASSERT_TRUE(mSong->WritePattern(10, MakePattern("REPLACED", 124)));
    std::string output;
    EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + mFixture.mSongFolder.string() + "'", &output), 0) << output;

    // A song without folder writes nothing.
    CSong empty(*mSong->GetPreset());
    EXPECT_FALSE(empty.WritePattern(0, MakePattern("P", 1)));
    EXPECT_FALSE(empty.WriteArrange(0, arrange));
    EXPECT_FALSE(empty.WriteDrumKit(0, kit));
}

TEST_F(WriteSlot, WritesArrangementsAndFailsWithoutTheFile)
{
    CArrange arrange = mSong->GetArranges()[0];
    arrange.SetName("SECOND  ");
    ASSERT_TRUE(mSong->WriteArrange(3, arrange));
    EXPECT_EQ(mSong->GetArranges()[3], arrange);

    // No pattern file: the room check passes on this volume, the update cannot open it.
    fs::remove(mFixture.mSongFolder / "PATTERN.QX0");
    EXPECT_TRUE(mSong->CheckPatternsDriveCapacity());
    const CPattern before = mSong->GetPatterns()[7];
    EXPECT_FALSE(mSong->WritePattern(7, MakePattern("LOST", 3)));
    EXPECT_EQ(mSong->GetPatterns()[7], before);
    EXPECT_FALSE(fs::exists(mFixture.mSongFolder / "PATTERN.QX0"));

    // A locked file on a writable volume is unlocked and written.
    fs::permissions(mFixture.mSongFolder / "ARRANGE2.QX0", fs::perms::owner_read);
    arrange.SetName("LOCKED  ");
    EXPECT_TRUE(mSong->WriteArrange(4, arrange));
    std::ifstream stream(mFixture.mSongFolder / "ARRANGE2.QX0", std::ios::binary);
    CArranges arranges;
    ASSERT_TRUE(CSong::ReadFromSong(stream, arranges));
    EXPECT_EQ(arranges[4].GetName(), "LOCKED  ");
    EXPECT_EQ(arranges[3].GetName(), "SECOND  ");
}

TEST_F(WriteSlot, DrumKitKeepsTheSlotNameAndDropsUnusedTonesAfterWriting)
{
    CDrumKit kit = mSong->GetDrumKits()[0];
    kit.SetName("RENAMED ");
    kit.ToneToNoAssign(36); // the only note that used song tone 3
    kit.GetKitNote(38)->mPan = 10;

    // The kit file cannot be rewritten (not a device image): nothing is cleaned.
    const auto kitFile = File("DRUMKIT.QX0");
    QxTest::WriteBytes(mFixture.mSongFolder / "DRUMKIT.QX0", std::vector<unsigned char>(kitFile.begin(), kitFile.end() - 1));
    const CDrumKit slotBefore = mSong->GetDrumKits()[2];
    bool kitWritten = true;
    EXPECT_FALSE(mSong->WriteDrumKit(2, kit, &kitWritten));
    EXPECT_FALSE(kitWritten);
    EXPECT_EQ(mSong->GetDrumKits()[2], slotBefore);
    EXPECT_EQ(mSong->GetTones()[9].mWaveId, "songWave.009");
    EXPECT_TRUE(fs::exists(mFixture.mSongFolder / "SOUND009.QX0"));
    QxTest::WriteBytes(mFixture.mSongFolder / "DRUMKIT.QX0", kitFile);

    // Written into slot 0: the slot keeps its name, tone 3 is used by no kit any more.
    ASSERT_TRUE(mSong->WriteDrumKit(0, kit, &kitWritten));
    EXPECT_TRUE(kitWritten);
    const CDrumKit& slot = mSong->GetDrumKits()[0];
    EXPECT_EQ(slot.GetName(), "KIT 0   ");
    EXPECT_EQ(slot.GetKitNote(38)->mPan, 10);
    EXPECT_EQ(slot.GetSongTones(), &mSong->GetTones());
    for (long tone : {3L, 9L}) {
        EXPECT_TRUE(mSong->GetTones()[static_cast<std::size_t>(tone)].mWaveId.empty()) << tone;
        EXPECT_EQ(BufferedWaveSamples().FindObject(CSong::ToWaveId(tone)), nullptr) << tone;
    }
    EXPECT_FALSE(fs::exists(mFixture.mSongFolder / "SOUND003.QX0"));
    EXPECT_FALSE(fs::exists(mFixture.mSongFolder / "SOUND009.QX0"));
    std::string output;
    EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + mFixture.mSongFolder.string() + "'", &output), 0) << output;

    CSong reread(*mSong->GetPreset());
    ASSERT_TRUE(reread.Read(mSong->GetInfo()));
    EXPECT_EQ(reread.GetDrumKits()[0].GetKitNote(38)->mPan, 10);
    EXPECT_EQ(reread.GetDrumKits()[0].GetKitNote(36)->mToneNumber, 255);

    // A kit that plays a tone list of its own: the song adopts that list.
    CTones imported = mSong->GetTones();
    imported[20].mToneId = "songTone.020";
    CDrumKit withImport = mSong->GetDrumKits()[1];
    withImport.SetSongTones(&imported);
    withImport.GetKitNote(40)->mToneGroup = 1;
    withImport.GetKitNote(40)->mToneNumber = 20;
    ASSERT_TRUE(mSong->WriteDrumKit(1, withImport));
    EXPECT_EQ(mSong->GetTones()[20].mToneId, "songTone.020");
    EXPECT_EQ(mSong->GetDrumKits()[1].GetKitNote(40)->GetTone(), &mSong->GetTones()[20]);
    CDrumKit unbound = withImport;
    unbound.SetSongTones(nullptr);
    EXPECT_FALSE(mSong->WriteDrumKit(1, unbound));
}

// Two copies of the editor on one card (two users, or two data folders), each holding the song
// as it read it: the one that writes second changes its own slot of the file as the card holds
// it then, and keeps the slot the other wrote in between, with the tone the other's kit plays.
TEST_F(WriteSlot, AWriteKeepsWhatAnotherCopyWroteSinceTheSongWasRead)
{
    const fs::path original = mTemp.Path() / "original";
    fs::copy(mFixture.mSongFolder, original);
    const CSong before(*mSong);
    const auto pan = [](const CSong& song, long kit, long note) {
        return song.GetDrumKits()[static_cast<std::size_t>(kit)].GetKitNote(note)->mPan;
    };
    struct Case {
        const char* what;
        std::function<bool(CSong&)> otherWrites;
        std::function<bool(CSong&)> thisWrites;
        std::vector<long> slots; // written by the other, then by this one
        std::function<void(const CSong&)> expect;
    };
    const Case cases[] = {
        // Slot 1 comes before slot 6 in the shared note area: its notes move the other's.
        {"patterns", [](CSong& song) { return song.WritePattern(6, MakePattern("OTHER   ", 5)); },
         [](CSong& song) { return song.WritePattern(1, MakePattern("MINE    ", 3)); }, {6, 1},
         [](const CSong& card) {
             EXPECT_EQ(card.GetPatterns()[6], MakePattern("OTHER   ", 5));
             EXPECT_EQ(card.GetPatterns()[1], MakePattern("MINE    ", 3));
         }},
        {"arrangements",
         [](CSong& song) {
             CArrange arrange = song.GetArranges()[0];
             arrange.SetName("OTHER   ");
             return song.WriteArrange(2, arrange);
         },
         [](CSong& song) {
             CArrange arrange = song.GetArranges()[0];
             arrange.SetName("MINE    ");
             return song.WriteArrange(1, arrange);
         },
         {2, 1},
         [](const CSong& card) {
             EXPECT_EQ(card.GetArranges()[2].GetName(), "OTHER   ");
             EXPECT_EQ(card.GetArranges()[1].GetName(), "MINE    ");
         }},
        // The other's kit plays a tone it loaded into slot 20, which this copy never read.
        {"kits",
         [this](CSong& song) {
             fs::copy_file(mFixture.mSongFolder / "SOUND003.QX0", mFixture.mSongFolder / "SOUND020.QX0");
             // Loaded by the other, the file is its own, as a load records it.
             const int folder = ::open(mFixture.mSongFolder.c_str(), O_RDONLY | O_DIRECTORY);
             std::vector<unsigned char> bytes;
             song.GetToneFiles()[20] = UToneFileIdentity::Read(folder, "SOUND020.QX0", bytes, UDeviceFile::kMaxFileSize);
             ::close(folder);
             CTones tones = song.GetTones();
             tones[20] = tones[3];
             tones[20].mToneId = CSong::ToToneId(20);
             tones[20].mWaveId = CSong::ToWaveId(20);
             CDrumKit kit = song.GetDrumKits()[3];
             kit.SetSongTones(&tones);
             kit.GetKitNote(50)->mToneGroup = 1;
             kit.GetKitNote(50)->mToneNumber = 20;
             kit.GetKitNote(38)->mPan = 11;
             return song.WriteDrumKit(3, kit);
         },
         [](CSong& song) {
             CDrumKit kit = song.GetDrumKits()[1];
             kit.GetKitNote(38)->mPan = 99;
             return song.WriteDrumKit(1, kit);
         },
         {3, 1},
         [&](const CSong& card) {
             EXPECT_EQ(pan(card, 3, 38), 11);
             EXPECT_EQ(card.GetDrumKits()[3].GetKitNote(50)->mToneNumber, 20);
             EXPECT_EQ(card.GetTones()[20].mToneId, "songTone.020") << "the tone only the other's kit plays";
             EXPECT_EQ(pan(card, 1, 38), 99);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mFixture.mSongFolder);
        fs::copy(original, mFixture.mSongFolder);
        CSong mine(QxTest::LoadedPreset());
        CSong other(QxTest::LoadedPreset());
        ASSERT_TRUE(mine.Read(before.GetInfo()));
        ASSERT_TRUE(other.Read(before.GetInfo()));
        ASSERT_TRUE(c.otherWrites(other));
        ASSERT_TRUE(c.thisWrites(mine));

        CSong card(QxTest::LoadedPreset());
        ASSERT_TRUE(card.Read(before.GetInfo()));
        c.expect(card);
        const auto written = [&](std::size_t slot) {
            return std::find(c.slots.begin(), c.slots.end(), static_cast<long>(slot)) != c.slots.end();
        };
        for (std::size_t slot = 0; slot < 100; ++slot) {
            if (std::string(c.what) != "patterns" || !written(slot)) {
                EXPECT_EQ(card.GetPatterns()[slot], before.GetPatterns()[slot]) << "pattern " << slot;
            }
        }
        for (std::size_t slot = 0; slot < 5; ++slot) {
            if (std::string(c.what) != "arrangements" || !written(slot)) {
                EXPECT_EQ(card.GetArranges()[slot], before.GetArranges()[slot]) << "arrangement " << slot;
            }
            if (std::string(c.what) != "kits" || !written(slot)) {
                EXPECT_EQ(card.GetDrumKits()[slot].GetNotes(), before.GetDrumKits()[slot].GetNotes()) << "kit " << slot;
                EXPECT_EQ(card.GetDrumKits()[slot].GetName(), before.GetDrumKits()[slot].GetName()) << "kit " << slot;
            }
        }
        std::string output;
        EXPECT_EQ(QxTest::RunTool("check_song_files.py",
                                  "'" + mFixture.mSongFolder.string() + "' --original '" + original.string() + "'", &output),
                  0)
            << output;
    }
}

// Closing the song file reports an error after the new bytes were flushed and read back whole:
// they are on the card, so the write is reported as done and the song keeps the new slot, as
// the card does.
TEST_F(WriteSlot, AWriteReadBackWholeStandsWhenClosingReportsAnError)
{
    const CPattern pattern = MakePattern("CLOSED  ", 4);
    UDeviceFile::InjectCloseFault();
    EXPECT_TRUE(mSong->WritePattern(5, pattern));
    UDeviceFile::ClearWriteFault();
    EXPECT_EQ(mSong->GetPatterns()[5], pattern);
    CSong reread(*mSong->GetPreset());
    ASSERT_TRUE(reread.Read(mSong->GetInfo()));
    EXPECT_EQ(reread.GetPatterns()[5], pattern);
}

// A kit that reached the device while a tone file could not be removed: the caller learns
// that the kit was written, and the slot keeps it.
TEST_F(WriteSlot, KitWrittenWhileAToneFileStaysIsReported)
{
    const fs::path blocker = mTemp.Path() / "blocker";
    QxTest::WriteBytes(blocker, {1, 2, 3});
    // A file that is a mount point cannot be deleted.
    QxTest::StBindMount busy(blocker, mFixture.mSongFolder / "SOUND009.QX0");
    if (busy.Error() != 0) {
        QX_NEED_MISSING("cannot bind-mount a file here (" << std::strerror(busy.Error()) << ")");
    }
    // Read with the song, the file in slot 9's place is the song's own to delete.
    ASSERT_TRUE(mSong->Read(mSong->GetInfo()));
    CDrumKit kit = mSong->GetDrumKits()[0];
    kit.GetKitNote(38)->mPan = 99;
    bool kitWritten = false;
    EXPECT_FALSE(mSong->WriteDrumKit(0, kit, &kitWritten));
    EXPECT_TRUE(kitWritten);
    EXPECT_EQ(mSong->GetDrumKits()[0].GetKitNote(38)->mPan, 99);
    CSong reread(*mSong->GetPreset());
    ASSERT_TRUE(reread.Read(mSong->GetInfo()));
    EXPECT_EQ(reread.GetDrumKits()[0].GetKitNote(38)->mPan, 99);
}

// The card's kit file cannot be read (another copy's write under way, or damage): its kits may
// play any tone, so the clean-up deletes nothing, and that is no failure. The files this copy may
// delete stay its own: the next clean-up that can read the kits takes them.
TEST_F(WriteSlot, CleaningWhileTheCardsKitsCannotBeReadKeepsEveryToneAndFailsNothing)
{
    const fs::path kits = mFixture.mSongFolder / "DRUMKIT.QX0";
    const auto kitFile = File("DRUMKIT.QX0");
    QxTest::WriteBytes(kits, std::vector<unsigned char>(kitFile.begin(), kitFile.begin() + 100));
    EXPECT_TRUE(mSong->CleanSongTones(true));
    EXPECT_TRUE(mSong->GetTones()[9].mWaveId.empty()) << "no kit plays slot 9";
    EXPECT_TRUE(fs::exists(mFixture.mSongFolder / "SOUND009.QX0"));

    QxTest::WriteBytes(kits, kitFile);
    EXPECT_TRUE(mSong->CleanSongTones(true));
    EXPECT_FALSE(fs::exists(mFixture.mSongFolder / "SOUND009.QX0"));
    EXPECT_TRUE(fs::exists(mFixture.mSongFolder / "SOUND003.QX0"));
}

// Room on a volume of known size: files are counted in whole allocation units, and a file
// already there is rewritten in place.
TEST(SongFileSpace, ChecksTheVolumesRoom)
{
    QxTest::CTempFolder temp;
    struct Case { const char* size; bool room; };
    const Case cases[] = {{"size=48k", true}, {"size=44k", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QxTest::StTmpfs volume(temp.Path() / "volume", c.size);
        if (volume.Error() != 0) {
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(volume.Error()) << ")");
        }
        long long total = 0;
        long long free = 0;
        ASSERT_TRUE(GT::GetDriveCapacity(volume.Path(), total, free));
        const fs::path folder = fs::path(volume.Path()) / "SONG0001.QX0";
        fs::create_directories(folder);
        CSong song = SongInFolder(folder);
        EXPECT_EQ(song.CheckPatternsDriveCapacity(), c.room) << "free " << free;
        EXPECT_TRUE(song.CheckArrangesDriveCapacity());
    }

    // A 64 KiB volume with a pattern file and a tone file of 16 KiB in slot 3.
    QxTest::StTmpfs volume(temp.Path() / "volume", "size=64k");
    const fs::path folder = fs::path(volume.Path()) / "SONG0001.QX0";
    fs::create_directories(folder);
    QxTest::WriteBytes(folder / "PATTERN.QX0", std::vector<unsigned char>(42864, 0));
    QxTest::WriteBytes(folder / "SOUND003.QX0", std::vector<unsigned char>(16384, 0));
    const CSong song = SongInFolder(folder);
    long long total = 0;
    long long free = 0;
    ASSERT_TRUE(GT::GetDriveCapacity(volume.Path(), total, free));
    ASSERT_LT(free, 16384);
    EXPECT_TRUE(song.CheckPatternsDriveCapacity()) << "the file is there";
    EXPECT_TRUE(song.CheckToneDriveCapacity(3, 4410)) << "replaces a file of the same allocation";
    EXPECT_FALSE(song.CheckToneDriveCapacity(4, 4410));
    EXPECT_FALSE(song.CheckToneDriveCapacity(3, 8200));
}
