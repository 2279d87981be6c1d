// Cost of the preview engine on the audio thread: one 16-frame block with eight sounding voices,
// and a 60-second arrangement rendered offline.

#include "General/Com/Preset.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "Library/GT/Linux/MutexFactory.h"
#include "PreviewTestSupport.h"

#include <benchmark/benchmark.h>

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

// One block as the device pulls it: 32 values through the 16-bit stream, the block rendered at
// the first of them.
void BM_BlockOfEightVoices(benchmark::State& state)
{
    CSynthesizeGenerator synth(16, QxTest::SynthAttribute());
    CSynthesizeGenerator::CSampleIterator stream(synth);
    AddEightVoices(synth);
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i) {
            sum += stream.Get();
        }
    }
    benchmark::DoNotOptimize(sum);
    {
        CModifier modifier(synth);
        state.counters["voices"] = synth.GetOnVoiceCount(modifier.mLocker);
        synth.RemoveAllVoices(modifier.mLocker);
    }
    BufferedWaveSamples().RemoveObject("bench.wave");
}
BENCHMARK(BM_BlockOfEightVoices)->Unit(benchmark::kMicrosecond);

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

class CEmptySong : public CQXCollection {
public:
    std::string GetName() const override { return "song"; }
};

// 60 seconds of the first preset arrangement through its kit, pulled as fast as possible.
void BM_Render60sArrangement(benchmark::State& state)
{
    CPreset preset;
    if (!preset.Load(QX_BENCH_BINARY_DIR "/Script/QXE/qx410wavE.dat")) {
        state.SkipWithError("no preset wave data");
        return;
    }
    const CArrange& arrange = preset.GetArranges()[0];
    CEmptySong song;
    QxTest::COfflineOutput output;
    Preview()->SetOutput(&output);
    Preview()->SetDrumKit(preset.GetDrumKits()[arrange.GetKitNumber()]);
    ArrangePreviewer()->SetArrange(&arrange, &preset, &song);
    const long frames = 60L * 44100L;
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(frames) * 2);
    for (auto _ : state) {
        ArrangePreviewer()->Play_(1200);
        out.clear();
        output.Pull(frames, out);
        ArrangePreviewer()->Stop_();
        benchmark::DoNotOptimize(out.data());
    }
    ArrangePreviewer()->SetArrange(nullptr, nullptr, nullptr);
    Preview()->SetOutput(nullptr);
    Preview()->ClearDrumKit();
    state.counters["realtime_x"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Render60sArrangement)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
