// The wave cache changing under sounding voices: a thread pulls the synthesizer's blocks and
// keeps voices of the waves sounding, as the audio IO thread would, while the main thread reads
// a song, reloads the presets, cleans the song tones or imports a tone, replacing or removing
// those waves. Run
// under ThreadSanitizer and AddressSanitizer, a voice reading a freed wave or a lookup racing a
// cache change shows.

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/Preview.h"
#include "General/Com/Song.h"
#include "General/Com/WaveCacheChange.h"
#include "General/Verso/ToneImporter.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "PreviewTestSupport.h"
#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using CModifier = CSynthesizeGenerator::CModifier;

SVoiceSetupInfo VoiceOf(const std::string& waveId)
{
    SVoiceSetupInfo setup;
    setup.mVoiceId = "race." + waveId;
    setup.mWaveId = waveId;
    return setup;
}

class WaveCacheRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mPreset.Load(QxTest::PresetDataFile()));
        mFixture = QxTest::WriteSongFixture(mTemp.Path());
        mInfo.SetFolderPath(mFixture.SongFolder());
        mInfo.SetName("MY SONG");
        ASSERT_TRUE(mSong.Read(mInfo));
        std::filesystem::create_directories(mTemp.Path() / "data");
        mSavedDataFolder = Zul().mDataFolder;
        Zul().mDataFolder = (mTemp.Path() / "data").string() + "/";
        Preview()->SetOutput(&mOutput);
    }
    void TearDown() override
    {
        Zul().mDataFolder = mSavedDataFolder;
        Preview()->SetOutput(nullptr);
        CModifier modifier(mOutput.mSynth);
        mOutput.mSynth.RemoveAllVoices(modifier.mLocker);
    }

    bool Sounds(const std::string& waveId)
    {
        CModifier modifier(mOutput.mSynth);
        const CSynthesizeGenerator::CVoice* voice = mOutput.mSynth.FindVoice(modifier.mLocker, "race." + waveId);
        return voice != nullptr && voice->GetWaveId() == waveId;
    }

    const QxTest::StWaveCacheCleaner mCleaner;
    QxTest::CTempFolder mTemp;
    QxTest::SSongFixture mFixture;
    CPreset mPreset;
    CSong mSong{mPreset};
    CSong::CInfo mInfo;
    std::string mSavedDataFolder;
    QxTest::COfflineOutput mOutput;
};

} // namespace

TEST_F(WaveCacheRace, ChangesOfTheCacheSilenceTheirWavesFirst)
{
    struct Case {
        const char* name;
        std::vector<std::string> sounded;
        std::function<void()> change;
    };
    const std::string presetWave = CPreset::_DebugGetWaveInfo(0)->mWaveId;
    const std::string otherPresetWave = CPreset::_DebugGetWaveInfo(7)->mWaveId;
    ASSERT_FALSE(presetWave.empty());
    const std::string wavPath = (mTemp.Path() / "tone.wav").string();
    const std::string sox = "sox -D -r 44100 -n -r 44100 -b 16 -c 1 '" + wavPath + "' synth 6000s sine 1000 vol 0.5";
    ASSERT_EQ(std::system(sox.c_str()), 0);
    const Case cases[] = {
        {"reads the song", {"songWave.003", "songWave.009"}, [this] { EXPECT_TRUE(mSong.Read(mInfo)); }},
        {"reloads the presets", {presetWave, otherPresetWave}, [this] { EXPECT_TRUE(mPreset.Load(QxTest::PresetDataFile())); }},
        {"cleans the song tones",
         {"songWave.003", "songWave.009"},
         [this] {
             // Slot 9 is used by no kit: its wave goes, and the next read brings it back.
             EXPECT_TRUE(mSong.CleanSongTones(false));
             EXPECT_EQ(BufferedWaveSamples().FindObject("songWave.009"), nullptr);
             EXPECT_TRUE(mSong.Read(mInfo));
         }},
        {"imports a tone into a sounding slot",
         {"songWave.009"},
         [this, &wavPath] {
             CDrumKit kit = mSong.GetDrumKits()[1];
             kit.GetKitNote(46)->mToneGroup = 1;
             kit.GetKitNote(46)->mToneNumber = 9;
             EXPECT_TRUE(CToneImporter().Import(wavPath, mSong, kit, 46));
             EXPECT_EQ(BufferedWaveSamples().FindObject("songWave.009")->GetSize(), 6000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{false};
        std::atomic<long> soundingBlocks{0};
        std::thread io([&] {
            std::vector<std::int16_t> out;
            std::vector<SVoiceSetupInfo> setups(1);
            while (!stop.load()) {
                for (const std::string& id : c.sounded) {
                    setups[0] = VoiceOf(id);
                    CSynthesizeGenerator::AddVoices(mOutput.mSynth, setups);
                }
                out.clear();
                mOutput.Pull(16, out);
                CModifier modifier(mOutput.mSynth);
                if (mOutput.mSynth.GetOnVoiceCount(modifier.mLocker) > 0) {
                    soundingBlocks.fetch_add(1);
                }
            }
        });
        // Changed again until the IO thread has pulled a block beside the change with a voice on,
        // however late a loaded machine lets it run; the deadline only ends a fault.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int round = 0;
             round < 12 || (soundingBlocks.load() == 0 && std::chrono::steady_clock::now() < deadline); ++round) {
            c.change();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop.store(true);
        io.join();
        EXPECT_GT(soundingBlocks.load(), 0);
    }
}

// What the voices of the changed waves become: those of a wave that goes are removed with it,
// the others sound on; with no output the change is made all the same.
TEST_F(WaveCacheRace, VoicesOfRemovedWavesGoAndOthersStay)
{
    for (const char* id : {"songWave.003", "songWave.009"}) {
        std::vector<SVoiceSetupInfo> setups{VoiceOf(id)};
        ASSERT_EQ(CSynthesizeGenerator::AddVoices(mOutput.mSynth, setups), 1) << id;
    }
    EXPECT_TRUE(mSong.CleanSongTones(false));
    EXPECT_TRUE(Sounds("songWave.003"));
    EXPECT_FALSE(Sounds("songWave.009"));

    {
        const StWaveCacheChange change(&mOutput.mSynth, {"songWave.003", "songWave.077"});
        EXPECT_EQ(change.GetRemovedVoiceCount(), 1);
    }
    EXPECT_FALSE(Sounds("songWave.003"));

    Preview()->SetOutput(nullptr);
    ASSERT_TRUE(mSong.Read(mInfo));
    EXPECT_NE(BufferedWaveSamples().FindObject("songWave.009"), nullptr);
    EXPECT_TRUE(mSong.CleanSongTones(false));
    EXPECT_EQ(BufferedWaveSamples().FindObject("songWave.009"), nullptr);
    const StWaveCacheChange none(nullptr, {"songWave.003"});
    EXPECT_EQ(none.GetRemovedVoiceCount(), 0);
}
