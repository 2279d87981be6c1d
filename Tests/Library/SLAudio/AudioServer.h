#pragma once
// The audio server as the tests drive it: skipping when there is none (failing, where the run
// promised one), and loading and unloading null sinks with the server's own command-line tool.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Platform/Audio/AudioSystem.h"
#include "Tests/Support/TestNeeds.h"

extern char** environ;

namespace AudioTest {

inline std::string Run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// A null sink that lives as long as the object (or until Unload). Its name
// carries the process id, so test programs running side by side do not meet.
class CNullSink {
public:
    explicit CNullSink(const std::string& name, int rate = 44100)
        : mName(name + "_" + std::to_string(getpid()))
    {
        mModule = Run("pactl load-module module-null-sink sink_name=" + mName + " rate=" + std::to_string(rate));
    }
    ~CNullSink() { Unload(); }
    void Unload()
    {
        if (!mModule.empty())
            Run("pactl unload-module " + mModule);
        mModule.clear();
    }
    bool IsLoaded() const { return !mModule.empty(); }
    const std::string& Name() const { return mName; }

private:
    std::string mName;
    std::string mModule;
};

// Polls until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

#define QX_REQUIRE_AUDIO_SERVER()                                                                                    \
    do {                                                                                                             \
        std::string why;                                                                                             \
        if (!Platform::Audio::IsServerReachable(&why))                                                               \
            QX_NEED_MISSING("no PulseAudio server to play into ("                                                    \
                            << why << "); run the tests through scripts/with-test-services.sh");                     \
    } while (false)

// The loudest sample of the last `frames` recorded.
inline int PeakOfLast(const std::vector<std::int16_t>& samples, std::size_t frames)
{
    int peak = 0;
    for (std::size_t i = samples.size() > frames ? samples.size() - frames : 0; i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

// The largest magnitude of a recording.
inline int Peak(const std::vector<std::int16_t>& samples)
{
    return PeakOfLast(samples, samples.size());
}

// The left channel of a raw 16-bit stereo recording, as far as it is written (parec writes it
// while it records).
inline std::vector<std::int16_t> LeftChannel(const std::filesystem::path& raw)
{
    std::vector<std::int16_t> left;
    std::ifstream in(raw, std::ios::binary);
    std::int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
        left.push_back(frame[0]);
    return left;
}

// parec writing the raw 16-bit stereo stream of a monitor source to a file. The recorder stops
// when it goes out of scope, so a failed assertion never leaves parec holding ctest's output.
class CRecorder {
public:
    CRecorder(const std::string& source, std::filesystem::path path) : mPath(std::move(path))
    {
        std::vector<std::string> arguments = {"parec", "-d", source, "--format=s16le", "--rate=44100",
                                              "--channels=2", "--latency-msec=20", "--raw", mPath.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&mPid, "parec", nullptr, nullptr, argv.data(), environ) != 0)
            mPid = 0;
    }
    ~CRecorder()
    {
        Stop();
        std::filesystem::remove(mPath);
    }
    bool IsRunning() const { return mPid != 0; }
    // The recorder may lag behind the sink: stopped once the left channel of what it wrote holds
    // what the test waits for, or after a while where it does not.
    std::vector<std::int16_t> StopOnceItHolds(const std::function<bool(const std::vector<std::int16_t>&)>& holds,
                                              int milliseconds = 5000)
    {
        WaitFor([&] { return holds(LeftChannel(mPath)); }, milliseconds);
        return Stop();
    }
    // The left channel of what was recorded.
    std::vector<std::int16_t> Stop()
    {
        if (mPid != 0) {
            kill(mPid, SIGINT);
            int status = 0;
            waitpid(mPid, &status, 0);
            mPid = 0;
        }
        return LeftChannel(mPath);
    }

private:
    std::filesystem::path mPath;
    pid_t mPid = 0;
};

// Where the clicks of a recording start: a frame louder than the threshold after at least
// `quiet` frames that are not.
inline std::vector<long> Onsets(const std::vector<std::int16_t>& samples, int threshold, long quiet = 1000)
{
    std::vector<long> onsets;
    long silent = quiet;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(static_cast<int>(samples[i])) > threshold) {
            if (silent >= quiet)
                onsets.push_back(static_cast<long>(i));
            silent = 0;
        } else {
            ++silent;
        }
    }
    return onsets;
}

// Whether a recording holds at least `count` clicks and a tenth of a second after the last.
inline bool HoldsClicks(const std::vector<std::int16_t>& samples, std::size_t count)
{
    const std::vector<long> onsets = Onsets(samples, 1000);
    return onsets.size() >= count && samples.size() > static_cast<std::size_t>(onsets.back()) + 4410;
}

// The intervals between the notes of a recording, one step apart where they sound on time.
struct SOnsetSpacing {
    std::size_t mOnGrid = 0;
    std::size_t mOffGrid = 0;
    std::string mIntervals;

    SOnsetSpacing(const std::vector<long>& onsets, long step, long tolerance)
    {
        for (std::size_t i = 1; i < onsets.size(); ++i) {
            const long interval = onsets[i] - onsets[i - 1];
            mIntervals += std::to_string(interval) + " ";
            if (std::abs(interval - step) <= tolerance)
                ++mOnGrid;
            else
                ++mOffGrid;
        }
    }
};

