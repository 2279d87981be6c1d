// WAV and AIFF files made by sox (and checked with sndfile-info) load as the
// tone importer loads them: a FLOAT64 wave whose samples are the file's
// integers scaled by (2^(n-1) - 1). Waves we save read back in those tools.

#include "Library/SL/Com/Wave.h"
#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/WaveFileIo.h"

#include "Tests/Library/SL/SampleCodes.h"
#include "Tests/Library/SL/SampleFileBytes.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

using namespace SLTest;
using SL::CBitDepth;
using SL::CWaveFileFormat;

namespace {

// One sox-made test file: its sox encoding, bit width, channels, rate and frame count, plus the
// record bit depth the loaded wave should report.
struct CFixture {
    std::string name;
    std::string encoding; // sox -e
    int bits;
    int channels;
    int rate;
    int frames;
    int recordCode;
};

// 8-bit WAV is unsigned and 8-bit AIFF is signed, so the two 8-bit rows differ in encoding; float
// rows appear only for WAV.
const CFixture kMatrix[] = {
    {"u8.wav", "unsigned-integer", 8, 1, 8000, 1001, CBitDepth::IdInteger8},
    {"s16.wav", "signed-integer", 16, 2, 44100, 2205, CBitDepth::IdInteger16},
    {"s16m.wav", "signed-integer", 16, 1, 22050, 777, CBitDepth::IdInteger16},
    {"s24.wav", "signed-integer", 24, 2, 48000, 1001, CBitDepth::IdInteger24},
    {"s32.wav", "signed-integer", 32, 1, 32000, 999, CBitDepth::IdInteger32},
    {"f32.wav", "floating-point", 32, 2, 44100, 501, CBitDepth::IdFloat32},
    {"f64.wav", "floating-point", 64, 1, 11025, 333, CBitDepth::IdFloat64},
    {"s8.aif", "signed-integer", 8, 1, 8000, 1001, CBitDepth::IdInteger8},
    {"s16.aif", "signed-integer", 16, 2, 44100, 2205, CBitDepth::IdInteger16},
    {"s16m.aif", "signed-integer", 16, 1, 22050, 777, CBitDepth::IdInteger16},
    {"s24.aif", "signed-integer", 24, 2, 48000, 1001, CBitDepth::IdInteger24},
    {"s32.aif", "signed-integer", 32, 1, 32000, 999, CBitDepth::IdInteger32},
};

bool IsFloat(const CFixture& f) { return f.encoding == "floating-point"; }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Only WAV files holding signed integers wider than 16 bits need rewriting to the plain PCM tag.
bool NeedsPlainPcm(const CFixture& f)
{
    return f.name.ends_with(".wav") && f.encoding == "signed-integer" && f.bits > 16;
}

// A file made by sox: a chord of sines with a little noise so that every bit
// of the samples takes part.
bool MakeWithSox(const CFixture& f, const std::string& path)
{
    // Stereo files get two sines, so the two channels carry different tones; vol 0.97 keeps the
    // peaks below full scale.
    const std::string tones = f.channels == 2 ? "sine 300 sine 470" : "sine 300";
    const std::string shape = "-r " + std::to_string(f.rate) + " -c " + std::to_string(f.channels);
    // -n is the null input, so synth produces the audio. The count ends in s to mean samples,
    // which gives exactly f.frames frames. The rate and channel options are given for both input
    // and output, so no conversion takes place.
    const std::string cmd = "sox -D -R " + shape + " -n " + shape + " -b " +
                            std::to_string(f.bits) + " -e " + f.encoding + " " + Quote(path) + " synth " +
                            std::to_string(f.frames) + "s " + tones + " vol 0.97 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        return false;
    }
    // sox labels 24- and 32-bit integer WAV files with the extensible format
    // tag, which this reader refuses; libsndfile writes the plain PCM tag.
    if (NeedsPlainPcm(f)) {
        // The converted file is written beside the original and moved over it only when
        // sndfile-convert succeeds.
        const std::string plain = path + ".pcm.wav";
        const std::string convert = "sndfile-convert -pcm" + std::to_string(f.bits) + " " + Quote(path) + " " +
                                    Quote(plain) + " >/dev/null 2>&1 && mv " + Quote(plain) + " " + Quote(path);
        return std::system(convert.c_str()) == 0;
    }
    return true;
}

