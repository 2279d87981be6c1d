// The song-file self-test harness: its test songs, their round trips through scratch folders of
// their own, and failures it must be able to report.

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXTest.h"
#include "General/Verso/QXWriter.h"

#include "Tests/General/SongFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The harness's scratch folders in the temporary folder.
std::set<std::string> ScratchFolders()
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("qx-selftest-", 0) == 0) {
            names.insert(name);
        }
    }
    return names;
}

bool HasScratchFiles(const fs::path& folder)
{
    for (const char* name : {"test.tempPatterns", "test.tempArranges", "test.tempDrumKits"}) {
        if (fs::exists(folder / name)) {
            return true;
        }
    }
    return false;
}

// Each test case gets a temporary folder of its own, so that the scratch folders another test
// program running beside it makes are not counted as left behind.
class StPrivateTempFolder {
public:
    StPrivateTempFolder()
    {
        const char* previous = std::getenv("TMPDIR");
        mHadPrevious = previous != nullptr;
        if (mHadPrevious) {
            mPrevious = previous;
        }
        mFolder = fs::temp_directory_path() / ("qx-harness-tmp-" + std::to_string(getpid()));
        fs::create_directories(mFolder);
        setenv("TMPDIR", mFolder.c_str(), 1);
    }
    ~StPrivateTempFolder()
    {
        if (mHadPrevious) {
            setenv("TMPDIR", mPrevious.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

private:
    fs::path mFolder;
    std::string mPrevious;
    bool mHadPrevious = false;
};

class SelfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHarness.Setup(QxTest::LoadedPreset());
        mHarness.AddInfos(mInfos);
        ASSERT_EQ(mInfos.size(), 6u);
    }

    StPrivateTempFolder mTempFolder;
    CQXTest mHarness;
    CSongInfos mInfos;
};

TEST_F(SelfTest, TestSongsAreListedAndRecognised)
{
    const char* const names[]{"<test-0>", "<test-1>", "<test-2>", "<test-3>", "<tick..>", "<cloneP>"};
    for (std::size_t i = 0; i < mInfos.size(); ++i) {
        EXPECT_EQ(mInfos[i].GetName(), names[i]);
        EXPECT_EQ(mInfos[i].GetFolderPath().rfind("~/[" + std::string(names[i]) + "]", 0), 0u);
        EXPECT_FALSE(mInfos[i].IsProtected());
        EXPECT_TRUE(mHarness.IsTestSongInfo(mInfos[i]));
    }
    CSong::CInfo other = mInfos[1];
    other.SetProtect(true);
    EXPECT_FALSE(mHarness.IsTestSongInfo(other));

    EXPECT_EQ(AQXTest::GetTestCaseNumber("<test-3>"), 3);
    EXPECT_EQ(AQXTest::GetTestCaseNumber("<test-x>"), -1);
    EXPECT_EQ(AQXTest::GetTestCaseNumber("<tick..>"), -1);

    CSong onDevice(QxTest::LoadedPreset());
    EXPECT_FALSE(mHarness.IsTestSong(onDevice));
    ASSERT_TRUE(mHarness.ReadSong(mInfos[1], onDevice));
    EXPECT_TRUE(mHarness.IsTestSong(onDevice));
}

TEST_F(SelfTest, EveryTestSongRoundTripsInAFreshTemporaryFolder)
{
    const fs::path cwd = fs::current_path();
    ASSERT_FALSE(HasScratchFiles(cwd.parent_path()));
    const std::set<std::string> scratchBefore = ScratchFolders();
    for (std::size_t i = 1; i < mInfos.size(); ++i) {
        SCOPED_TRACE(mInfos[i].GetName());
        CSong song(QxTest::LoadedPreset());
        ASSERT_TRUE(mHarness.ReadSong(mInfos[i], song));
        EXPECT_TRUE(mHarness.TestAll(song));
    }
    // Song C's pattern 0 holds the pattern note limit over 100 measures of 1/4.
    CSong songC(QxTest::LoadedPreset());
    ASSERT_TRUE(mHarness.ReadSong(mInfos[3], songC));
    EXPECT_EQ(songC.GetPatterns()[0].GetNotes().size(), 4999u);
    EXPECT_EQ(songC.GetPatterns()[0].GetMeasure(), 100);
    EXPECT_EQ(songC.GetPatterns()[0].GetTimeSignature(), 16);

    // Reading test song 0 runs the round trips on the song given and reads nothing.
    CSong given(songC);
    EXPECT_FALSE(mHarness.ReadSong(mInfos[0], given));
    EXPECT_EQ(given.GetPatterns()[0].GetNotes().size(), 4999u);

    // Nothing was written beside the current folder, and no scratch folder was left.
    EXPECT_FALSE(HasScratchFiles(cwd.parent_path()));
    EXPECT_FALSE(HasScratchFiles(cwd));
    EXPECT_EQ(ScratchFolders(), scratchBefore);
}

TEST_F(SelfTest, ReadBackThatDiffersIsReported)
{
    CSong base(QxTest::LoadedPreset());
    ASSERT_TRUE(mHarness.ReadSong(mInfos[1], base));
    ASSERT_TRUE(mHarness.TestAll(base));

    struct Case {
        const char* name;
        void (*corrupt)(CSong&);
    };
    const Case cases[]{
        // The pattern file's note area holds 5,000 records: this song cannot be written whole.
        {"patterns beyond the note area",
         [](CSong& song) {
             for (long t = 0; t < 4999; ++t) {
                 song.GetPatterns()[5].GetNotes().push_back(SEQNote{static_cast<std::uint32_t>(t), 1, 36, 1});
             }
         }},
        // The arrangement file carries 50 maps; the 51st does not come back.
        {"arrangement of 51 maps",
         [](CSong& song) {
             CArrange::CMaps& maps = song.GetArranges()[0].GetMaps();
             while (maps.size() < 51) {
                 _SEQArngMap_ map;
                 map.measure = static_cast<std::uint16_t>(maps.size());
                 maps.push_back(CArrange::CMap(map, 1));
             }
         }},
        // The kit file carries each kit's fixed notes; one more does not come back.
        {"kit note beyond the file's notes",
         [](CSong& song) {
             CDrumKit::CNote extra;
             extra.mToneGroup = 0;
             extra.mToneNumber = 1;
             song.GetDrumKits()[2].GetNotes().push_back(extra);
         }},
        // A velocity of 255 ends a note list in the file.
        {"terminator in a pattern",
         [](CSong& song) { song.GetPatterns()[2].GetNotes().insert(song.GetPatterns()[2].GetNotes().begin(), SEQNote{0, 1, 36, 255}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSong song(base);
        c.corrupt(song);
        EXPECT_FALSE(mHarness.TestAll(song));
    }
}

// The kit round trip compares the kits read back, and the tones their notes then sound, with
// those written. A kit can play a tone list of its own (the working kit's imports): written and
// read back with the song's tones, its notes sound the song's, and the round trip says so.
TEST_F(SelfTest, TheKitRoundTripReportsKitsThatReadBackSoundingOtherTones)
{
    CSong base(QxTest::LoadedPreset());
    ASSERT_TRUE(mHarness.ReadSong(mInfos[1], base));
    struct Case {
        const char* name;
        void (*change)(CTones& kitTones);
        bool roundTrips;
    };
    const Case cases[]{
        {"the kits' tones are the song's", [](CTones&) {}, true},
        {"another tone in a slot a note plays", [](CTones& tones) { tones[0].mToneId = "other"; }, false},
        {"an empty slot a note plays", [](CTones& tones) { tones[0] = CTone(); }, false},
        {"a slot the kits' list lacks", [](CTones& tones) { tones.clear(); }, false},
        {"another tone in a slot no note plays", [](CTones& tones) { tones[1].mToneId = "other"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTones kitTones = base.GetTones();
        CDrumKits kits = base.GetDrumKits();
        for (CDrumKit& kit : kits) {
            kit.SetSongTones(&kitTones);
        }
        for (CDrumKit::CNote& note : kits[0].GetNotes()) {
            note.mToneGroup = 1;
            note.mToneNumber = 0;
        }
        c.change(kitTones);
        EXPECT_EQ(mHarness.TestAll(base.GetPatterns(), base.GetArranges(), kits, base.GetTones(), base.GetPreset()),
                  c.roundTrips);
    }
}

// The comparer the kit round trip uses sees every field the kit file carries: kits read back
// from the kit writer's file compare equal to those written, and a change of any field does not.
TEST_F(SelfTest, TheKitComparerSeesEveryFieldOfTheKitFile)
{
    CSong base(QxTest::LoadedPreset());
    ASSERT_TRUE(mHarness.ReadSong(mInfos[1], base));
    CDrumKits written = base.GetDrumKits();
    for (std::size_t k = 0; k < written.size(); ++k) {
        CDrumKit::CNote& note = written[k].GetNotes()[k * 7];
        note.mToneGroup = static_cast<unsigned char>(k % 2);
        note.mToneNumber = static_cast<unsigned char>(k + 1);
        note.mLevel = 0.5;
        note.mPan = static_cast<unsigned char>(10 * k);
        note.mMuteGroup = k % 2 == 0;
    }
    // Written over a file image of the kit file's size, as the writer writes in place.
    std::stringstream file(std::string(static_cast<std::size_t>(CDrumKits::GetFileSize()), '\0'),
                           std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(CQXWriter::WriteSongDrumKits(file, written));
    file.seekg(0);
    CDrumKits readBack;
    ASSERT_TRUE(CQXReader::ReadSongDrumKits(file, readBack));
    CSong::AdjustKitTones(readBack, base.GetTones(), base.GetPreset());
    const AQXTest::CIsEqual equal("");
    EXPECT_TRUE(equal(written, readBack));
    struct Case {
        const char* name;
        void (*change)(CDrumKits&);
    };
    const Case cases[]{
        {"a note's pan", [](CDrumKits& kits) { kits[1].GetNotes()[12].mPan ^= 0x10; }},
        {"a note's level", [](CDrumKits& kits) { kits[0].GetNotes()[3].mLevel = 0.25; }},
        {"a note's mute group", [](CDrumKits& kits) { kits[4].GetNotes()[0].mMuteGroup ^= true; }},
        {"a note's tone", [](CDrumKits& kits) { kits[2].GetNotes()[7].mToneNumber ^= 1; }},
        {"a note's tone group", [](CDrumKits& kits) { kits[3].GetNotes()[21].mToneGroup = 255; }},
        {"a kit's note count", [](CDrumKits& kits) { kits[3].GetNotes().pop_back(); }},
        {"the kit count", [](CDrumKits& kits) { kits.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrumKits changed = readBack;
        c.change(changed);
        EXPECT_FALSE(equal(written, changed));
    }
}

} // namespace
