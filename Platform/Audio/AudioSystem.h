#pragma once
// The audio hardware layer over the PulseAudio server: each sink is an output
// device (its id is the sink's index plus one, so 0 stays "no device"), the
// server's default sink is the default output device, and a device's IO
// procedure is fed from a playback stream's write requests.
//
// A device's stream format is what a client hands it: 32-bit float in the
// machine's byte order at the sink's rate and channel count. The server turns
// that into the sink's own sample format, as a hardware layer does behind its
// float stream. Sources are not offered as input devices.
//
// Threads: the server connection runs libpulse's threaded main loop, on which
// the IO procedures are called. Property notifications are delivered on a
// thread of this layer, never on the main loop's, so a listener may stop,
// start and query devices. Listeners and IO procedures must not throw.

#include "Platform/Audio/AudioTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Platform::Audio {

using HardwareListenerProc = Status (*)(PropertyId property, void* client);
using DeviceListenerProc = Status (*)(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                                      void* client);
// Called on the server's thread for every write request. The output buffer is
// zeroed before the call; what the procedure leaves in it is played.
using IOProc = Status (*)(DeviceId device, const STimeStamp* now, const SBufferList* input,
                          const STimeStamp* inputTime, SBufferList* output, const STimeStamp* outputTime,
                          void* client);

// Connects on first use. When no server can be reached the hardware has no
// devices; a later query tries again (at most once a second).
bool IsServerReachable(std::string* whyNot = nullptr);

Status GetHardwarePropertySize(PropertyId property, std::uint32_t& size);
Status GetHardwareProperty(PropertyId property, std::uint32_t& size, void* data);
Status SetHardwareProperty(PropertyId property, std::uint32_t size, const void* data);
Status AddHardwareListener(PropertyId property, HardwareListenerProc proc, void* client);
// Once this returns no new notice reaches the registration; one being
// delivered at that moment may still be running.
Status RemoveHardwareListener(PropertyId property, HardwareListenerProc proc, void* client);

// `channel` 0 is the master channel; properties are the same on every channel.
Status GetDevicePropertySize(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                             std::uint32_t& size);
Status GetDeviceProperty(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                         std::uint32_t& size, void* data);
Status SetDeviceProperty(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                         std::uint32_t size, const void* data);
Status AddDeviceListener(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                         DeviceListenerProc proc, void* client);
Status RemoveDeviceListener(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                            DeviceListenerProc proc, void* client);

Status AddIOProc(DeviceId device, IOProc proc, void* client);
Status RemoveIOProc(DeviceId device, IOProc proc);
// Opens the playback stream and waits until the server has set it up.
Status StartDevice(DeviceId device, IOProc proc);
// Closes the stream. When it returns, the procedure is not running and will not
// be called again. Must not be called from an IO procedure.
Status StopDevice(DeviceId device, IOProc proc);

// A started stream may rest while nothing is to sound: it is corked, so the server stops asking
// for data and neither it nor the IO thread wakes the process. Only an IO procedure, on its
// own thread, can ask for it: the stream it is filling rests once that request is answered.
// Any other thread wakes every resting stream after it adds something to sound; what was queued
// before the rest plays first, so the sound starts with the stream's usual latency. A wake that
// meets a rest being decided waits for it, so it is never lost.
void RestServedDevice();
void WakeDevices();
// Whether the device's stream rests now (tests and diagnostics).
bool IsDeviceResting(DeviceId device, IOProc proc);
// Called on the IO thread whenever a stream has asked the server to rest, before the server can
// have answered: tests wake the stream in that instant, from another thread (the call holds what
// a wake waits for, so it must not wait itself). Null removes it.
void SetRestAskedForTesting(std::function<void()> asked);

