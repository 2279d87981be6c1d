// The run mixer and the block stream against the per-sample mixer pulled value by value: the same
// 16-bit output for every preset arrangement, and the same mixed values and voice states for
// voices with every loop kind, envelope shape, fade and master-volume ramp.

#include "General/Com/Preset.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "Library/GT/Linux/MutexFactory.h"
#include "PreviewTestSupport.h"
#include "SongFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <cstdlib>
#include <memory>

namespace {

using CModifier = CSynthesizeGenerator::CModifier;
using EMixPath = CSynthesizeGenerator::EMixPath;


// The number of positions at which two renders differ and the largest absolute difference among
// them; a count of zero means the compared values are identical.
struct SDifference {
    std::size_t mCount = 0;
    int mLargest = 0;
};

// Only the shorter length is compared, so extra trailing values in one vector are not counted; the
// caller asserts equal sizes before calling.
SDifference Compare(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
{
    SDifference d;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // Both operands are promoted to int before subtracting, so the extreme case 32767 -
        // (-32767) = 65534 is exact rather than wrapping in 16 bits.
        const int diff = std::abs(a[i] - b[i]);
        if (diff != 0) {
            ++d.mCount;
            d.mLargest = std::max(d.mLargest, diff);
        }
    }
    return d;
}

// The preset is loaded once for the whole suite and shared by every test through these statics.
class BlockMix : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sPreset = new CPreset;
        // The result is kept rather than asserted here, so each test can fail with the data file's
        // name in its own message.
        sLoaded = sPreset->Load(QxTest::PresetDataFile());
    }
    static void TearDownTestSuite()
    {
        delete sPreset;
        sPreset = nullptr;
    }

    // An arrangement through its kit; the master volume moves to a new target every quarter
    // second, so that most blocks ramp. The reference pulls value by value through the
    // per-sample mixer, the other takes the stream's blocks from the run mixer.
    static std::vector<std::int16_t> RenderArrangement(const CArrange& arrange, EMixPath path, long frames)
    {
        QxTest::COfflineOutput output;
        // The output is attached to the shared preview only for this render and detached at the
        // end, so the next render starts from a new output.
        Preview()->SetOutput(&output);
        {
            CModifier modifier(output.mSynth);
            // The modifier exists only inside this block, so it is gone before playback and
            // pulling begin.
            output.mSynth.SetMixPath(modifier.mLocker, path);
        }
        // The kit is indexed by the arrangement's kit number; the caller has already checked that
        // this number is within the preset's kit list.
        Preview()->SetDrumKit(sPreset->GetDrumKits()[static_cast<std::size_t>(arrange.GetKitNumber())]);
        QxTest::CEmptySong song;
        ArrangePreviewer()->SetArrange(&arrange, sPreset, &song);
        ArrangePreviewer()->SetStartMap(0);
        std::vector<std::int16_t> out;
        // Capacity for two values per frame is reserved up front.
        out.reserve(static_cast<std::size_t>(frames) * 2);
        // If playback does not start, out stays empty; two empty renders would compare as equal,
        // but the test's sounding count then fails.
        if (ArrangePreviewer()->Play_(1200)) {
            // The targets run down to silence and up to full level, so ramps are exercised in both
            // directions.
            const double targets[] = {0.35, 1.0, 0.0, 0.8, 0.6};
            for (long done = 0, step = 0; done < frames; done += 16) {
                if (done % 11025 == 0) {
                    CModifier modifier(output.mSynth);
                    output.mSynth.SetVolumeLevel(modifier.mLocker, targets[step++ % 5]);
                }
                // Both paths are pulled in the same 16-frame steps and only the pull call differs,
                // so the two outputs line up value for value.
                if (path == CSynthesizeGenerator::MixPathSamples) {
                    output.Pull(16, out);
                } else {
                    output.PullValues(16, out);
                }
            }
            // Teardown runs in this order: stop, detach the arrangement, clear the kit, remove
            // every voice, then detach the output, so a second render in the same test inherits no
            // voices.
            ArrangePreviewer()->Stop_();
        }
        ArrangePreviewer()->SetArrange(nullptr, nullptr, nullptr);
        Preview()->ClearDrumKit();
        {
            CModifier modifier(output.mSynth);
            output.mSynth.RemoveAllVoices(modifier.mLocker);
        }
        Preview()->SetOutput(nullptr);
        return out;
    }

    static CPreset* sPreset;
    static bool sLoaded;
};

CPreset* BlockMix::sPreset = nullptr;
bool BlockMix::sLoaded = false;

} // namespace

