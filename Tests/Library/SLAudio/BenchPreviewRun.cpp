// A long preview into the default output: how the stream holds up. Reports the
// server's underrun count, the latency it granted and measured, and the worst
// time one write request took (the IO procedure included). Not a test: run it
// on an idle machine, through scripts/with-test-services.sh where no server runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "General/Com/Player.h"
#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Platform/Audio/AudioSystem.h"
#include "Tests/Library/SLAudio/TestSources.h"

namespace {

void PreviewRun(benchmark::State& state)
{
    const auto seconds = state.range(0);
    std::string why;
    if (!Platform::Audio::IsServerReachable(&why)) {
        state.SkipWithError(("no audio server: " + why).c_str());
        return;
    }
    auto facade = std::make_shared<SL::CCaAudioDeviceFacade>();
    const std::string name = facade->GetDefaultOutDeviceName();
    Platform::Audio::SStreamStatistics statistics;
    for (auto _ : state) {
        APlayer player(facade);
        // Eighth-note clicks at 120 beats a minute over a quiet tone.
        auto source = std::make_shared<AudioTest::CGeneratedSource<SL::CBitDepth::IdInteger16>>(2, -1, 0.0, 11025);
        if (!player.Play(source)) {
            state.SkipWithError("the default output device cannot be used");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        statistics = Platform::Audio::GetStreamStatistics(CoreAudio::CDevice::NameToDeviceID(name, false),
                                                          &CoreAudio::CDeviceIO::CallbackIOProc);
        player.Stop();
    }
    state.counters["underruns"] = static_cast<double>(statistics.mUnderruns);
    state.counters["granted_latency_ms"] = statistics.mGrantedLatencyMicroseconds / 1000.0;
    state.counters["measured_latency_ms"] = statistics.mMeasuredLatencyMicroseconds / 1000.0;
    state.counters["worst_request_ms"] = statistics.mWorstRequestMicroseconds / 1000.0;
    state.counters["requests"] = static_cast<double>(statistics.mRequests);
    state.counters["frames"] = static_cast<double>(statistics.mFramesWritten);
}

} // namespace

BENCHMARK(PreviewRun)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