// The file's samples as sox reads them: 32-bit integers (the file's value
// shifted to the top) or doubles, interleaved.
template <class T>
std::vector<T> SoxSamples(const std::string& path, bool asFloat)
{
    const std::string raw = path + ".raw";
    // sox writes the samples to a side file as little-endian raw data, either 64-bit floats or
    // 32-bit signed integers. Any failure returns an empty vector, which then fails the callers'
    // size checks.
    const std::string cmd = "sox -D " + Quote(path) + " -t raw " +
                            (asFloat ? "-e floating-point -b 64" : "-e signed-integer -b 32") + " -L " + Quote(raw) +
                            " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        return {};
    }
    const Bytes bytes = ReadFile(raw);
    // Only whole elements are kept; a trailing partial element is dropped by the division.
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

long InfoField(const std::string& info, const std::string& field)
{
    std::smatch m;
    // Finds the first "field : number" in the tool's text, so "Sample Rate : 44100" gives 44100;
    // no match gives -1. The field text goes into the regular expression unchanged.
    if (std::regex_search(info, m, std::regex(field + R"(\s*:\s*([0-9]+))"))) {
        return std::stol(m[1]);
    }
    return -1;
}

const SL::CWave<F64>* AsFloat64(const std::shared_ptr<SL::IWave>& wave)
{
    // Null when the loaded wave is not a FLOAT64 CWave; the callers assert against that.
    return dynamic_cast<const SL::CWave<F64>*>(wave.get());
}

// Our FLOAT64 samples back as the file's integers: x * (2^(n-1) - 1), rounded.
std::int64_t ToFileInteger(double x, int bits)
{
    // For 16 bits the factor is 32767, so 1.0 gives 32767 and 0.5 gives 16383.5, which llround
    // makes 16384.
    return static_cast<std::int64_t>(std::llround(x * double((std::int64_t(1) << (bits - 1)) - 1)));
}

class WaveFileMatrix : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test in this fixture needs sox, soxi and sndfile-convert; sndfile-info is optional
        // and is checked inside the tests.
        QX_NEED_TOOLS("sox", "soxi", "sndfile-convert");
    }
    // A fresh scratch folder for each test, removed along with the fixture.
    CTempFolder mFolder;
};

} // namespace

TEST_F(WaveFileMatrix, LoadsEveryFormatAsSoxAndSndfileSeeIt)
{
    // The sndfile-info checks run only when that tool is present; the rest of the test does not
    // depend on it.
    const bool haveInfo = QxTest::HaveToolForChecks("sndfile-info");
    for (const auto& f : kMatrix) {
        SCOPED_TRACE(f.name);
        const std::string path = mFolder.File(f.name);
        ASSERT_TRUE(MakeWithSox(f, path));
        if (haveInfo) {
            const std::string info = Shell("sndfile-info " + Quote(path));
            EXPECT_EQ(InfoField(info, "Frames"), f.frames);
            EXPECT_EQ(InfoField(info, "Channels"), f.channels);
            EXPECT_EQ(InfoField(info, "Sample Rate"), f.rate);
        }
        SL::CWaveFileIo io(true);
        // Every format is loaded as FLOAT64, whatever its record bit depth.
        auto wave = io.Load(path, true, CBitDepth::Float64);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->GetRecordBitDepth().GetValue(), f.recordCode);
        EXPECT_EQ(wave->GetSampleRate(), f.rate);
        EXPECT_TRUE(io.GetFormat() == (path.ends_with(".wav") ? CWaveFileFormat::RiffWave : CWaveFileFormat::FormAiff));
        const auto* typed = AsFloat64(wave);
        ASSERT_NE(typed, nullptr);
        const auto& channels = typed->TypedChannels();
        ASSERT_EQ(static_cast<int>(channels.size()), f.channels);
        // The location spans frames 0 to f.frames, and the loop ends on the last frame.
        EXPECT_EQ(wave->GetLocation(), GT::CRange<long>(0, f.frames));
        EXPECT_EQ(wave->Loop().GetEndFrame(), f.frames - 1);

        if (IsFloat(f)) {
            const auto expected = SoxSamples<double>(path, true);
            ASSERT_EQ(expected.size(), std::size_t(f.frames) * f.channels);
            // Samples are compared interleaved: index i is channel i % channels, frame i /
            // channels. Float files must match sox's doubles exactly.
            for (int i = 0; i < f.frames * f.channels; ++i) {
                ASSERT_EQ(channels[i % f.channels][i / f.channels], expected[i]) << "sample " << i;
            }
        } else {
            const auto expected = SoxSamples<std::int32_t>(path, false);
            ASSERT_EQ(expected.size(), std::size_t(f.frames) * f.channels);
            for (int i = 0; i < f.frames * f.channels; ++i) {
                // sox puts the file's value in the top bits of a 32-bit integer, and an arithmetic
                // shift brings it down. For example, a 24-bit sample read as 0x12345600 shifts
                // right by 8 to 0x123456.
                const std::int64_t fileValue = expected[i] >> (32 - f.bits);
                ASSERT_EQ(ToFileInteger(channels[i % f.channels][i / f.channels], f.bits), fileValue) << "sample " << i;
            }
        }
    }
}