TEST_F(BlockMix, EveryPresetArrangementMixesTheSameInRunsAsSampleBySample)
{
    ASSERT_TRUE(sLoaded) << QxTest::PresetDataFile();
    // This is six seconds at 44100 frames per second.
    const long frames = 44100L * 6;
    std::size_t differing = 0;
    int largest = 0;
    std::size_t sounding = 0;
    for (std::size_t a = 0; a < sPreset->GetArranges().size(); ++a) {
        const CArrange& arrange = sPreset->GetArranges()[a];
        // Only arrangements of kit group 0 with an in-range kit number play through a preset kit;
        // any other is reported as a failure and skipped, so the loop still covers the rest.
        if (arrange.GetKitGroup() != 0 ||
            static_cast<std::size_t>(arrange.GetKitNumber()) >= sPreset->GetDrumKits().size()) {
            ADD_FAILURE() << "arrangement " << a << " has no preset kit";
            continue;
        }
        // The reference and the run render play the same arrangement from the same start map, each
        // through a freshly made output.
        const auto reference = RenderArrangement(arrange, CSynthesizeGenerator::MixPathSamples, frames);
        const auto runs = RenderArrangement(arrange, CSynthesizeGenerator::MixPathRuns, frames);
        // Sizes are asserted first, so Compare covers every value of both renders.
        ASSERT_EQ(reference.size(), runs.size()) << "arrangement " << a;
        const SDifference d = Compare(reference, runs);
        EXPECT_EQ(d.mCount, 0u) << "arrangement " << a << ": " << d.mCount << " samples differ, by up to "
                                << d.mLargest;
        differing += d.mCount;
        largest = std::max(largest, d.mLargest);
        // An arrangement counts as sounding if some reference value exceeds 100 in magnitude; the
        // final check requires every arrangement to sound, so matching silence cannot pass.
        sounding += std::any_of(reference.begin(), reference.end(), [](std::int16_t s) { return std::abs(s) > 100; })
                        ? 1
                        : 0;
    }
    // The total is written to the test report as a property, beside the printed summary.
    RecordProperty("differing_samples", static_cast<int>(differing));
    std::cout << "[ block mix ] " << sPreset->GetArranges().size() << " arrangements, " << differing
              << " of their 16-bit samples differ (largest difference " << largest << ")\n";
    EXPECT_EQ(sounding, sPreset->GetArranges().size());
}

namespace {

// Voices made straight on the synthesizer, each setup mixed by both paths over many blocks; a
// second trigger of the same id part-way makes the first one fade, and the target volume jumps.
struct SVoiceCase {
    // Shown in test names and failure messages; the remaining fields are copied one for one into
    // the voice setup by Render's trigger.
    const char* mName;
    long mLoopType;
    long mLoopPoint;
    long mStart;
    long mEnd;
    SVoiceSetupInfo::SEnvelopePoint mEnvelope[4];
};

// The cached wave has 2000 samples, and several cases put loop points or ends near that length or
// past it: 1990 to 1999, end 900 at loop point 900, and end 2600.
const SVoiceCase kVoiceCases[] = {
    {"one shot, no envelope", 0, 0, 0, -1, {{0, 1.0}, {0, 1.0}, {0, 1.0}, {0, -1.0}}},
    {"one shot, attack and decay to silence", 0, 0, 0, -1, {{37, 0.9}, {211, 0.3}, {0, 0.0}, {0, 0.0}}},
    {"one shot, full gain at once, sustained", 0, 0, 0, -1, {{0, 0.7}, {50, 0.45}, {90, 0.33}, {40, -1.0}}},
    {"forward loop, sustained", 1, 700, 100, 1500, {{100, 1.0}, {1000, 0.8}, {1000, 0.6}, {500, -1.0}}},
    {"forward loop, decays and leaves", 1, 300, 0, -1, {{20, 1.0}, {900, 0.2}, {0, 0.0}, {0, 0.0}}},
    {"forward loop, no envelope", 1, 1990, 5, 1999, {{0, 1.0}, {0, 1.0}, {0, 1.0}, {0, -1.0}}},
    {"alternating loop", 3, 400, 50, 777, {{64, 0.95}, {300, 0.5}, {0, 0.5}, {0, -1.0}}},
    {"alternating loop from below", 7, 1200, 0, 1203, {{0, 1.0}, {3, 0.25}, {5, 0.75}, {0, -1.0}}},
    {"loop without length holds", 1, 900, 0, 900, {{10, 1.0}, {10, 0.5}, {10, 0.5}, {0, -1.0}}},
    {"loop end beyond the wave", 1, 1500, 0, 2600, {{0, 1.0}, {0, 1.0}, {0, 1.0}, {0, -1.0}}},
    {"reverse one shot", 8, 0, 0, -1, {{5, 1.0}, {5, 0.5}, {5, 0.5}, {0, -1.0}}},
};

// With PrintTo, gtest names the case in failure output instead of dumping its bytes.
void PrintTo(const SVoiceCase& c, std::ostream* os)
{
    *os << c.mName;
}

class VoiceRuns : public ::testing::TestWithParam<SVoiceCase> {
protected:
    void SetUp() override
    {
        // A slow sine plus a small fast cosine, peak magnitude at most 0.97, so neighbouring
        // values differ and any misplaced read position shows in the mix.
        std::vector<double> wave(2000);
        for (std::size_t i = 0; i < wave.size(); ++i) {
            wave[i] = 0.9 * std::sin(static_cast<double>(i) * 0.031) + 0.07 * std::cos(static_cast<double>(i) * 0.7);
        }
        // Cached under the id every voice uses; TearDown removes it so later tests do not find it.
        QxTest::CacheWave("test.runs", wave);
    }
    void TearDown() override { BufferedWaveSamples().RemoveObject("test.runs"); }

