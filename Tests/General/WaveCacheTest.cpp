// The wave cache: lookup by exact id, unique ids, removal, the sine generator, and ids that
// are never taken for file paths.

#include "TestSupport.h"

#include "General/Com/BufferedWaveSamples.h"

#include <gtest/gtest.h>

namespace {

class WaveCache : public ::testing::Test {
protected:
    // Every test starts and ends with an empty cache, so counts and id lists are exact.
    void SetUp() override { BufferedWaveSamples().RemoveAll(); }
    void TearDown() override { BufferedWaveSamples().RemoveAll(); }

    CBufferedWaveSamples::CEntry* Add(const std::string& id)
    {
        // The id is set after creation, so two entries may share one id.
        auto* entry = BufferedWaveSamples().AddEmptyObject();
        entry->mId = id;
        return entry;
    }
};

} // namespace

TEST_F(WaveCache, FindsByExactIdOnly)
{
    CBufferedWaveSamples& cache = BufferedWaveSamples();
    auto* first = Add("songWave.005");
    Add("songWave.005");
    // Of two entries with one id, lookup returns the first; the id must match whole, neither a
    // prefix nor a longer string.
    EXPECT_EQ(cache.FindObject("songWave.005"), first);
    EXPECT_EQ(cache.FindObject("songWave."), nullptr);
    EXPECT_EQ(cache.FindObject("songWave.0050"), nullptr);
    // One entry goes per call: the duplicate is still found after the first removal, and false
    // comes only when none is left.
    EXPECT_TRUE(cache.RemoveObject("songWave.005"));
    EXPECT_NE(cache.FindObject("songWave.005"), nullptr);
    EXPECT_TRUE(cache.RemoveObject("songWave.005"));
    EXPECT_FALSE(cache.RemoveObject("songWave.005"));

    EXPECT_EQ(cache.GetUniqueId("tone"), "tone");
    Add("tone");
    Add("tone-000");
    // With "tone" and "tone-000" taken, the next free id is "tone-001".
    EXPECT_EQ(cache.GetUniqueId("tone"), "tone-001");
    std::vector<std::string> ids{"kept"};
    // GetIds appends, keeping "kept" in front.
    cache.GetIds(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"kept", "tone", "tone-000"}));
    cache.RemoveAll();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.FindObject("tone"), nullptr);
    // Deleting null is expected to do nothing.
    cache.DeleteObject(nullptr);
}

TEST_F(WaveCache, NeverOpensAnIdAsAFile)
{
    QxTest::CTempFolder temp;
    // Whatever lies at a path, looking it up as a wave id loads nothing.
    const auto path = temp.Path() / "songWave.005";
    QxTest::WriteBytes(path, std::vector<unsigned char>(100, 1));
    // Neither a full path nor a bare id is read as a file here, even with the flag true.
    EXPECT_EQ(BufferedWaveSamples().GetObject(path.string(), true), nullptr);
    EXPECT_EQ(BufferedWaveSamples().GetObject("songWave.005", true), nullptr);
    EXPECT_EQ(BufferedWaveSamples().GetCount(), 0);
    // Explicit loads want an absolute path to a wave file.
    EXPECT_EQ(BufferedWaveSamples().LoadFileObject("songWave.005"), nullptr);
    // The file holds 100 bytes of 1 and is no wave, so the explicit load refuses it too.
    EXPECT_EQ(BufferedWaveSamples().LoadFileObject(path.string()), nullptr);
    EXPECT_EQ(BufferedWaveSamples().GetCount(), 0);
}

TEST_F(WaveCache, GeneratesSineWaves)
{
    CSinBufferedWaveSample generator;
    // 0.1 s gives 4410 samples, so the entry holds 44100 samples per second.
    auto* entry = generator.AddSinWaveObject("sine", 441.0, 0.1, 1.0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetSize(), 4410);
    EXPECT_EQ(entry->GetData(), generator.GetSamples().data());
    EXPECT_DOUBLE_EQ(entry->GetData()[0], 0.0);
    EXPECT_DOUBLE_EQ(entry->GetData()[101], 0.0);
    EXPECT_NEAR(entry->GetData()[25], 32767.0, 1e-9);
    EXPECT_NEAR(entry->GetData()[126], 32767.0, 1e-9);
    EXPECT_EQ(generator.GetEndOfCycleIndex(), 4342);
    EXPECT_EQ(generator.GetFirstThreeQuarterIndex(), 75);
    EXPECT_EQ(generator.GetLastThreeQuarterIndex(), 4216);
    EXPECT_EQ(entry->mAttribute.mBitDepth, SL::CBitDepth::Integer16);
    EXPECT_EQ(entry->mAttribute.mChannelCount, 1);
    CSinBufferedWaveSample second;
    // The id "sine" is already cached, so a second generator gets null.
    EXPECT_EQ(second.AddSinWaveObject("sine", 100.0, 0.1, 1.0), nullptr);
}