// What two recordings of the same monitor, made side by side, say about the timing of notes one
// step apart. A busy machine can spoil a recording without any fault of the player: a recorder
// falls behind and loses frames, which shortens an interval as a note played early would, or the
// server's own side is held up and runs the stream dry though the IO thread answered in time.
// A recorder's loss is its own, so where either recording holds every note on the grid the notes
// sounded on it; where both are off it in the same way the sound was, and only the server's
// running dry excuses it. Such a run cannot judge the timing; it says so instead of failing.
struct STiming {
    std::string mFault;     // what the notes did wrong; empty where they sounded on the grid
    std::string mSpoiledBy; // where they may not have: what spoiled both recordings

    STiming(const SOnsetSpacing& first, const SOnsetSpacing& second, const Platform::Audio::SStreamStatistics& stream)
    {
        if (first.mOffGrid == 0 || second.mOffGrid == 0)
            return;
        const std::uint64_t serverLate = stream.mUnderruns - stream.mLateUnderruns;
        if (first.mIntervals != second.mIntervals)
            mSpoiledBy = "the recorders lost frames, each its own (intervals " + first.mIntervals + "and "
                + second.mIntervals + ")";
        else if (serverLate > 0)
            mSpoiledBy = "the server ran dry " + std::to_string(serverLate)
                + " times though the IO thread answered in time (intervals " + first.mIntervals + ")";
        else
            mFault = "notes off the grid (intervals " + first.mIntervals + "), " + std::to_string(stream.mUnderruns)
                + " underruns, " + std::to_string(stream.mLateUnderruns) + " of them answered late";
    }
};

// A sound server of the test's own: a PulseAudio daemon whose one null sink is its default,
// reached through a socket in a folder of its own, so that a test may stop it and start it
// again (as a server restarts) without touching the server others play into. The address stays
// the same across a restart. Stopped, and its folder removed, when the object goes.
class COwnServer {
public:
    explicit COwnServer(const std::string& sinkName)
        : mFolder(std::filesystem::temp_directory_path()
                  / ("qx-own-server-" + std::to_string(getpid()) + "-" + sinkName)),
          mSink(sinkName)
    {
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_all);
    }
    ~COwnServer()
    {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    COwnServer(const COwnServer&) = delete;
    COwnServer& operator=(const COwnServer&) = delete;

    const std::string& SinkName() const { return mSink; }
    std::string Address() const { return "unix:" + (mFolder / "native").string(); }

    // Starts the daemon and waits until it answers; false when it did not.
    bool Start()
    {
        if (mPid != 0)
            return true;
        std::vector<std::string> arguments = {
            "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--system=false", "--exit-idle-time=-1",
            "--disallow-exit", "--realtime=yes", "--high-priority=yes", "--log-target=stderr",
            "--load=module-null-sink sink_name=" + mSink,
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + (mFolder / "native").string()};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // Its runtime files in its own folder, so that it never meets another daemon's.
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0 && std::string(*e).rfind("PULSE_", 0) != 0)
                variables.push_back(*e);
        variables.push_back("XDG_RUNTIME_DIR=" + mFolder.string());
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (mFolder / "daemon.log").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawnp(&mPid, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            mPid = 0;
            return false;
        }
        // A busy machine can take long to start a daemon.
        return WaitFor([&] { return Run("pactl -s " + Address() + " info").find(mSink) != std::string::npos; },
                       30000);
    }

    // What the daemon wrote, for the message of a test it failed.
    std::string Log() const
    {
        std::ifstream in(mFolder / "daemon.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Ends the daemon as a restart of the sound server does.
    void Stop()
    {
        if (mPid == 0)
            return;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = 0;
    }

private:
    std::filesystem::path mFolder;
    std::string mSink;
    pid_t mPid = 0;
};

// Points this process, and the programs it starts (pactl, parec), at a server while it lives.
class StServerAddress {
public:
    explicit StServerAddress(const std::string& address)
    {
        if (const char* previous = std::getenv("PULSE_SERVER"))
            mPrevious = previous;
        mHadPrevious = std::getenv("PULSE_SERVER") != nullptr;
        setenv("PULSE_SERVER", address.c_str(), 1);
    }
    ~StServerAddress()
    {
        if (mHadPrevious)
            setenv("PULSE_SERVER", mPrevious.c_str(), 1);
        else
            unsetenv("PULSE_SERVER");
    }
    StServerAddress(const StServerAddress&) = delete;
    StServerAddress& operator=(const StServerAddress&) = delete;

private:
    std::string mPrevious;
    bool mHadPrevious = false;
};

// A catalogue whose default output is the device of the given name, so that a
// test plays on a sink of its own.
class CFacadeWithDefault : public SL::CCaAudioDeviceFacade {
public:
    explicit CFacadeWithDefault(std::string name) : mName(std::move(name)) {}
    std::string GetDefaultOutDeviceName() const override { return mName; }

private:
    std::string mName;
};

} // namespace AudioTest