    struct SRender {
        std::vector<double> mValues;
        std::vector<std::pair<std::string, CSynthesizeGenerator::CState>> mStates;
    };

    static SRender Render(const SVoiceCase& c, EMixPath path, long channels)
    {
        // Each call builds its own synthesizer at 44100 Hz with the requested channel count, so
        // the two paths share no state.
        CSynthesizeGenerator synth(16, SL::CSampleAttribute(SL::CBitDepth::Integer16, 44100.0,
                                                            static_cast<int>(channels), GT::CEndianness::sPlatform));
        const auto renderMutex = GT::CMutexFactory::Create();
        SRender result;
        // Holds one 16-frame block: 16 times the channel count values.
        std::vector<double> block(static_cast<std::size_t>(16 * channels));
        // Every trigger reuses voice id "v" with fade mode, so a later trigger replaces the
        // sounding voice by fading it.
        auto trigger = [&](unsigned char pan, double level) {
            CModifier modifier(synth);
            synth.SetMixPath(modifier.mLocker, path);
            SVoiceSetupInfo setup;
            setup.mVoiceId = "v";
            setup.mWaveId = "test.runs";
            setup.mLevel = level;
            setup.mPan = pan;
            setup.mLoopType = c.mLoopType;
            setup.mLoopPoint = c.mLoopPoint;
            setup.mStart = c.mStart;
            setup.mEnd = c.mEnd;
            std::copy(std::begin(c.mEnvelope), std::end(c.mEnvelope), setup.mEnvelope);
            synth.AddVoice(modifier.mLocker, setup, CSynthesizeGenerator::AddVoiceModeFade);
        };
        trigger(20, 0.8);
        for (long b = 0; b < 400; ++b) {
            // Retriggers at blocks 30 and 90 use pans 103 and 109, which differ from the first
            // trigger's 20.
            if (b == 30 || b == 90) {
                trigger(static_cast<unsigned char>(100 + b / 10), 0.6); // the sounding one fades
            }
            // The target volume changes at blocks 7, 57, 107 and so on, alternating 0.2 (where b %
            // 100 == 7) and 0.95, so ramps start part-way through the fades.
            if (b % 50 == 7) {
                CModifier modifier(synth);
                synth.SetVolumeLevel(modifier.mLocker, b % 100 == 7 ? 0.2 : 0.95);
            }
            synth.Rendering(*renderMutex, block.data(), 16, channels);
            result.mValues.insert(result.mValues.end(), block.begin(), block.end());
            // States are sampled every 40 blocks and also just after each retrigger, at blocks 31
            // and 91, so voices caught mid-fade are compared too.
            if (b % 40 == 0 || b == 31 || b == 91) {
                CModifier modifier(synth);
                std::vector<std::pair<std::string, CSynthesizeGenerator::CState>> states;
                synth.GetVoiceStates(modifier.mLocker, states);
                result.mStates.insert(result.mStates.end(), states.begin(), states.end());
            }
        }
        return result;
    }
};

} // namespace