TEST_F(WaveFileMatrix, SavedWavesReadBackInSoxAndSndfile)
{
    const bool haveInfo = QxTest::HaveToolForChecks("sndfile-info");
    // Each fixture is made, loaded, then saved into its own container type in its record format.
    for (const auto& f : kMatrix) {
        SCOPED_TRACE(f.name);
        const std::string source = mFolder.File("src-" + f.name);
        ASSERT_TRUE(MakeWithSox(f, source));
        SL::CWaveFileIo io(true);
        auto wave = io.Load(source, true, CBitDepth::Float64);
        ASSERT_NE(wave, nullptr);
        const bool wav = f.name.ends_with(".wav");
        const std::string saved = mFolder.File("saved-" + f.name);
        // NONE writes the record format: the file's own.
        ASSERT_TRUE(io.Save(*wave, saved, wav ? CWaveFileFormat::RiffWave : CWaveFileFormat::FormAiff, CBitDepth::None));
        // Each soxi call prints one value and a newline: -s samples per channel, -c channels, -r
        // rate and -b bits per sample. Each must match the fixture.
        EXPECT_EQ(Shell("soxi -s " + Quote(saved)), std::to_string(f.frames) + "\n");
        EXPECT_EQ(Shell("soxi -c " + Quote(saved)), std::to_string(f.channels) + "\n");
        EXPECT_EQ(Shell("soxi -r " + Quote(saved)), std::to_string(f.rate) + "\n");
        EXPECT_EQ(Shell("soxi -b " + Quote(saved)), std::to_string(f.bits) + "\n");
        if (haveInfo) {
            const std::string info = Shell("sndfile-info " + Quote(saved));
            EXPECT_EQ(InfoField(info, "Frames"), f.frames);
        }
        if (IsFloat(f)) {
            // The saved file must give sox exactly the source's samples, so saving in the record
            // format loses nothing.
            EXPECT_EQ(SoxSamples<double>(saved, true), SoxSamples<double>(source, true));
        } else {
            EXPECT_EQ(SoxSamples<std::int32_t>(saved, false), SoxSamples<std::int32_t>(source, false));
        }
        // And we read our own file back the same.
        auto back = SL::CWaveFileIo(true).Load(saved, true, CBitDepth::Float64);
        ASSERT_NE(back, nullptr);
        // Reading our saved file back must give the same frame range as the first load.
        EXPECT_EQ(back->GetLocation(), wave->GetLocation());
    }
}

