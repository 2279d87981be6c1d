// The song-file self-test harness: its test songs, their round trips through scratch folders of
// their own, and failures it must be able to report.

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXTest.h"

#include "Tests/General/SongFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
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

TEST_F(SelfTest, TheKitRoundTripComparesTheKitsAndTheTonesTheyReadBackWith)
{
    CSong base(QxTest::LoadedPreset());
    ASSERT_TRUE(mHarness.ReadSong(mInfos[1], base));
    const AQXTest::CIsEqual equal("");
    const CDrumKits& written = base.GetDrumKits();
    EXPECT_TRUE(equal(written, written));
    struct Case {
        const char* name;
        void (*change)(CDrumKits&, CTones&);
    };
    const Case cases[]{
        {"a note's pan", [](CDrumKits& kits, CTones&) { kits[1].GetNotes()[12].mPan ^= 0x10; }},
        {"a note's level", [](CDrumKits& kits, CTones&) { kits[0].GetNotes()[3].mLevel = 0.25; }},
        {"a note's mute group", [](CDrumKits& kits, CTones&) { kits[4].GetNotes()[0].mMuteGroup ^= true; }},
        {"a note's tone", [](CDrumKits& kits, CTones&) { kits[2].GetNotes()[7].mToneNumber ^= 1; }},
        {"a kit's note count", [](CDrumKits& kits, CTones&) { kits[3].GetNotes().pop_back(); }},
        {"the kit count", [](CDrumKits& kits, CTones&) { kits.pop_back(); }},
        // The kit the same, the tone its note sounds read back another.
        {"the tone a note sounds",
         [](CDrumKits& kits, CTones& tones) {
             for (CDrumKit::CNote& note : kits[0].GetNotes()) {
                 note.mToneGroup = 1;
                 note.mToneNumber = 0;
             }
             tones[0].mToneId = "other";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSong song(base);
        CDrumKits before = song.GetDrumKits();
        c.change(song.GetDrumKits(), song.GetTones());
        if (std::string(c.name) == "the tone a note sounds") {
            // The same notes on both sides; only the tones differ.
            before = song.GetDrumKits();
            CSong::AdjustKitTones(before, base.GetTones(), base.GetPreset());
        }
        EXPECT_FALSE(equal(before, song.GetDrumKits()));
    }
}

} // namespace