TEST_P(VoiceRuns, SameValuesAndStatesAsSampleBySample)
{
    // Three channels checks a layout other than plain stereo.
    for (long channels : {2L, 3L}) {
        const SRender reference = Render(GetParam(), CSynthesizeGenerator::MixPathSamples, channels);
        const SRender runs = Render(GetParam(), CSynthesizeGenerator::MixPathRuns, channels);
        ASSERT_EQ(reference.mValues.size(), runs.mValues.size());
        std::size_t differing = 0;
        // A value equal to the size means no difference was found.
        std::size_t first = reference.mValues.size();
        for (std::size_t i = 0; i < reference.mValues.size(); ++i) {
            if (reference.mValues[i] != runs.mValues[i]) { // bit for bit, not merely close
                ++differing;
                first = std::min(first, i);
            }
        }
        EXPECT_EQ(differing, 0u) << channels << " channels, first at value " << first;
        // Fails if the reference is all zeros, since identical silence would prove nothing.
        EXPECT_TRUE(std::any_of(reference.mValues.begin(), reference.mValues.end(), [](double v) { return v != 0.0; }));
        ASSERT_EQ(reference.mStates.size(), runs.mStates.size()) << channels << " channels";
        for (std::size_t i = 0; i < reference.mStates.size(); ++i) {
            const auto& r = reference.mStates[i];
            const auto& o = runs.mStates[i];
            EXPECT_EQ(r.first, o.first);
            EXPECT_EQ(r.second.mLocation, o.second.mLocation) << r.first;
            EXPECT_EQ(r.second.mValue, o.second.mValue) << r.first;
            EXPECT_EQ(r.second.mEnvelopeLevel, o.second.mEnvelopeLevel) << r.first;
            EXPECT_EQ(r.second.mFade, o.second.mFade) << r.first;
            EXPECT_EQ(r.second.mFinished, o.second.mFinished) << r.first;
            EXPECT_EQ(r.second.mHasNext, o.second.mHasNext) << r.first;
        }
    }
}

// gtest parameter names must be letters, digits and underscores, so every other character becomes
// '_': "one shot, no envelope" becomes "one_shot__no_envelope".
INSTANTIATE_TEST_SUITE_P(Cases, VoiceRuns, ::testing::ValuesIn(kVoiceCases),
                         [](const ::testing::TestParamInfo<SVoiceCase>& info) {
                             std::string name;
                             for (const char* p = info.param.mName; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

namespace {

// Hands out a fixed sequence of values, block by block.
class CTableGenerator : public ASynthWaveGenerator {
public:
    explicit CTableGenerator(std::vector<double> values)
        : ASynthWaveGenerator(QxTest::SynthAttribute(), 16), mValues(std::move(values))
    {
    }
    // mNext persists across calls, so each block continues where the last one ended, wrapping to
    // the table's start after the final value.
    void Rendering(const GT::IMutex&, double* buffer, long frames, long channels) override
    {
        for (long i = 0; i < frames * channels; ++i) {
            buffer[i] = mValues[mNext++ % mValues.size()];
        }
    }

private:
    std::vector<double> mValues;
    std::size_t mNext = 0;
};

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3, 0.4 gives 0), maps NaN to 0, and
// clamps to ±32767; for example -32768 and -40000 both give -32767, and 32767.5 rounds to 32768
// and clamps to 32767.
std::int16_t RoundAndClip(double x)
{
    const double rounded = x < 0.0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
    if (std::isnan(rounded)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::clamp(rounded, -32767.0, 32767.0));
}

} // namespace

// Blocks read whole, in part and across their ends convert exactly as the one-value rule does.
TEST(BlockStream, ReadsRoundAndClipAsValueByValue)
{
    // Values sit on rounding and clipping edges, including NaN and both infinities; the 100 sine
    // values below reach ±40000, so many of them clip.
    std::vector<double> values = {32767.5,  -40000.0, -32767.6, 2.5,     -2.5,     0.4,      -0.4,   1e300,
                                  -0.0,     0.5,      -0.5,     1.5,     -1.5,     32766.5,  -32766.5, 32767.49,
                                  -32768.0, 32768.0,  -32767.5, 4.49999, -4.50001, NAN,      INFINITY, -INFINITY,
                                  1e-300,   -1e-300,  12345.5,  -12345.5};
    for (int i = 0; i < 100; ++i) {
        values.push_back(std::sin(i * 1.7) * 40000.0);
    }
    CTableGenerator generator(values);
    ASynthSampleIterator<SL::CBitDepth::IdInteger16> stream(generator);
    std::vector<std::int16_t> read;
    // The chunks total 507 values, crossing 16-value block edges at uneven offsets and wrapping
    // the 128-value table several times.
    for (unsigned long chunk : {7ul, 32ul, 1ul, 100ul, 64ul, 3ul, 300ul}) {
        const std::size_t at = read.size();
        read.resize(at + chunk);
        EXPECT_EQ(stream.ReadValues(read.data() + at, chunk), chunk);
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        // The expected value is taken at i modulo the table size, matching the generator's
        // wrap-around.
        EXPECT_EQ(read[i], RoundAndClip(values[i % values.size()])) << "value " << i << ": " << values[i % values.size()];
    }
    // The generator's counter must equal the 507 values read.
    EXPECT_EQ(generator.GetSampleCounter(), static_cast<long>(read.size()));
}
