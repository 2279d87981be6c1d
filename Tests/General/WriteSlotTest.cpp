#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/Song.h"

#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"

#include <gtest/gtest.h>

#include "Library/GT/Com/FileSystemAbstract.h"

#include <cstring>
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

    // A song whose patterns fill the 5,000 note records: one more pattern would lose notes.
    CPatterns& patterns = mSong->GetPatterns();
    for (long slot = 10; slot < 50; ++slot) {
        patterns[static_cast<std::size_t>(slot)] = MakePattern("FULL", 124);
    }
    for (long slot : {0L, 2L, 4L}) {
        patterns[static_cast<std::size_t>(slot)] = CPattern();
    }
    ASSERT_EQ(patterns.GetTotalNoteCount(-1), 5000);
    const CPatterns full = patterns;
    EXPECT_FALSE(mSong->WritePattern(60, MakePattern("ONE MORE", 1)));
    EXPECT_EQ(mSong->GetPatterns(), full);
    EXPECT_EQ(File("PATTERN.QX0"), patternFile);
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

// A kit that reached the device while a tone file could not be removed: the caller learns
// that the kit was written, and the slot keeps it.
TEST_F(WriteSlot, KitWrittenWhileAToneFileStaysIsReported)
{
    const fs::path blocker = mTemp.Path() / "blocker";
    QxTest::WriteBytes(blocker, {1, 2, 3});
    // A file that is a mount point cannot be deleted.
    QxTest::StBindMount busy(blocker, mFixture.mSongFolder / "SOUND009.QX0");
    if (busy.Error() != 0) {
        GTEST_SKIP() << "cannot bind-mount a file here (" << std::strerror(busy.Error()) << ")";
    }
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
            GTEST_SKIP() << "mounting a tmpfs was refused (" << std::strerror(volume.Error()) << ")";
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