TEST_F(WaveFileMatrix, SamplerLoopsAndAiffMarkersOnSoxFiles)
{
    // A mono 16-bit WAV of 400 frames gets one smpl chunk per case. Each case gives the loop
    // record, and the loop mode and frames the reader should produce from it.
    const CFixture wavFixture{"loop.wav", "signed-integer", 16, 1, 44100, 400, CBitDepth::IdInteger16};
    const std::string wav = mFolder.File(wavFixture.name);
    ASSERT_TRUE(MakeWithSox(wavFixture, wav));
    struct Case {
        std::uint32_t type;
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t fraction;
        std::uint32_t playCount;
        int mode;
        double loopFrame;
        double startFrame;
        double endFrame;
    };
    // As the test expects them: type 0 with play count 0 or 5 is forward, with the loop frame one
    // before start. Type 0 with play count 1, or type 1 with count 3, is one-shot at start. Type 1
    // with count 0 is alternate. A fraction on type 0 moves the end to 199.5 and the loop and
    // start frames to -1.
    const Case cases[] = {
        {0, 100, 199, 0, 0, SL::CLoopMode::IdForward, 99, 0, 199},
        {0, 100, 199, 0, 1, SL::CLoopMode::IdOneShot, 100, 0, 199},
        {0, 100, 199, 0, 5, SL::CLoopMode::IdForward, 99, 0, 199},
        {1, 100, 199, 0, 3, SL::CLoopMode::IdOneShot, 100, 0, 199},
        {1, 100, 199, 0, 0, SL::CLoopMode::IdAlternatePlus, 100, 0, 199},
        {0, 0, 199, 2147483648u, 0, SL::CLoopMode::IdForward, -1, -1, 199.5},
    };
    for (const auto& c : cases) {
        // The sox file is reread for each case, so only one smpl chunk is ever appended.
        Bytes file = ReadFile(wav);
        // The body follows the smpl layout: nine header words, where the fourth is the unity note
        // 60, the fifth the pitch fraction and the eighth the loop count 1. Then comes one loop
        // record of cue id, type, start, end, fraction and play count. From these the test expects
        // an actual note of 59.5.
        const Bytes smpl = Le().U32(0).U32(0).U32(22675).U32(60).U32(0x80000000u).U32(0).U32(0).U32(1).U32(0)
                               .U32(0).U32(c.type).U32(c.start).U32(c.end).U32(c.fraction).U32(c.playCount)
                               .Get();
        const Bytes chunk = Le().Chunk("smpl", smpl).Get();
        file.insert(file.end(), chunk.begin(), chunk.end());
        // The RIFF size is rewritten to cover the appended chunk: the file length minus the 8-byte
        // header.
        const std::uint32_t riff = static_cast<std::uint32_t>(file.size() - 8);
        std::memcpy(file.data() + 4, &riff, 4);
        const std::string path = mFolder.Write("looped.wav", file);
        if (QxTest::HaveToolForChecks("sndfile-info")) {
            EXPECT_NE(Shell("sndfile-info " + Quote(path)).find("smpl"), std::string::npos);
        }
        auto wave = SL::CWaveFileIo(true).Load(path, false, CBitDepth::Float64);
        ASSERT_NE(wave, nullptr);
        const SL::ILoop& loop = wave->Loop();
        EXPECT_EQ(loop.GetLoopMode().GetValue(), c.mode);
        EXPECT_EQ(loop.GetLoopFrame(), c.loopFrame);
        EXPECT_EQ(loop.GetStartFrame(), c.startFrame);
        EXPECT_NEAR(loop.GetEndFrame(), c.endFrame, 1e-9);
        EXPECT_NEAR(wave->GetActualNote(), 59.5, 1e-9);
    }

    // AIFF: markers and an instrument chunk on a sox file.
    const CFixture aiffFixture{"loop.aif", "signed-integer", 16, 2, 44100, 400, CBitDepth::IdInteger16};
    const std::string aiff = mFolder.File(aiffFixture.name);
    ASSERT_TRUE(MakeWithSox(aiffFixture, aiff));
    // playMode takes the AIFF loop modes 1 (forward), 2 (forward-backward) and 0 (no loop), which
    // the test expects to become forward, alternate and one-shot.
    for (int playMode : {1, 2, 0}) {
        Bytes file = ReadFile(aiff);
        // MARK holds two markers, id 7 at frame 100 and id 8 at frame 200, each with a
        // Pascal-string name padded to even length. INST gives base note 60 and detune 0xF6 (-10
        // cents, hence note 59.9), then note and velocity ranges and gain 0. After that come a
        // sustain loop of the play mode with markers 7 and 8, and a release loop of zeros. NAME
        // supplies the wave's name.
        const Bytes extra = Be()
                                .Chunk("MARK", Be().U16(2).U16(7).U32(100).U8(1).Text("a").U16(8).U32(200).U8(0).U8(0).Get())
                                .Chunk("INST", Be().U8(60).U8(0xF6).U8(1).U8(127).U8(1).U8(127).U16(0)
                                                   .U16(static_cast<std::uint32_t>(playMode)).U16(7).U16(8)
                                                   .U16(0).U16(0).U16(0).Get())
                                .Chunk("NAME", Be().Text("snare").Get())
                                .Get();
        file.insert(file.end(), extra.begin(), extra.end());
        const std::uint32_t form = static_cast<std::uint32_t>(file.size() - 8);
        // FORM sizes are big-endian, so the new size is written byte by byte starting with the top
        // byte.
        for (int i = 0; i < 4; ++i) {
            file[4 + i] = static_cast<unsigned char>(form >> (24 - 8 * i));
        }
        const std::string path = mFolder.Write("looped.aif", file);
        auto wave = SL::CWaveFileIo(true).Load(path, false, CBitDepth::Float64);
        ASSERT_NE(wave, nullptr);
        const SL::ILoop& loop = wave->Loop();
        EXPECT_EQ(wave->GetName(), "snare");
        EXPECT_NEAR(wave->GetActualNote(), 59.9, 1e-9);
        EXPECT_EQ(loop.GetLoopMode().GetValue(),
                  playMode == 1 ? SL::CLoopMode::IdForward
                                : playMode == 2 ? SL::CLoopMode::IdAlternatePlus : SL::CLoopMode::IdOneShot);
        // Per the test, a forward loop gives loop frame 99, one before the begin marker's 100,
        // while other modes give 100; the end is 199, one before marker 200.
        EXPECT_EQ(loop.GetLoopFrame(), playMode == 1 ? 99 : 100);
        EXPECT_EQ(loop.GetEndFrame(), 199);
        // The two AIFF channels are expected to be panned hard left and hard right.
        EXPECT_EQ(wave->Channels()[0]->GetPan(), -1.0);
        EXPECT_EQ(wave->Channels()[1]->GetPan(), 1.0);
    }
}

