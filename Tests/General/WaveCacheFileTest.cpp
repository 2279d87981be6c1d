// Wave files loaded into the cache by explicit path, made by sox.

#include "TestSupport.h"

#include "General/Com/BufferedWaveSamples.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(WaveCacheFile, LoadsSixteenBitFilesOnlyAndOnce)
{
    QxTest::CTempFolder temp;
    const std::string mono = (temp.Path() / "mono.wav").string();
    const std::string stereo = (temp.Path() / "stereo.aif").string();
    const std::string deep = (temp.Path() / "deep.wav").string();
    const std::string floats = (temp.Path() / "float.wav").string();
    // Each command writes a 44100 Hz sine; only sample count, bit depth, encoding or channel count
    // differ between files.
    const std::string sox = "sox -q -r 44100 -n -r 44100 ";
    ASSERT_EQ(std::system((sox + "-b 16 -c 1 '" + mono + "' synth 1000s sine 441").c_str()), 0);
    ASSERT_EQ(std::system((sox + "-b 16 -c 2 '" + stereo + "' synth 500s sine 441").c_str()), 0);
    ASSERT_EQ(std::system((sox + "-b 24 -c 1 '" + deep + "' synth 1000s sine 441").c_str()), 0);
    ASSERT_EQ(std::system((sox + "-e floating-point -b 32 -c 1 '" + floats + "' synth 1000s sine 441").c_str()), 0);

    CBufferedWaveSamples& cache = BufferedWaveSamples();
    // Counting first lets the checks below see exactly how many entries the loads added.
    const long count = cache.GetCount();
    auto* entry = cache.LoadFileObject(mono);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetId(), mono);
    EXPECT_EQ(entry->GetSize(), 1000);
    EXPECT_EQ(entry->mAttribute.mBitDepth, SL::CBitDepth::Integer16);
    double peak = 0.0;
    for (long i = 0; i < entry->GetSize(); ++i) {
        EXPECT_GE(entry->GetData()[i], -32768.0);
        EXPECT_LE(entry->GetData()[i], 32767.0);
        peak = std::max(peak, std::abs(entry->GetData()[i]));
    }
    // Samples keep their 16-bit integer values, so a sine's peak lies far above 1.
    EXPECT_GT(peak, 16000.0) << "values are the integers, not scaled";
    // Loading the same path again returns the cached entry and adds none.
    EXPECT_EQ(cache.LoadFileObject(mono), entry);
    EXPECT_EQ(cache.GetCount(), count + 1);

    auto* two = cache.LoadFileObject(stereo);
    ASSERT_NE(two, nullptr);
    // 500 stereo frames give a size of 1000, so the size counts samples across both channels.
    EXPECT_EQ(two->GetSize(), 1000);
    EXPECT_EQ(two->mAttribute.mChannelCount, 2);

    // 24-bit, floating-point and missing files load nothing, leaving only the two 16-bit files
    // counted.
    EXPECT_EQ(cache.LoadFileObject(deep), nullptr);
    EXPECT_EQ(cache.LoadFileObject(floats), nullptr);
    EXPECT_EQ(cache.LoadFileObject((temp.Path() / "none.wav").string()), nullptr);
    EXPECT_EQ(cache.GetCount(), count + 2);
    cache.RemoveObject(mono);
    cache.RemoveObject(stereo);
}
