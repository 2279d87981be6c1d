// A long pattern preview through the player into the default output: how the
// stream holds up. The stream raises its latency after underruns; it counts as
// settled from its last raise on. pacat plays into the same sink beside it,
// restarted at the stream's latency whenever that is raised, so that the last
// pacat and the settled stream share their latency and their stretch of time.
// Reports the underruns before and after settling, when it settled, the settled
// latency (asked, granted and measured), the last pacat's underruns, and the
// worst time one write request took (the IO procedure, with the sequencer and
// the synthesizer, included). Not a test: run it on an idle machine, through
// scripts/with-test-services.sh where no server runs; the long run is
//   bench_audio --benchmark_filter=PreviewRun/600

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

extern char** environ;

namespace {

// pacat playing silence into a sink at a latency, its messages (one line per underrun) in a file.
class CPacat {
public:
    CPacat(const std::string& sink, long latencyMilliseconds, std::filesystem::path log) : mLog(std::move(log))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/zero", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, mLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> arguments = {"pacat", "--playback", "-v", "-d", sink, "--raw",
                                              "--latency-msec=" + std::to_string(latencyMilliseconds)};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&mPid, "pacat", &actions, nullptr, argv.data(), environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CPacat() { Stop(); }
    // Stops pacat; the underruns it reported.
    long Stop()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
        long underruns = 0;
        std::ifstream log(mLog);
        for (std::string line; std::getline(log, line);)
            underruns += line.find("underrun") != std::string::npos ? 1 : 0;
        return underruns;
    }
    bool IsRunning() const { return mPid > 0; }

private:
    std::filesystem::path mLog;
    pid_t mPid = -1;
};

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
    Platform::Audio::SStreamStatistics settled;
    Platform::Audio::SStreamStatistics statistics;
    double settledAtSeconds = 0.0;
    long pacatUnderruns = -1;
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
        const CoreAudio::DeviceId device = CoreAudio::CDevice::NameToDeviceID(name, false);
        auto read = [&] { return Platform::Audio::GetStreamStatistics(device, &CoreAudio::CDeviceIO::CallbackIOProc); };
        const auto log = std::filesystem::temp_directory_path() / ("qx-bench-pacat-" + std::to_string(getpid()) + ".log");
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        settled = read();
        auto pacat = std::make_unique<CPacat>(name, static_cast<long>(settled.mTargetLatencyMicroseconds / 1000), log);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto now = read();
            if (now.mTargetLatencyMicroseconds != settled.mTargetLatencyMicroseconds) {
                settled = now;
                settledAtSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                pacat.reset();
                pacat = std::make_unique<CPacat>(name, static_cast<long>(now.mTargetLatencyMicroseconds / 1000), log);
            }
        }
        statistics = read();
        pacatUnderruns = pacat->IsRunning() ? pacat->Stop() : -1;
        pacat.reset();
        std::filesystem::remove(log);
        PatternPreviewer()->Stop_();
        player.Stop();
        PatternPreviewer()->SetPattern(nullptr);
        Preview()->SetOutput(nullptr);
        Preview()->ClearDrumKit();
    }
    BufferedWaveSamples().RemoveObject("bench.burst");
    state.counters["underruns_settling"] = static_cast<double>(settled.mUnderruns);
    state.counters["underruns_settled"] = static_cast<double>(statistics.mUnderruns - settled.mUnderruns);
    state.counters["settled_at_s"] = settledAtSeconds;
    state.counters["settled_target_ms"] = statistics.mTargetLatencyMicroseconds / 1000.0;
    state.counters["granted_latency_ms"] = statistics.mGrantedLatencyMicroseconds / 1000.0;
    state.counters["measured_latency_ms"] = statistics.mMeasuredLatencyMicroseconds / 1000.0;
    // The last pacat's, at the settled latency since the stream settled; -1: pacat did not run.
    state.counters["pacat_underruns"] = static_cast<double>(pacatUnderruns);
    state.counters["worst_request_ms"] = statistics.mWorstRequestMicroseconds / 1000.0;
    state.counters["requests"] = static_cast<double>(statistics.mRequests);
    state.counters["frames"] = static_cast<double>(statistics.mFramesWritten);
}

} // namespace

BENCHMARK(PreviewRun)->Arg(600)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