TEST_F(WaveFileMatrix, ExtensibleFormatTagIsRefusedCleanly)
{
    const CFixture f{"ext.wav", "signed-integer", 24, 2, 48000, 100, CBitDepth::IdInteger24};
    const std::string path = mFolder.File(f.name);
    // Unlike MakeWithSox, this keeps the extensible format tag that sox writes for 24-bit WAV.
    const std::string cmd = "sox -D -R -r 48000 -c 2 -n -r 48000 -c 2 -b 24 -e signed-integer " + Quote(path) +
                            " synth 100s sine 300 sine 470 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    SL::CWaveFileIo io(true);
    // Load returns null, yet the format has already been detected as RIFF WAVE.
    EXPECT_EQ(io.Load(path, true, CBitDepth::Float64), nullptr);
    EXPECT_TRUE(io.GetFormat() == CWaveFileFormat::RiffWave) << "recognised as WAV, then refused";
}

// Python's wave module writes plain PCM WAV files of 1 to 4 bytes per sample;
// the integers it was given come back from our FLOAT64 wave.
TEST(WaveFilePython, IntegersWrittenByPythonComeBack)
{
    QX_NEED_TOOLS("python3");
    CTempFolder folder;
    // The script draws seeded random values for each width and channel count. It forces the first
    // value to the lowest possible (0 for unsigned 8-bit, the most negative value otherwise). It
    // writes the values as a 32000 Hz WAV file and saves the same values as text beside it.
    const std::string script = R"PY(
import random, struct, sys, wave
path, width, channels, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(width * 100 + channels)
bits = 8 * width
values = []
for i in range(frames * channels):
    if width == 1:
        values.append(rng.randint(0, 255))
    else:
        values.append(rng.randint(-(1 << (bits - 1)), (1 << (bits - 1)) - 1))
values[0] = 0 if width == 1 else -(1 << (bits - 1))
raw = bytearray()
for v in values:
    raw += (v & ((1 << bits) - 1)).to_bytes(width, "little")
w = wave.open(path, "wb")
w.setnchannels(channels); w.setsampwidth(width); w.setframerate(32000)
w.writeframes(bytes(raw)); w.close()
open(path + ".txt", "w").write(" ".join(map(str, values)))
)PY";
    const std::string scriptPath = folder.Write("make.py", Bytes(script.begin(), script.end()));
    // Widths of 1 to 4 bytes, each with 1 and 2 channels, at 257 frames.
    for (int width : {1, 2, 3, 4}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", channels " + std::to_string(channels));
            const int frames = 257;
            const std::string path = folder.File("py" + std::to_string(width) + std::to_string(channels) + ".wav");
            ASSERT_EQ(std::system(("python3 " + Quote(scriptPath) + " " + Quote(path) + " " + std::to_string(width) +
                                   " " + std::to_string(channels) + " " + std::to_string(frames))
                                      .c_str()),
                      0);
            // The expected values are read back through cat into a stream of integers.
            std::istringstream text(Shell("cat " + Quote(path + ".txt")));
            std::vector<long long> expected;
            for (long long v; text >> v;) {
                expected.push_back(v);
            }
            ASSERT_EQ(expected.size(), std::size_t(frames * channels));
            auto wave = SL::CWaveFileIo(true).Load(path, true, CBitDepth::Float64);
            ASSERT_NE(wave, nullptr);
            EXPECT_EQ(wave->GetSampleRate(), 32000.0);
            const auto& typed = AsFloat64(wave)->TypedChannels();
            ASSERT_EQ(static_cast<int>(typed.size()), channels);
            const int bits = 8 * width;
            for (int i = 0; i < frames * channels; ++i) {
                const double x = typed[i % channels][i / channels];
                // 8-bit WAV samples are unsigned, so 128 is added to the signed result: a file
                // byte of 0 converts back to -128 and the offset brings it to 0.
                const long long fileValue = width == 1 ? ToFileInteger(x, 8) + 128 : ToFileInteger(x, bits);
                ASSERT_EQ(fileValue, expected[i]) << "sample " << i;
            }
        }
    }
}
