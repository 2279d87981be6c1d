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

// The notes a timing check played, `mStep` frames apart: the first `mCount` of them are sure to
// have sounded and been recorded whole. The first went into the stream between frames
// `mFirstFrom` and `mFirstTo` written (both included), which places the server's underruns among
// the intervals: a recording's frame 0 is wherever its recorder happened to start.
struct SNotesPlayed {
    std::size_t mCount = 0;
    long mStep = 0;
    long mTolerance = 0;      // how far from the step an interval may be
    long mFirstTolerance = 0; // the same for the first interval
    std::uint64_t mFirstFrom = 0;
    std::uint64_t mFirstTo = 0;
    // How far back from where the server says it ran dry what was heard may change: catching
    // up, it takes back some of what it had mixed ahead and mixes it again, up to the stream's
    // buffer. The gap itself lies after that frame.
    std::uint64_t mUnderrunReach = 0;
};

// The reach of an underrun on a stream of the given rate: the longest buffer it may have.
inline std::uint64_t UnderrunReach(std::uint64_t rate)
{
    return rate * Platform::Audio::kMaximumLatencyMicroseconds / 1000000u;
}

// What two recordings of the same monitor, made side by side, say about the timing of notes one
// step apart. A busy machine can spoil a recording without any fault of the player: a recorder
// falls behind and loses frames, which shortens an interval as a note played early would, or
// misses a click; or the server's own side is held up and runs the stream dry though the IO
// thread answered in time, which plays a gap and, as it catches up, can move the notes near it
// either way. Each interval is judged on its own:
// - on the grid in either whole recording: the notes sounded on it (a recorder cannot put them
//   back in place);
// - else, where both recordings are whole and differ in it: a recorder lost frames there, and
//   what sounded cannot be told;
// - else, with a server-side underrun within it or just after it: the server's doing;
// - anything else is a fault: an interval off alike in both recordings, or off in the one whole
//   recording, with nothing of the server's near it.
// A tempo error puts every interval off alike, which dropouts here and there cannot: where most
// intervals of each whole recording are off by the same, that is a fault whatever ran dry.
// A recording without every note (its recorder missed one, or caught nothing) cannot vouch for
// anything. Where neither is whole and they differ, both recorders lost frames; where no interval
// could be judged, the load spoiled the run: both say so instead of failing.
struct STiming {
    std::string mFault;     // what the notes did wrong; empty where they sounded on the grid
    std::string mSpoiledBy; // where nothing could be judged: what spoiled the recordings
    std::string mUnjudged;  // the intervals left unjudged, and why; empty where every one was judged