// What one running stream has met since it started.
struct SStreamStatistics {
    bool mRunning = false;
    std::uint64_t mUnderruns = 0;          // the server's underflow notices
    // Of those, the ones where the IO thread had taken more than half the buffer over a request
    // that filled the buffer the server ran dry in: answered late by the program. The server's
    // own side, held up, made the others.
    std::uint64_t mLateUnderruns = 0;
    // Of all, the ones told while it rested (from the rest asked to the wake). A corked stream
    // never runs dry: the one excuse is a server that ran dry before it took the rest and told
    // so after, which its place shows (SUnderrun::mRestFrame).
    std::uint64_t mRestingUnderruns = 0;
    // Of the others, the ones where the server ran dry within a buffer's length past where a wake
    // found the stream (while it played what the wake handed over), and of these the late ones:
    // a wake answered late.
    std::uint64_t mWakingUnderruns = 0;
    std::uint64_t mLateWakeUnderruns = 0;
    std::uint64_t mRests = 0;              // times it rested while nothing was to sound
    std::uint64_t mWakes = 0;              // times a rest ended
    // Of those, the ones that came before the server had answered the rest: the stream is
    // uncorked behind the cork still on its way.
    std::uint64_t mWakesBeforeRestTaken = 0;
    // Whether the server has answered the last wake, and how long it took to from when the wake
    // asked: a sound on a resting stream waits for that, which a busy machine can hold the server
    // up in.
    bool mLastWakeAnswered = false;
    std::uint64_t mLastWakeAnswerMicroseconds = 0;
    std::uint64_t mRequests = 0;           // write requests served
    // Of those, the ones served while it rested, more than a tenth of a second after the server
    // took the rest: a corked stream is asked for nothing, so each is a wake of the process that
    // the rest is there to spare. What the server asked before it took the rest comes right
    // behind its answer and is not counted.
    std::uint64_t mRestingRequests = 0;
    // Where the last rest began (the frames written when the request that asked for it began)
    // and where the last wake found the stream (the first frame it played after the rest).
    std::uint64_t mLastRestFrame = 0;
    std::uint64_t mLastWakeFrame = 0;
    std::uint64_t mFramesWritten = 0;
    std::uint64_t mWorstRequestMicroseconds = 0;   // time spent in one request, IO procedure included
    std::uint64_t mWorstWakeRequestMicroseconds = 0; // the same, over the first buffer's length after a wake
    std::uint64_t mTargetLatencyMicroseconds = 0;  // what is asked for now (raised after underruns)
    std::uint64_t mGrantedLatencyMicroseconds = 0; // the buffer the server granted for it
    std::uint64_t mMeasuredLatencyMicroseconds = 0;// the server's latency estimate, last read
    bool mFailed = false;                   // the server ended the stream (its sink went away)
    // Of the last underrun in a wake's first blocks: the longest the IO thread took over a request
    // in the buffer before it, and the buffer that was judged against (granted then; a raise the
    // underrun asks for comes later).
    std::uint64_t mWakeUnderrunRequestMicroseconds = 0;
    std::uint64_t mWakeUnderrunBufferMicroseconds = 0;
    // Where the last underruns were, so that a gap in what was heard can be told from one in what
    // was played: the server found the stream empty after this many frames written and played
    // silence there until it was refilled (catching up, it may remix a little of what came
    // before). The n-th underrun (from 1) is kept at (n - 1) % kKeptUnderruns until the
    // (n + kKeptUnderruns)-th takes its place.
    struct SUnderrun {
        std::uint64_t mFrame = 0;
        bool mLate = false;    // one of mLateUnderruns
        bool mResting = false; // one of mRestingUnderruns
        // Of a resting one, where that rest began: a server that ran dry before it took the
        // rest did so at or before this frame, one left to starve after it.
        std::uint64_t mRestFrame = 0;
    };
    static constexpr std::size_t kKeptUnderruns = 64;
    std::array<SUnderrun, kKeptUnderruns> mRecentUnderruns{};
};
SStreamStatistics GetStreamStatistics(DeviceId device, IOProc proc);

// The latency asked of the server when a stream starts: short enough for pads
// played live.
constexpr std::uint32_t kTargetLatencyMicroseconds = 20000;
// After an underrun the stream asks for this much more, up to the maximum: a
// busy machine trades a little latency for a sound without gaps.
constexpr std::uint32_t kLatencyStepMicroseconds = 10000;
constexpr std::uint32_t kMaximumLatencyMicroseconds = 60000;

} // namespace Platform::Audio
