// A long pattern preview through the player into the default output: how the
// stream holds up. Reports the server's underrun count, the latency it granted
// and measured, and the worst time one write request took (the IO procedure,
// with the sequencer and the synthesizer, included). Not a test: run it on an
// idle machine, through scripts/with-test-services.sh where no server runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Player.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Platform/Audio/AudioSystem.h"
#include "Tests/General/PreviewTestSupport.h"

namespace {

void PreviewRun(benchmark::State& state)
{
    const auto seconds = state.range(0);
    std::string why;
    if (!Platform::Audio::IsServerReachable(&why)) {
        state.SkipWithError(("no audio server: " + why).c_str());
        return;
    }
    // Sixteenth notes on four drums, each a decaying noise burst of 0.3 s.
    std::vector<double> burst(13230);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < burst.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        burst[i] = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.5 * (1.0 - static_cast<double>(i) / burst.size());
    }
    QxTest::CacheWave("bench.burst", burst);
    CTones tones(1);
    tones[0].mWaveId = "bench.burst";
    CDrumKit kit(tones, nullptr);
    kit.GetNotes().resize(CDrumKit::kNoteCount);
    for (long i = 0; i < CDrumKit::kNoteCount; ++i)
        kit.GetNotes()[static_cast<std::size_t>(i)].mNoteNumber = CDrumKit::IndexToNoteNumber(i);
    const std::uint8_t drums[] = {36, 38, 42, 46};
    for (const std::uint8_t number : drums) {
        CDrumKit::CNote* note = kit.GetKitNote(number);
        note->mToneGroup = 0;
        note->mToneNumber = 0;
        note->mVoiceId = "drum" + std::to_string(number);
        note->mLevel = 0.5;
    }
    kit.AdoptNotes();
    CPattern pattern;
    for (std::uint32_t tick = 0; tick < 384; tick += 24)
        pattern.GetNotes().push_back(SEQNote{tick, 12, drums[(tick / 24) % 4], 100});

    auto facade = std::make_shared<SL::CCaAudioDeviceFacade>();
    const std::string name = facade->GetDefaultOutDeviceName();
    Platform::Audio::SStreamStatistics statistics;
    for (auto _ : state) {
        CPlayer player(facade);
        Preview()->SetOutput(&player);
        Preview()->SetDrumKit(kit);
        PatternPreviewer()->SetPattern(&pattern);
        CPlayer::EError error = CPlayer::eNoError;
        if (!player.Start(&error) || !PatternPreviewer()->Play_(1200)) {
            state.SkipWithError("the default output device cannot be used");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        statistics = Platform::Audio::GetStreamStatistics(CoreAudio::CDevice::NameToDeviceID(name, false),
                                                          &CoreAudio::CDeviceIO::CallbackIOProc);
        PatternPreviewer()->Stop_();
        player.Stop();
        PatternPreviewer()->SetPattern(nullptr);
        Preview()->SetOutput(nullptr);
        Preview()->ClearDrumKit();
    }
    BufferedWaveSamples().RemoveObject("bench.burst");
    state.counters["underruns"] = static_cast<double>(statistics.mUnderruns);
    state.counters["granted_latency_ms"] = statistics.mGrantedLatencyMicroseconds / 1000.0;
    state.counters["measured_latency_ms"] = statistics.mMeasuredLatencyMicroseconds / 1000.0;
    state.counters["worst_request_ms"] = statistics.mWorstRequestMicroseconds / 1000.0;
    state.counters["requests"] = static_cast<double>(statistics.mRequests);
    state.counters["frames"] = static_cast<double>(statistics.mFramesWritten);
}

} // namespace

BENCHMARK(PreviewRun)->Arg(60)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
