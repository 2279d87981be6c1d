// Listens to the preset waves with an independent tool: each cached wave is written to a WAV
// file and measured with sox's "stat", which must find a sound of the right length, loudness
// and colour for the wave's role, neither silent nor clipped.

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/PresetTables.h"

#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

// A minimal RIFF WAVE writer: mono, 16-bit, 44.1 kHz.
void WriteWave(const std::filesystem::path& path, const double* samples, long frames)
{
    std::vector<unsigned char> bytes;
    const auto dataSize = static_cast<std::uint32_t>(2 * frames);
    QxTest::PutText(bytes, "RIFF");
    QxTest::Put32(bytes, 36 + dataSize);
    QxTest::PutText(bytes, "WAVEfmt ");
    QxTest::Put32(bytes, 16);
    QxTest::Put16(bytes, 1);
    QxTest::Put16(bytes, 1);
    QxTest::Put32(bytes, 44100);
    QxTest::Put32(bytes, 88200);
    QxTest::Put16(bytes, 2);
    QxTest::Put16(bytes, 16);
    QxTest::PutText(bytes, "data");
    QxTest::Put32(bytes, dataSize);
    for (long i = 0; i < frames; ++i) {
        const long value = std::lround(samples[i] * 32767.0);
        QxTest::Put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L))));
    }
    QxTest::WriteBytes(path, bytes);
}

// sox writes its statistics as "Name:   value" lines on its error output.
std::map<std::string, double> SoxStat(const std::filesystem::path& path)
{
    std::map<std::string, double> values;
    const std::string command = "sox '" + path.string() + "' -n stat 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return values;
    }
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text(line);
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = text.substr(0, colon);
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        std::string compact;
        for (char c : name) {
            if (c != ' ' || (compact.empty() || compact.back() != ' ')) {
                compact += c;
            }
        }
        values[compact] = std::atof(text.c_str() + colon + 1);
    }
    ::pclose(pipe);
    return values;
}

enum ERole { Kick, Snare, Tom, ClosedHat, OpenHat, Cymbal, Click, Brush };

struct SRoleBounds {
    double minSeconds, maxSeconds; // the wave's length
    double minFrequency, maxFrequency; // sox's rough frequency
};

const std::map<ERole, SRoleBounds>& Bounds()
{
    static const std::map<ERole, SRoleBounds> bounds = {
        {Kick, {0.15, 0.6, 40, 400}},         {Snare, {0.15, 0.7, 1500, 15000}},
        {Tom, {0.1, 0.7, 60, 450}},           {ClosedHat, {0.05, 0.15, 5000, 18000}},
        {OpenHat, {0.3, 0.7, 5000, 18000}},   {Cymbal, {0.4, 1.0, 4000, 18000}},
        {Click, {0.02, 0.45, 400, 8000}},     {Brush, {0.15, 0.4, 1500, 15000}},
    };
    return bounds;
}

} // namespace

TEST(PresetWaveSound, EveryWaveSoundsLikeItsRole)
{
    const QxTest::StWaveCacheCleaner cleaner;
    QX_NEED_TOOLS("sox");
    static CPreset preset;
    ASSERT_TRUE(preset.Load(QxTest::PresetDataFile()));
    // Roles by wave index, as the wave's file name says.
    const ERole roles[kPresetWaveCount] = {
        Click,  Click, Click, Click, Kick, Snare, Tom,   ClosedHat, Tom,  OpenHat, Tom,    Cymbal,
        Tom,    Cymbal, Click, Click, Snare, Kick, Snare, Kick,    Snare, Brush,  Kick,   Snare,
        Kick,   ClosedHat, OpenHat, Cymbal, Snare, Kick, Snare, Tom, Tom, Tom, Tom,
    };
    QxTest::CTempFolder temp;
    for (long w = 0; w < kPresetWaveCount; ++w) {
        const SPresetWaveRow& row = gPresetWaveRows[w];
        SCOPED_TRACE(row.fileName);
        const CPreset::SWaveInfo* info = CPreset::_DebugGetWaveInfo(static_cast<int>(w));
        const CBufferedWaveSamples::CEntry* entry = BufferedWaveSamples().FindObject(info->mWaveId);
        ASSERT_NE(entry, nullptr);
        const std::filesystem::path file = temp.Path() / ("wave" + std::to_string(w) + ".wav");
        WriteWave(file, entry->GetData(), entry->GetSize());
        const std::map<std::string, double> stat = SoxStat(file);
        ASSERT_TRUE(stat.count("Length (seconds)") == 1) << "sox gave no statistics";

        const SRoleBounds& bounds = Bounds().at(roles[w]);
        const double seconds = stat.at("Length (seconds)");
        EXPECT_NEAR(seconds, row.frames / 44100.0, 1e-5);
        EXPECT_GE(seconds, bounds.minSeconds);
        EXPECT_LE(seconds, bounds.maxSeconds);
        const double peak = std::max(stat.at("Maximum amplitude"), -stat.at("Minimum amplitude"));
        EXPECT_GT(peak, 0.5) << "too quiet";
        EXPECT_LT(peak, 0.99) << "clipped or at the edge of clipping";
        EXPECT_GT(stat.at("RMS amplitude"), 0.02) << "nearly silent";
        EXPECT_GE(stat.at("Rough frequency"), bounds.minFrequency);
        EXPECT_LE(stat.at("Rough frequency"), bounds.maxFrequency);

        // Where the voice jumps, the waveform must go on without a step: a one-shot ends in
        // silence, a forward loop's last frame leads into its loop frame.
        const double* s = entry->GetData();
        const long last = entry->GetSize() - 1;
        if (row.loopMode == 0) {
            EXPECT_LT(std::abs(s[last]), 0.002);
        } else if (row.loopMode == 1) {
            ASSERT_LT(row.loopPoint, entry->GetSize());
            double largestStep = 0.0;
            for (long i = row.loopPoint; i < last; ++i) {
                largestStep = std::max(largestStep, std::abs(s[i + 1] - s[i]));
            }
            EXPECT_LE(std::abs(s[row.loopPoint] - s[last]), largestStep + 1e-9) << "the loop clicks";
            // A pitched loop repeats in phase with what leads into it, so that it neither
            // thins out nor changes pitch while it sustains.
            if (roles[w] == Tom || roles[w] == Click) {
                const long length = entry->GetSize() - row.loopPoint;
                ASSERT_LE(length, row.loopPoint);
                double product = 0.0, before = 0.0, loop = 0.0;
                for (long i = 0; i < length; ++i) {
                    const double a = s[row.loopPoint - length + i];
                    const double b = s[row.loopPoint + i];
                    product += a * b;
                    before += a * a;
                    loop += b * b;
                }
                EXPECT_GT(product / std::sqrt(before * loop), 0.9);
            }
        }
    }
}
