// Cost of the preview engine on the audio thread: one 16-frame block with eight sounding voices
// beside a plain span mixer doing the same work (the floor), and 60-second arrangements rendered
// offline.

#include "General/Com/Preset.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "Library/GT/Linux/MutexFactory.h"
#include "PreviewTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using CModifier = CSynthesizeGenerator::CModifier;

void AddEightVoices(CSynthesizeGenerator& synth)
{
    std::vector<double> wave(44100);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = 0.5 * std::sin(static_cast<double>(i) * 0.05);
    }
    QxTest::CacheWave("bench.wave", wave);
    CModifier modifier(synth);
    synth.SetPolyphonyLimit(modifier.mLocker, 8);
    for (int v = 0; v < 8; ++v) {
        SVoiceSetupInfo setup;
        setup.mVoiceId = "bench." + std::to_string(v);
        setup.mWaveId = "bench.wave";
        setup.mPan = static_cast<unsigned char>(v * 16);
        setup.mLevel = 0.5;
        setup.mLoopType = 1; // looping with an envelope that sustains: the voices never end
        setup.mLoopPoint = 1000;
        setup.mEnvelope[0] = {100, 1.0};
        setup.mEnvelope[1] = {1000, 0.8};
        setup.mEnvelope[2] = {1000, 0.6};
        setup.mEnvelope[3] = {500, -1.0};
        synth.AddVoice(modifier.mLocker, setup, CSynthesizeGenerator::AddVoiceModeFade);
    }
}

// One block as the device pulls it: 32 values through the 16-bit stream in one read.
void BM_BlockOfEightVoices(benchmark::State& state)
{
    CSynthesizeGenerator synth(16, QxTest::SynthAttribute());
    CSynthesizeGenerator::CSampleIterator stream(synth);
    AddEightVoices(synth);
    if (state.range(0) != 0) {
        CModifier modifier(synth);
        synth.SetMixPath(modifier.mLocker, CSynthesizeGenerator::MixPathSamples);
    }
    std::int16_t block[32];
    std::int64_t sum = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            stream.ReadValues(block, 32);
        } else {
            for (std::int16_t& value : block) {
                value = stream.Get();
            }
        }
        sum += block[31];
    }
    benchmark::DoNotOptimize(sum);
    {
        CModifier modifier(synth);
        state.counters["voices"] = synth.GetOnVoiceCount(modifier.mLocker);
        synth.RemoveAllVoices(modifier.mLocker);
    }
    BufferedWaveSamples().RemoveObject("bench.wave");
}
// 0: the run mixer through the block read; 1: the per-sample mixer pulled value by value.
BENCHMARK(BM_BlockOfEightVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor: the same work per frame as plain code over spans, with nothing of the synthesizer's
// structure (no streams, no locks, no voice list): a looped wave, a linear envelope segment, level,
// fade, master volume ramp, pan and 16-bit rounding.
struct SPlainVoice {
    const double* mWave;
    long mPosition;
    long mLoopStart;
    long mLoopEnd;
    double mGain;
    double mGainStep;
    double mLevel;
    double mFade;
    double mLeft;
    double mRight;
};

void PlainMix(SPlainVoice* voices, int count, double& volume, double target, double* mix, std::int16_t* out)
{
    std::fill(mix, mix + 32, 0.0);
    for (int v = 0; v < count; ++v) {
        SPlainVoice& voice = voices[v];
        for (int f = 0; f < 16; ++f) {
            volume = volume < target ? std::min(volume + 0.0004, target) : std::max(volume - 0.0004, target);
            const double sample = voice.mWave[voice.mPosition] * voice.mGain * voice.mLevel * volume;
            if (voice.mFade != 1.0) {
                voice.mFade = std::max(voice.mFade - 0.0002, 0.0);
            }
            mix[2 * f] += sample * voice.mFade * voice.mLeft * 32767.0;
            mix[2 * f + 1] += sample * voice.mFade * voice.mRight * 32767.0;
            voice.mGain += voice.mGainStep;
            if (++voice.mPosition > voice.mLoopEnd) {
                voice.mPosition = voice.mLoopStart;
            }
        }
    }
    for (int i = 0; i < 32; ++i) {
        const double rounded = mix[i] < 0.0 ? std::ceil(mix[i] - 0.5) : std::floor(mix[i] + 0.5);
        out[i] = static_cast<std::int16_t>(std::clamp(rounded, -32767.0, 32767.0));
    }
}

void BM_BlockOfEightVoicesPlainFloor(benchmark::State& state)
{
    std::vector<double> wave(44100);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = 0.5 * std::sin(static_cast<double>(i) * 0.05);
    }
    SPlainVoice voices[8];
    for (int v = 0; v < 8; ++v) {
        voices[v] = {wave.data(), 100L * v, 1000, 44099, 0.6, -1e-7, 0.5, v == 3 ? 0.99 : 1.0, 0.7, 0.7};
    }
    double volume = 1.0;
    double mix[32];
    std::int16_t out[32];
    std::int64_t sum = 0;
    for (auto _ : state) {
        PlainMix(voices, 8, volume, 1.0, mix, out);
        sum += out[31];
        benchmark::DoNotOptimize(out);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BlockOfEightVoicesPlainFloor)->Unit(benchmark::kMicrosecond);

// The mixer alone, without the stream around it.
void BM_RenderingOfEightVoices(benchmark::State& state)
{
    CSynthesizeGenerator synth(16, QxTest::SynthAttribute());
    AddEightVoices(synth);
    const auto renderMutex = GT::CMutexFactory::Create();
    double buffer[32];
    for (auto _ : state) {
        synth.Rendering(*renderMutex, buffer, 16, 2);
        benchmark::DoNotOptimize(buffer);
    }
    CModifier modifier(synth);
    synth.RemoveAllVoices(modifier.mLocker);
    BufferedWaveSamples().RemoveObject("bench.wave");
}
BENCHMARK(BM_RenderingOfEightVoices)->Unit(benchmark::kMicrosecond);

// 60 seconds of a preset arrangement through its kit, pulled as fast as possible in blocks as the
// device takes them (arrangement 0 is typical, 11 one of the densest).
void BM_Render60sArrangement(benchmark::State& state)
{
    CPreset preset;
    if (!preset.Load(QX_BENCH_BINARY_DIR "/Script/QXE/qx410wavE.dat")) {
        state.SkipWithError("no preset wave data");
        return;
    }
    const CArrange& arrange = preset.GetArranges()[static_cast<std::size_t>(state.range(0))];
    QxTest::CEmptySong song;
    QxTest::COfflineOutput output;
    Preview()->SetOutput(&output);
    Preview()->SetDrumKit(preset.GetDrumKits()[arrange.GetKitNumber()]);
    ArrangePreviewer()->SetArrange(&arrange, &preset, &song);
    const long frames = 60L * 44100L;
    std::int16_t out[1024]; // what a device takes at a time; the values are not kept
    for (auto _ : state) {
        ArrangePreviewer()->Play_(1200);
        for (long done = 0; done < frames; done += 512) {
            output.PullValues(std::min(512L, frames - done), out);
            benchmark::DoNotOptimize(out);
        }
        ArrangePreviewer()->Stop_();
    }
    ArrangePreviewer()->SetArrange(nullptr, nullptr, nullptr);
    Preview()->SetOutput(nullptr);
    Preview()->ClearDrumKit();
    state.counters["realtime_x"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Render60sArrangement)->Arg(0)->Arg(11)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