    STiming(const std::vector<long>& first, const std::vector<long>& second, const SNotesPlayed& notes,
            const Platform::Audio::SStreamStatistics& stream)
    {
        const std::size_t count = notes.mCount;
        const auto intervals = [&](const std::vector<long>& onsets) {
            std::vector<long> spacing;
            for (std::size_t i = 1; i < std::min(onsets.size(), count); ++i)
                spacing.push_back(onsets[i] - onsets[i - 1]);
            return spacing;
        };
        const auto text = [](const std::vector<long>& spacing) {
            std::string listed;
            for (const long interval : spacing)
                listed += (listed.empty() ? "" : " ") + std::to_string(interval);
            return "(" + listed + ")";
        };
        const std::vector<long> firstSpacing = intervals(first);
        const std::vector<long> secondSpacing = intervals(second);
        std::string recorded = "intervals " + text(firstSpacing) + " and " + text(secondSpacing) + ", "
            + std::to_string(first.size()) + " and " + std::to_string(second.size()) + " clicks; "
            + std::to_string(stream.mUnderruns) + " underruns, " + std::to_string(stream.mLateUnderruns)
            + " of them answered late";
        const std::uint64_t kept = std::min<std::uint64_t>(stream.mUnderruns, Kept);
        for (std::uint64_t n = stream.mUnderruns - kept; n < stream.mUnderruns; ++n) {
            const auto& underrun = stream.mRecentUnderruns[n % Kept];
            recorded += (n == stream.mUnderruns - kept ? ", at frames " : " ") + std::to_string(underrun.mFrame)
                + (underrun.mLate ? " (late)" : "");
        }
        recorded += "; the first note between frames " + std::to_string(notes.mFirstFrom) + " and "
            + std::to_string(notes.mFirstTo);
        std::vector<const std::vector<long>*> whole;
        if (first.size() >= count)
            whole.push_back(&firstSpacing);
        if (second.size() >= count)
            whole.push_back(&secondSpacing);
        if (whole.empty()) {
            // The recorders' losses are their own: two recordings short of notes alike heard the
            // notes missing.
            if (first.size() == second.size() && firstSpacing == secondSpacing)
                mFault = "only " + std::to_string(first.size()) + " of the " + std::to_string(count)
                    + " notes sounded (" + recorded + ")";
            else
                mSpoiledBy = "both recorders lost frames: neither holds the " + std::to_string(count) + " notes ("
                    + recorded + ")";
            return;
        }

        // Off alike: most intervals within the tolerance of their median, and it off the grid.
        const bool tempoOff = std::all_of(whole.begin(), whole.end(), [&](const std::vector<long>* spacing) {
            std::vector<long> sorted = *spacing;
            std::sort(sorted.begin(), sorted.end());
            const long median = sorted.empty() ? notes.mStep : sorted[sorted.size() / 2];
            const auto alike = std::count_if(sorted.begin(), sorted.end(), [&](long interval) {
                return std::abs(interval - median) <= notes.mTolerance;
            });
            return std::abs(median - notes.mStep) > notes.mTolerance
                && 2 * static_cast<std::size_t>(alike) > sorted.size();
        });
        std::string faults;
        std::size_t judged = 0;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const long tolerance = i == 0 ? notes.mFirstTolerance : notes.mTolerance;
            const auto onGrid = [&](const std::vector<long>* spacing) {
                return std::abs((*spacing)[i] - notes.mStep) <= tolerance;
            };
            std::string name = "interval " + std::to_string(i + 1) + " (";
            for (const std::vector<long>* spacing : whole)
                name += std::to_string((*spacing)[i]) + (spacing == whole.back() ? ")" : ", ");
            if (std::any_of(whole.begin(), whole.end(), onGrid)) {
                ++judged;
            } else if (whole.size() == 2 && std::abs((*whole[0])[i] - (*whole[1])[i]) > 2) {
                mUnjudged += name + ": the recorders lost frames; ";
            } else if (const std::string gap = ServerGapNear(i, notes, stream); !gap.empty() && !tempoOff) {
                mUnjudged += name + ": " + gap + "; ";
            } else {
                faults += (faults.empty() ? "" : ", ") + name;
            }
        }
        if (!faults.empty())
            mFault = "notes off the grid of " + std::to_string(notes.mStep) + " frames"
                + (tempoOff ? ", most of them off alike" : "") + ": " + faults + " (" + recorded + ")";
        else if (judged == 0)
            mSpoiledBy = "no interval could be judged: " + mUnjudged + "(" + recorded + ")";
    }

private:
    static constexpr std::size_t Kept = Platform::Audio::SStreamStatistics::kKeptUnderruns;

    // A server-side underrun within the i-th interval of the notes, as the stream's frames place
    // them, or within reach after it; empty where there was none. The interval's place takes in
    // where the first note may have gone and how far from the step a note may sound.
    static std::string ServerGapNear(std::size_t i, const SNotesPlayed& notes,
                                     const Platform::Audio::SStreamStatistics& stream)
    {
        const auto step = static_cast<std::uint64_t>(notes.mStep);
        const auto slack = static_cast<std::uint64_t>(std::max(notes.mTolerance, notes.mFirstTolerance));
        const std::uint64_t from = notes.mFirstFrom + i * step;
        const std::uint64_t begin = from > slack ? from - slack : 0;
        const std::uint64_t end = notes.mFirstTo + (i + 1) * step + slack + notes.mUnderrunReach;
        const std::uint64_t kept = std::min<std::uint64_t>(stream.mUnderruns, Kept);
        std::uint64_t oldestKept = UINT64_MAX;
        for (std::uint64_t n = stream.mUnderruns - kept; n < stream.mUnderruns; ++n) {
            const auto& underrun = stream.mRecentUnderruns[n % Kept];
            oldestKept = std::min(oldestKept, underrun.mFrame);
            if (!underrun.mLate && underrun.mFrame >= begin && underrun.mFrame <= end)
                return "the server ran dry at frame " + std::to_string(underrun.mFrame)
                    + " of the stream though the IO thread answered in time";
        }
        // The older ones came before the oldest kept, wherever they were.
        if (stream.mUnderruns > kept && begin <= oldestKept)
            return "the server ran dry " + std::to_string(stream.mUnderruns)
                + " times, the places of the first ones not kept";
        return {};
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
