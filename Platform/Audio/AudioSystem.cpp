/*
 * Puts a device and property layer on top of a PulseAudio threaded main loop, with every exported
 * function forwarding to one CSystem instance. EnsureConnected connects lazily, at most once a
 * second. The connection loads the sink list and the default sink, and its subscription callbacks
 * keep both current while queuing notices. A separate notifier thread drains that queue and calls
 * the matching listeners, so listeners never run on the loop's thread. AddIOProc registers a
 * procedure, and StartDevice opens a float playback stream for it. The stream's write callback
 * then calls the procedure on the loop's thread, while rest and wake cork and uncork it and
 * underruns raise its latency and fill its statistics. The locks nest with mStateMutex inside the
 * loop's lock; listeners and the queue each have their own mutex.
 */
#include "Platform/Audio/AudioSystem.h"

#include "Platform/Threads/Scheduling.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Audio {
namespace {

// How long after the server's answer to a rest the requests it sent before it took the rest may
// still come: in a millisecond or two, on a busy machine too.
constexpr std::uint64_t kRestAnswerMicroseconds = 100000;

// Steady-clock microseconds; only differences are used, and EnsureConnected reads a stored 0 as
// never tried.
std::uint64_t NowMicroseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A sink as the server reports it. mId is the sink index plus one, so 0 can stand for no device;
// mName is what a playback stream connects to.
struct SDeviceInfo {
    DeviceId mId = 0;
    std::string mName;
    std::uint32_t mRate = 0;
    std::uint32_t mChannels = 0;
};

// Hardware notices go to hardware listeners by property; device notices go to device listeners by
// device and property.
struct SNotice {
    bool mHardware = true;
    PropertyId mProperty = 0;
    DeviceId mDevice = 0;
};

// mSerial is unique for the process's lifetime, so the notifier can tell whether this exact
// registration still exists.
struct SHardwareListener {
    std::uint64_t mSerial;
    PropertyId mProperty;
    HardwareListenerProc mProc;
    void* mClient;
};

// Keyed on device, channel, direction and property, plus proc and client, so the same proc can
// listen with different clients.
struct SDeviceListener {
    std::uint64_t mSerial;
    DeviceId mDevice;
    std::uint32_t mChannel;
    bool mIsInput;
    PropertyId mProperty;
    DeviceListenerProc mProc;
    void* mClient;
};

class CSystem;

// One IO procedure on one device, and the playback stream that feeds it while
// it is started. Touched only under the main loop's lock (the write callback
// runs with it held).
struct SIoRegistration {
    CSystem* mSystem = nullptr;
    DeviceId mDevice = 0;
    IOProc mProc = nullptr;
    void* mClient = nullptr;
    pa_stream* mStream = nullptr;
    bool mStarted = false;
    std::uint32_t mChannels = 0;
    // 0 until StartDevice sets it; OnWrite ignores requests that arrive before then.
    std::uint32_t mFrameBytes = 0;
    pa_sample_spec mSpec{};
    // The request for a longer buffer while the server has not answered it.
    pa_operation* mLatencyChange = nullptr;
    // Corked while nothing is to sound.
    bool mResting = false;
    // The cork of a rest while the server has not answered it. Once it has, the stream cannot
    // run dry until it is woken: what the server reported before the cork came first.
    pa_operation* mRestChange = nullptr;
    // Set once the server confirms the cork, and cleared by EndRest when the stream is woken or
    // closed.
    bool mRestTaken = false;
    std::uint64_t mRestTakenAt = 0; // when the server answered it, in microseconds
    // The uncork of the last wake while the server has not answered it, and when it was asked.
    pa_operation* mWakeChange = nullptr;
    std::uint64_t mWakeAskedAt = 0;
    // Where the stream stood when the last wake came.
    bool mWoken = false;
    std::uint64_t mWakeFrame = 0;
    // The last requests answered: where each began in the stream and how long the IO thread took.
    struct SRequest {
        std::uint64_t mFrame = 0;
        std::uint64_t mMicroseconds = 0;
    };
    // Ring of the last 16 requests, written at mNextRecent; LongestRequestBefore reads it to
    // decide whether a slow request came before an underrun.
    std::array<SRequest, 16> mRecentRequests{};
    std::size_t mNextRecent = 0;
    SStreamStatistics mStatistics;
};

class CSystem {
public:
    static CSystem& Instance()
    {
        // Function-local static: the notifier thread starts on first use, and the connection and
        // streams are torn down at program exit.
        static CSystem sSystem;
        return sSystem;
    }

    CSystem()
    {
        // The notifier starts before any connection exists and simply waits on the queue.
        mNotifier = std::thread([this] { RunNotifier(); });
    }

    // Stops the notifier first so no listener runs during teardown. It then closes every stream
    // and the context under the loop's lock, and only afterwards stops and frees the loop.
    ~CSystem()
    {
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            mQuit = true;
        }
        mQueueCondition.notify_all();
        mNotifier.join();
        if (mLoop) {
            pa_threaded_mainloop_lock(mLoop);
            for (auto& registration : mRegistrations)
                CloseStream(*registration);
            mRegistrations.clear();
            if (mContext) {
                // Callbacks are detached before disconnecting, so the state change caused by the
                // disconnect calls nothing.
                pa_context_set_state_callback(mContext, nullptr, nullptr);
                pa_context_set_subscribe_callback(mContext, nullptr, nullptr);
                pa_context_disconnect(mContext);
                pa_context_unref(mContext);
                mContext = nullptr;
            }
            pa_threaded_mainloop_unlock(mLoop);
            pa_threaded_mainloop_stop(mLoop);
            pa_threaded_mainloop_free(mLoop);
        }
    }

    // Connects when there is no connection, trying again at most once a second.
    bool EnsureConnected(std::string* whyNot = nullptr)
    {
        // Lock-free fast path once connected.
        if (mReady.load())
            return true;
        // A connect on the loop's own thread would wait on the loop it is running in, so it
        // reports no connection instead.
        if (mLoop && pa_threaded_mainloop_in_thread(mLoop))
            return false;
        std::lock_guard<std::mutex> lock(mConnectMutex);
        // Checked again under the mutex, because another thread may have connected while this one
        // waited for it.
        if (mReady.load())
            return true;
        const std::uint64_t now = NowMicroseconds();
        // Attempts are limited to one a second: after a failure at t = 0, calls until t = 1 s
        // return the stored error without trying again.
        if (mLastAttempt != 0 && now - mLastAttempt < 1000000) {
            if (whyNot)
                *whyNot = mLastError;
            return false;
        }
        mLastAttempt = now;
        const bool connected = Connect();
        if (!connected && whyNot)
            *whyNot = mLastError;
        return connected;
    }

    // Returns a copy, so callers can iterate without holding mStateMutex; an unreachable server
    // gives an empty list.
    std::vector<SDeviceInfo> Devices()
    {
        EnsureConnected();
        std::lock_guard<std::mutex> lock(mStateMutex);
        return mDevices;
    }

    bool FindDevice(DeviceId id, SDeviceInfo& info)
    {
        EnsureConnected();
        std::lock_guard<std::mutex> lock(mStateMutex);
        for (const auto& device : mDevices) {
            if (device.mId == id) {
                info = device;
                return true;
            }
        }
        return false;
    }

    // Matched by name, since the server names the default sink instead of giving its index; 0 when
    // no sink matches.
    DeviceId DefaultOutput()
    {
        EnsureConnected();
        std::lock_guard<std::mutex> lock(mStateMutex);
        for (const auto& device : mDevices)
            if (device.mName == mDefaultSink)
                return device.mId;
        return 0;
    }

    // Listeners ------------------------------------------------------------

    Status AddHardwareListener(PropertyId property, HardwareListenerProc proc, void* client)
    {
        if (!proc)
            return kStatusIllegalOperation;
        std::lock_guard<std::mutex> lock(mListenerMutex);
        for (const auto& listener : mHardwareListeners)
            if (listener.mProperty == property && listener.mProc == proc && listener.mClient == client)
                return 0;
        // The same property, proc and client added twice keeps a single entry.
        mHardwareListeners.push_back({++mSerial, property, proc, client});
        return 0;
    }

    Status RemoveHardwareListener(PropertyId property, HardwareListenerProc proc, void* client)
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        // Removing a listener that is not registered is not an error.
        std::erase_if(mHardwareListeners, [&](const SHardwareListener& listener) {
            return listener.mProperty == property && listener.mProc == proc && listener.mClient == client;
        });
        return 0;
    }

    Status AddDeviceListener(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                             DeviceListenerProc proc, void* client)
    {
        if (!proc)
            return kStatusIllegalOperation;
        SDeviceInfo info;
        // Listeners attach only to a device that exists now; FindDevice connects first if it has
        // to.
        if (device == 0 || !FindDevice(device, info))
            return kStatusBadDevice;
        std::lock_guard<std::mutex> lock(mListenerMutex);
        for (const auto& listener : mDeviceListeners)
            if (Matches(listener, device, channel, isInput, property) && listener.mProc == proc
                && listener.mClient == client)
                return 0;
        mDeviceListeners.push_back({++mSerial, device, channel, isInput, property, proc, client});
        return 0;
    }

    Status RemoveDeviceListener(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                                DeviceListenerProc proc, void* client)
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        std::erase_if(mDeviceListeners, [&](const SDeviceListener& listener) {
            return Matches(listener, device, channel, isInput, property) && listener.mProc == proc
                && listener.mClient == client;
        });
        return 0;
    }

    // IO procedures -----------------------------------------------------------

    Status AddIOProc(DeviceId device, IOProc proc, void* client)
    {
        if (!proc)
            return kStatusIllegalOperation;
        SDeviceInfo info;
        if (device == 0 || !FindDevice(device, info))
            return kStatusBadDevice;
        // Registering needs the loop's lock. With no loop yet, or on the loop's own thread, the
        // lock is not held and the call is refused.
        CLoopLock lock(*this);
        if (!lock.IsHeld())
            return kStatusNoServer;
        // One registration per device and procedure; the client is not part of the key.
        if (Find(device, proc))
            return kStatusIllegalOperation;
        // Kept on the heap so its address stays fixed while the vector grows, because the stream
        // callbacks hold that address.
        auto registration = std::make_unique<SIoRegistration>();
        registration->mSystem = this;
        registration->mDevice = device;
        registration->mProc = proc;
        registration->mClient = client;
        mRegistrations.push_back(std::move(registration));
        return 0;
    }

    Status RemoveIOProc(DeviceId device, IOProc proc)
    {
        CLoopLock lock(*this);
        if (!lock.IsHeld())
            return kStatusIllegalOperation;
        for (auto it = mRegistrations.begin(); it != mRegistrations.end(); ++it) {
            if ((*it)->mDevice == device && (*it)->mProc == proc) {
                // The stream is torn down before the registration it points back to is destroyed.
                CloseStream(**it);
                mRegistrations.erase(it);
                return 0;
            }
        }
        return kStatusIllegalOperation;
    }

    Status StartDevice(DeviceId device, IOProc proc)
    {
        SDeviceInfo info;
        if (device == 0 || !FindDevice(device, info))
            return kStatusBadDevice;
        CLoopLock lock(*this);
        if (!lock.IsHeld())
            return kStatusIllegalOperation;
        SIoRegistration* registration = Find(device, proc);
        if (!registration)
            return kStatusIllegalOperation;
        // Starting an already started registration does nothing.
        if (registration->mStarted)
            return 0;
        if (!mContext || pa_context_get_state(mContext) != PA_CONTEXT_READY)
            return kStatusNoServer;

        // Always native-endian 32-bit float at the sink's own rate and channel count, matching
        // what DeviceFormat describes to the IO procedure.
        pa_sample_spec spec;
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.rate = info.mRate;
        spec.channels = static_cast<std::uint8_t>(info.mChannels);
        if (!pa_sample_spec_valid(&spec))
            return kStatusFormatNotSupported;
        pa_channel_map map;
        // The default channel map for the count, extended when that count has no standard map.
        pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);

        pa_stream* stream = pa_stream_new(mContext, "Preview", &spec, &map);
        if (!stream)
            return kStatusStreamFailed;
        registration->mStream = stream;
        registration->mChannels = spec.channels;
        registration->mFrameBytes = static_cast<std::uint32_t>(pa_frame_size(&spec));
        registration->mSpec = spec;
        registration->mStatistics = SStreamStatistics();
        registration->mStatistics.mTargetLatencyMicroseconds = kTargetLatencyMicroseconds;
        registration->mWoken = false;
        registration->mRecentRequests.fill({});
        // The registration is each callback's user data, which is why it must neither move nor be
        // freed while the stream lives.
        pa_stream_set_state_callback(stream, &CSystem::OnStreamState, registration);
        pa_stream_set_write_callback(stream, &CSystem::OnWrite, registration);
        pa_stream_set_underflow_callback(stream, &CSystem::OnUnderflow, registration);

        const pa_buffer_attr attributes = BufferAttributes(kTargetLatencyMicroseconds, spec);
        // A stream whose sink goes away ends rather than moving elsewhere: the
        // device it was started on is gone.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE
                                                          | PA_STREAM_AUTO_TIMING_UPDATE
                                                          | PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_playback(stream, info.mName.c_str(), &attributes, flags, nullptr, nullptr) < 0) {
            CloseStream(*registration);
            return kStatusStreamFailed;
        }
        // pa_threaded_mainloop_wait releases the loop's lock while it waits, and OnStreamState
        // signals on each state change.
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            if (state == PA_STREAM_READY)
                break;
            if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
                CloseStream(*registration);
                return kStatusStreamFailed;
            }
            pa_threaded_mainloop_wait(mLoop);
        }
        // The server may grant another length than the one asked for; the statistics keep the
        // granted one.
        if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream))
            registration->mStatistics.mGrantedLatencyMicroseconds = pa_bytes_to_usec(granted->tlength, &spec);
        registration->mStarted = true;
        registration->mStatistics.mRunning = true;
        return 0;
    }

    Status StopDevice(DeviceId device, IOProc proc)
    {
        CLoopLock lock(*this);
        if (!lock.IsHeld())
            return kStatusIllegalOperation;
        SIoRegistration* registration = Find(device, proc);
        if (!registration)
            return kStatusIllegalOperation;
        // Unlike RemoveIOProc, this keeps the registration, so the device can be started again.
        CloseStream(*registration);
        return 0;
    }

    // On the loop's thread, inside a write request.
    void RestServed()
    {
        if (!mLoop || !pa_threaded_mainloop_in_thread(mLoop))
            return;
        // mServing is set only while OnWrite is calling an IO procedure, so outside a request
        // there is no stream to cork.
        SIoRegistration* registration = mServing;
        if (!registration || !registration->mStream || registration->mResting)
            return;
        // The stream counts as resting only if the cork request was sent; a failed request leaves
        // it running and uncounted.
        if (pa_operation* operation = pa_stream_cork(registration->mStream, 1, &CSystem::OnRestTaken, registration)) {
            registration->mRestChange = operation;
            registration->mResting = true;
            ++registration->mStatistics.mRests;
            registration->mStatistics.mLastRestFrame = registration->mStatistics.mFramesWritten;
            // The hook runs on the loop's thread with the loop's lock held.
            if (mRestAsked)
                mRestAsked();
        }
    }

    void SetRestAsked(std::function<void()> asked)
    {
        // Under the loop's lock, which the IO thread holds while it serves a request; without a
        // loop there is no IO thread to read it yet.
        CLoopLock lock(*this);
        mRestAsked = std::move(asked);
    }

    // Uncorks every resting registration of every device, records the frame where the wake came,
    // and sends the uncork only for ready streams.
    void Wake()
    {
        CLoopLock lock(*this);
        if (!lock.IsHeld())
            return;
        for (auto& registration : mRegistrations) {
            if (!registration->mResting)
                continue;
            registration->mResting = false;
            // A wake that comes before the server has answered the cork is counted here; EndRest
            // then cancels that cork.
            if (registration->mRestChange)
                ++registration->mStatistics.mWakesBeforeRestTaken;
            EndRest(*registration);
            ++registration->mStatistics.mWakes;
            registration->mWoken = true;
            registration->mWakeFrame = registration->mStatistics.mFramesWritten;
            registration->mStatistics.mLastWakeFrame = registration->mWakeFrame;
            // A stream that is not ready still has its rest state cleared, but gets no uncork.
            if (!registration->mStream || pa_stream_get_state(registration->mStream) != PA_STREAM_READY)
                continue;
            // What was queued before the rest plays first, as it would have without the rest: the
            // wait is the stream's latency, and nothing rendered while it rested is dropped.
            EndWake(*registration);
            // OnWakeTaken sets this true and measures the delay from mWakeAskedAt.
            registration->mStatistics.mLastWakeAnswered = false;
            registration->mWakeAskedAt = NowMicroseconds();
            registration->mWakeChange
                = pa_stream_cork(registration->mStream, 0, &CSystem::OnWakeTaken, registration.get());
        }
    }

    // Refused on the loop's thread, which answers false.
    bool IsResting(DeviceId device, IOProc proc)
    {
        CLoopLock lock(*this);
        if (!lock.IsHeld())
            return false;
        SIoRegistration* registration = Find(device, proc);
        return registration && registration->mResting;
    }

    SStreamStatistics Statistics(DeviceId device, IOProc proc)
    {
        CLoopLock lock(*this);
        if (!lock.IsHeld())
            return {};
        SIoRegistration* registration = Find(device, proc);
        if (!registration)
            return {};
        // Latency is measured fresh on each query, and only for a started stream; a negative or
        // failed reading keeps the last value.
        if (registration->mStream && registration->mStarted) {
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(registration->mStream, &latency, &negative) == 0 && !negative)
                registration->mStatistics.mMeasuredLatencyMicroseconds = latency;
        }
        return registration->mStatistics;
    }

    // Callable from any thread, the loop's included; delivery always happens later on the notifier
    // thread, never inline.
    void QueueNotice(const SNotice& notice)
    {
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            mQueue.push_back(notice);
        }
        mQueueCondition.notify_all();
    }

private:
    // Holds the main loop's lock; refuses (IsHeld false) on the loop's own
    // thread, where the lock is already held and waiting would never end.
    class CLoopLock {
    public:
        explicit CLoopLock(CSystem& system) : mLoop(system.mLoop)
        {
            // Without a loop there is nothing to lock; IsHeld stays false and callers treat that
            // as not connected.
            if (mLoop && !pa_threaded_mainloop_in_thread(mLoop)) {
                pa_threaded_mainloop_lock(mLoop);
                mHeld = true;
            }
        }
        ~CLoopLock()
        {
            if (mHeld)
                pa_threaded_mainloop_unlock(mLoop);
        }
        bool IsHeld() const { return mHeld; }

    private:
        pa_threaded_mainloop* mLoop;
        bool mHeld = false;
    };

    static bool Matches(const SDeviceListener& listener, DeviceId device, std::uint32_t channel, bool isInput,
                        PropertyId property)
    {
        return listener.mDevice == device && listener.mChannel == channel && listener.mIsInput == isInput
            && listener.mProperty == property;
    }

    // Linear search on device and procedure, null when none matches; the caller must hold the
    // loop's lock.
    SIoRegistration* Find(DeviceId device, IOProc proc)
    {
        for (auto& registration : mRegistrations)
            if (registration->mDevice == device && registration->mProc == proc)
                return registration.get();
        return nullptr;
    }

    // The buffer for a latency: the server picks everything but its length.
    static pa_buffer_attr BufferAttributes(std::uint64_t latencyMicroseconds, const pa_sample_spec& spec)
    {
        pa_buffer_attr attributes;
        // -1 leaves a field to the server; only tlength, the target fill, carries the latency. For
        // example, 20000 us of 48000 Hz stereo float is 960 frames, or 7680 bytes.
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(latencyMicroseconds, &spec));
        attributes.prebuf = static_cast<std::uint32_t>(-1);
        attributes.minreq = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(-1);
        return attributes;
    }

    // On the loop's thread, after an underrun: asks for one step more latency, unless the last
    // request is still unanswered (the underruns while it is pending are the same trouble) or the
    // maximum has been reached.
    static void RaiseLatency(SIoRegistration& registration)
    {
        SStreamStatistics& statistics = registration.mStatistics;
        if (!registration.mStream || registration.mLatencyChange
            || statistics.mTargetLatencyMicroseconds >= kMaximumLatencyMicroseconds)
            return;
        // Steps up by kLatencyStepMicroseconds, capped at the maximum. The target is recorded only
        // when the request was sent, so a failed send is tried again at the next underrun.
        const std::uint64_t target = std::min<std::uint64_t>(
            statistics.mTargetLatencyMicroseconds + kLatencyStepMicroseconds, kMaximumLatencyMicroseconds);
        const pa_buffer_attr attributes = BufferAttributes(target, registration.mSpec);
        registration.mLatencyChange
            = pa_stream_set_buffer_attr(registration.mStream, &attributes, &CSystem::OnLatencyChanged, &registration);
        if (registration.mLatencyChange)
            statistics.mTargetLatencyMicroseconds = target;
    }

    // Clears the pending request so the next underrun may raise the latency again. It records what
    // the server actually granted, which BufferFrames and the late-underrun test then use.
    static void OnLatencyChanged(pa_stream* stream, int, void* user)
    {
        auto* registration = static_cast<SIoRegistration*>(user);
        if (registration->mLatencyChange) {
            pa_operation_unref(registration->mLatencyChange);
            registration->mLatencyChange = nullptr;
        }
        if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream))
            registration->mStatistics.mGrantedLatencyMicroseconds = pa_bytes_to_usec(granted->tlength,
                                                                                     &registration->mSpec);
    }

    // On the loop's thread, when the server has corked the stream for a rest.
    static void OnRestTaken(pa_stream*, int success, void* user)
    {
        auto* registration = static_cast<SIoRegistration*>(user);
        pa_operation_unref(registration->mRestChange);
        registration->mRestChange = nullptr;
        // The flag and the time let OnWrite tell requests sent after the cork from those already
        // on their way.
        registration->mRestTaken = success != 0;
        registration->mRestTakenAt = NowMicroseconds();
    }

    // On the loop's thread, when the server has taken the stream up again after a rest.
    static void OnWakeTaken(pa_stream*, int, void* user)
    {
        auto* registration = static_cast<SIoRegistration*>(user);
        pa_operation_unref(registration->mWakeChange);
        registration->mWakeChange = nullptr;
        registration->mStatistics.mLastWakeAnswered = true;
        // The delay from asking for the uncork to its answer, in microseconds.
        registration->mStatistics.mLastWakeAnswerMicroseconds = NowMicroseconds() - registration->mWakeAskedAt;
    }

    // Under the loop's lock: an uncork not yet answered is answered to nobody.
    static void EndWake(SIoRegistration& registration)
    {
        if (registration.mWakeChange) {
            // Cancelling keeps the callback from running after the state it would touch has moved
            // on; the local reference is then released.
            pa_operation_cancel(registration.mWakeChange);
            pa_operation_unref(registration.mWakeChange);
            registration.mWakeChange = nullptr;
        }
    }

    // Under the loop's lock: a cork not yet answered is answered to nobody.
    static void EndRest(SIoRegistration& registration)
    {
        if (registration.mRestChange) {
            pa_operation_cancel(registration.mRestChange);
            pa_operation_unref(registration.mRestChange);
            registration.mRestChange = nullptr;
        }
        registration.mRestTaken = false;
    }

    // Under the loop's lock. No callback of the stream runs after this.
    void CloseStream(SIoRegistration& registration)
    {
        EndRest(registration);
        EndWake(registration);
        if (registration.mLatencyChange) {
            pa_operation_cancel(registration.mLatencyChange);
            pa_operation_unref(registration.mLatencyChange);
            registration.mLatencyChange = nullptr;
        }
        if (registration.mStream) {
            // Callbacks are detached before disconnecting, since the disconnect itself changes the
            // stream's state.
            pa_stream_set_state_callback(registration.mStream, nullptr, nullptr);
            pa_stream_set_write_callback(registration.mStream, nullptr, nullptr);
            pa_stream_set_underflow_callback(registration.mStream, nullptr, nullptr);
            // Only a stream still being set up, or ready, is disconnected; a failed or terminated
            // one just loses its reference.
            if (pa_stream_get_state(registration.mStream) == PA_STREAM_READY
                || pa_stream_get_state(registration.mStream) == PA_STREAM_CREATING)
                pa_stream_disconnect(registration.mStream);
            pa_stream_unref(registration.mStream);
            registration.mStream = nullptr;
        }
        // The registration stays in the list; only its stream state is reset.
        registration.mStarted = false;
        registration.mResting = false;
        registration.mStatistics.mRunning = false;
    }

    // Runs with mConnectMutex held. It makes and starts the loop once, replaces any old context
    // with a new one and waits until that is ready. On success it subscribes to sink and server
    // events, loads the sinks and the default sink synchronously, and queues the notices that
    // announce them.
    bool Connect()
    {
        if (!mLoop) {
            mLoop = pa_threaded_mainloop_new();
            if (!mLoop) {
                mLastError = "the audio main loop could not be made";
                return false;
            }
            if (pa_threaded_mainloop_start(mLoop) < 0) {
                pa_threaded_mainloop_free(mLoop);
                mLoop = nullptr;
                mLastError = "the audio main loop could not be started";
                return false;
            }
            // The loop's thread runs the IO procedures: it gets the real-time
            // policy where the system grants it, and stays as it is otherwise.
            pa_threaded_mainloop_lock(mLoop);
            // The one-shot callback runs on the loop's thread, so the scheduling change applies to
            // that thread and not to the caller's.
            pa_mainloop_api_once(pa_threaded_mainloop_get_api(mLoop),
                                 [](pa_mainloop_api*, void*) { Platform::Threads::SetRealTime(pthread_self()); },
                                 nullptr);
            pa_threaded_mainloop_unlock(mLoop);
        }
        pa_threaded_mainloop_lock(mLoop);
        // A reconnect discards the dead context, detaching its callbacks first so it queues no
        // notices.
        if (mContext) {
            pa_context_set_state_callback(mContext, nullptr, nullptr);
            pa_context_set_subscribe_callback(mContext, nullptr, nullptr);
            pa_context_disconnect(mContext);
            pa_context_unref(mContext);
            mContext = nullptr;
        }
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "QX-410TR Rhythm Editor");
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
        mContext = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mLoop), "QX-410TR Rhythm Editor",
                                                properties);
        pa_proplist_free(properties);
        bool ready = false;
        if (mContext) {
            pa_context_set_state_callback(mContext, &CSystem::OnContextState, this);
            // No autospawn: a missing server is reported, not started.
            if (pa_context_connect(mContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
                for (;;) {
                    const pa_context_state_t state = pa_context_get_state(mContext);
                    if (state == PA_CONTEXT_READY) {
                        ready = true;
                        break;
                    }
                    // FAILED or TERMINATED ends the wait; OnContextState signals on every change.
                    if (!PA_CONTEXT_IS_GOOD(state))
                        break;
                    pa_threaded_mainloop_wait(mLoop);
                }
            }
            if (!ready)
                mLastError = std::string("no audio server: ") + pa_strerror(pa_context_errno(mContext));
        } else {
            mLastError = "the audio server connection could not be made";
        }
        if (ready) {
            pa_context_set_subscribe_callback(mContext, &CSystem::OnSubscription, this);
            // The subscription comes before the first listing, so a sink that appears during the
            // listing still arrives through OnSubscription.
            Wait(pa_context_subscribe(
                mContext, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                &CSystem::OnSuccess, this));
            {
                std::lock_guard<std::mutex> lock(mStateMutex);
                mDevices.clear();
                mDefaultSink.clear();
            }
            // mInitialFill keeps the per-sink and default-sink notices quiet during the first
            // listing; the two summary notices below take their place.
            mInitialFill = true;
            Wait(pa_context_get_sink_info_list(mContext, &CSystem::OnSinkInfo, this));
            Wait(pa_context_get_server_info(mContext, &CSystem::OnServerInfo, this));
            mInitialFill = false;
            // Set only after the listing, so a caller on EnsureConnected's fast path finds the
            // first device list already in place.
            mReady.store(true);
        }
        pa_threaded_mainloop_unlock(mLoop);
        if (ready) {
            QueueNotice({true, kPropertyDevices, 0});
            QueueNotice({true, kPropertyDefaultOutput, 0});
        }
        return ready;
    }

    // Under the loop's lock, off the loop's thread.
    void Wait(pa_operation* operation)
    {
        if (!operation)
            return;
        // Each callback that completes an operation signals the loop, which wakes this wait to
        // check the state again.
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(mLoop);
        pa_operation_unref(operation);
    }

    // Main loop callbacks -------------------------------------------------------

    static void OnContextState(pa_context* context, void* user)
    {
        auto* self = static_cast<CSystem*>(user);
        const pa_context_state_t state = pa_context_get_state(context);
        // Only a loss after a full connection is announced; failures during Connect are seen by
        // its own wait loop.
        if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && self->mReady.load()) {
            // The server went away: every device with it.
            self->mReady.store(false);
            // The devices are moved out under the state lock and the notices queued after it: one
            // alive notice per device, then the list and default-output changes.
            std::vector<SDeviceInfo> gone;
            {
                std::lock_guard<std::mutex> lock(self->mStateMutex);
                gone.swap(self->mDevices);
                self->mDefaultSink.clear();
            }
            for (const auto& device : gone)
                self->QueueNotice({false, kPropertyAlive, device.mId});
            self->QueueNotice({true, kPropertyDevices, 0});
            self->QueueNotice({true, kPropertyDefaultOutput, 0});
        }
        // Signals on every state change so Connect's wait loop checks again.
        pa_threaded_mainloop_signal(self->mLoop, 0);
    }

    static void OnSuccess(pa_context*, int, void* user)
    {
        pa_threaded_mainloop_signal(static_cast<CSystem*>(user)->mLoop, 0);
    }

    // Serves both the first listing and single-sink updates. The end-of-list call only signals,
    // and that is what Wait needs to finish the listing.
    static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto* self = static_cast<CSystem*>(user);
        if (eol || !info) {
            pa_threaded_mainloop_signal(self->mLoop, 0);
            return;
        }
        SDeviceInfo device;
        // Sink index 0 becomes device 1, keeping 0 free to mean no device.
        device.mId = info->index + 1;
        device.mName = info->name ? info->name : "";
        device.mRate = info->sample_spec.rate;
        device.mChannels = info->sample_spec.channels;
        bool added = false;
        bool formatChanged = false;
        {
            std::lock_guard<std::mutex> lock(self->mStateMutex);
            auto known = std::find_if(self->mDevices.begin(), self->mDevices.end(),
                                      [&](const SDeviceInfo& d) { return d.mId == device.mId; });
            if (known == self->mDevices.end()) {
                self->mDevices.push_back(device);
                // Kept sorted by id, so the device list property comes in index order.
                std::sort(self->mDevices.begin(), self->mDevices.end(),
                          [](const SDeviceInfo& a, const SDeviceInfo& b) { return a.mId < b.mId; });
                added = true;
            } else {
                // Only a rate or channel change is announced, as a stream format notice; a rename
                // is stored without a notice.
                formatChanged = known->mRate != device.mRate || known->mChannels != device.mChannels;
                *known = device;
            }
        }
        if (self->mInitialFill)
            return;
        if (added)
            self->QueueNotice({true, kPropertyDevices, 0});
        if (formatChanged)
            self->QueueNotice({false, kPropertyStreamFormat, device.mId});
    }

    static void OnServerInfo(pa_context*, const pa_server_info* info, void* user)
    {
        auto* self = static_cast<CSystem*>(user);
        if (info) {
            const std::string name = info->default_sink_name ? info->default_sink_name : "";
            bool changed = false;
            {
                std::lock_guard<std::mutex> lock(self->mStateMutex);
                changed = name != self->mDefaultSink;
                self->mDefaultSink = name;
            }
            if (changed && !self->mInitialFill)
                self->QueueNotice({true, kPropertyDefaultOutput, 0});
        }
        pa_threaded_mainloop_signal(self->mLoop, 0);
    }

    static void OnSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                               void* user)
    {
        auto* self = static_cast<CSystem*>(user);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
            // A removed sink is erased here. New and changed sinks are fetched, and OnSinkInfo
            // decides what to announce.
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
                const DeviceId id = index + 1;
                bool known = false;
                {
                    std::lock_guard<std::mutex> lock(self->mStateMutex);
                    known = std::erase_if(self->mDevices, [&](const SDeviceInfo& d) { return d.mId == id; }) > 0;
                }
                if (known) {
                    self->QueueNotice({false, kPropertyAlive, id});
                    self->QueueNotice({true, kPropertyDevices, 0});
                }
            } else if (pa_operation* operation
                       = pa_context_get_sink_info_by_index(context, index, &CSystem::OnSinkInfo, self)) {
                // The reference is dropped at once; nothing waits on this operation, and its
                // callback runs when the answer arrives.
                pa_operation_unref(operation);
            }
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation* operation = pa_context_get_server_info(context, &CSystem::OnServerInfo, self))
                pa_operation_unref(operation);
        }
    }

    // Marks a failure in the statistics and wakes StartDevice's wait loop.
    static void OnStreamState(pa_stream* stream, void* user)
    {
        auto* registration = static_cast<SIoRegistration*>(user);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            registration->mStatistics.mFailed = true;
        pa_threaded_mainloop_signal(registration->mSystem->mLoop, 0);
    }

    // Counts the underrun and keeps it in a ring of kKeptUnderruns entries. It classifies the
    // underrun as during a rest or during a wake's handover, and as late or not, then asks for
    // more latency.
    static void OnUnderflow(pa_stream* stream, void* user)
    {
        auto* registration = static_cast<SIoRegistration*>(user);
        SStreamStatistics& statistics = registration->mStatistics;
        ++statistics.mUnderruns;
        const std::int64_t index = pa_stream_get_underflow_index(stream);
        // The IO thread has real-time priority where the system grants it, as where the tests run:
        // a request it took more than half the buffer over was the program's own doing, not a busy
        // machine's.
        const std::uint64_t longest = LongestRequestBefore(*registration, index);
        // With 40000 us granted, a request that took over 20000 us within the preceding buffer
        // marks the underrun late.
        const bool late = 2 * longest > statistics.mGrantedLatencyMicroseconds;
        statistics.mLateUnderruns += late ? 1 : 0;
        // mUnderruns was just incremented, so the first underrun fills slot 0.
        statistics.mRecentUnderruns[(statistics.mUnderruns - 1) % SStreamStatistics::kKeptUnderruns]
            = {UnderflowFrame(*registration, index), late, registration->mResting, statistics.mLastRestFrame};
        if (registration->mResting) {
            ++statistics.mRestingUnderruns;
        } else if (IsWakeHandover(*registration, index)) {
            ++statistics.mWakingUnderruns;
            statistics.mLateWakeUnderruns += late ? 1 : 0;
            statistics.mWakeUnderrunRequestMicroseconds = longest;
            statistics.mWakeUnderrunBufferMicroseconds = statistics.mGrantedLatencyMicroseconds;
        }
        RaiseLatency(*registration);
    }

    // The longest the IO thread took over a request that began within a buffer's length before
    // where the server ran dry (`byteIndex`, -1 where it does not say).
    static std::uint64_t LongestRequestBefore(const SIoRegistration& registration, std::int64_t byteIndex)
    {
        const std::uint64_t frame = UnderflowFrame(registration, byteIndex);
        // The window reaches one granted buffer back from the underrun, clamped at the stream's
        // start. At 48000 Hz and 20000 us it is 960 frames, so an underrun at frame 5000 looks at
        // requests begun at frames 4040 to 5000.
        const std::uint64_t from = frame > BufferFrames(registration) ? frame - BufferFrames(registration) : 0;
        std::uint64_t longest = 0;
        for (const auto& request : registration.mRecentRequests)
            if (request.mFrame >= from && request.mFrame <= frame)
                longest = std::max(longest, request.mMicroseconds);
        return longest;
    }

    // The frame of the stream where the server ran dry: `byteIndex`, where it says, else all that
    // was written by the time it tells (it ran dry for want of the next).
    static std::uint64_t UnderflowFrame(const SIoRegistration& registration, std::int64_t byteIndex)
    {
        return byteIndex < 0 ? registration.mStatistics.mFramesWritten
                             : static_cast<std::uint64_t>(byteIndex) / registration.mFrameBytes;
    }

    // Whether the server ran dry at `byteIndex` (where it found the stream empty, -1 when it does
    // not say) before it had played a buffer's length past the last wake: while what the wake
    // handed over was playing.
    static bool IsWakeHandover(const SIoRegistration& registration, std::int64_t byteIndex)
    {
        // Before any wake there is nothing handed over; once one has happened, an underrun with an
        // unknown position is put down to it.
        if (!registration.mWoken)
            return false;
        if (byteIndex < 0)
            return true;
        const auto frame = static_cast<std::uint64_t>(byteIndex) / registration.mFrameBytes;
        return frame >= registration.mWakeFrame && frame <= registration.mWakeFrame + BufferFrames(registration);
    }

    // The granted latency in frames: 20000 us at 44100 Hz is 882 frames. It is 0 until the server
    // has reported a grant.
    static std::uint64_t BufferFrames(const SIoRegistration& registration)
    {
        return registration.mStatistics.mGrantedLatencyMicroseconds * registration.mSpec.rate / 1000000u;
    }

    // The IO thread. Everything the request needs was set up when the stream
    // started; the server's own memory pool gives the block written into.
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* user)
    {
        auto* registration = static_cast<SIoRegistration*>(user);
        // Requests start while the stream is being set up: they are answered
        // too, or the server would not ask again.
        if (registration->mFrameBytes == 0)
            return;
        const std::uint64_t start = NowMicroseconds();
        SStreamStatistics& statistics = registration->mStatistics;
        const std::uint64_t firstFrame = statistics.mFramesWritten;
        // Decided once per request, from where the stream stood at its start: within one buffer
        // after the last wake.
        const bool handover = registration->mWoken
            && statistics.mFramesWritten <= registration->mWakeFrame + BufferFrames(*registration);
        // The server may give a smaller block than the request, so writing loops until the request
        // is served in whole frames.
        while (bytes >= registration->mFrameBytes) {
            void* data = nullptr;
            std::size_t size = bytes;
            if (pa_stream_begin_write(stream, &data, &size) < 0 || !data)
                break;
            // A block larger than the request is trimmed and its partial frame cut off; a block
            // holding less than one frame is handed back.
            size = std::min(size, bytes);
            size -= size % registration->mFrameBytes;
            if (size == 0) {
                pa_stream_cancel_write(stream);
                break;
            }
            // Zeroed first, so a procedure that writes nothing, or throws, leaves silence.
            std::memset(data, 0, size);
            SBufferList list;
            list.mCount = 1;
            list.mBuffers[0].mChannels = registration->mChannels;
            list.mBuffers[0].mByteSize = static_cast<std::uint32_t>(size);
            list.mBuffers[0].mData = data;
            // Sample time counts the frames written since start; the input and output time stamps
            // are the same.
            STimeStamp now;
            now.mSampleTime = static_cast<double>(statistics.mFramesWritten);
            now.mHostTime = NowMicroseconds();
            now.mFlags = kTimeStampSampleTimeValid | kTimeStampHostTimeValid;
            const STimeStamp outputTime = now;
            // Lets RestServed, called from inside the procedure, find this registration.
            registration->mSystem->mServing = registration;
            try {
                registration->mProc(registration->mDevice, &now, nullptr, nullptr, &list, &outputTime,
                                    registration->mClient);
            } catch (...) {
                // The request is answered with what was written, silence otherwise.
            }
            registration->mSystem->mServing = nullptr;
            // Only frames the server accepted are counted as written.
            if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                break;
            statistics.mFramesWritten += size / registration->mFrameBytes;
            bytes -= size;
        }
        // Every request is counted, even one whose writing stopped early.
        ++statistics.mRequests;
        // A request the server sent before it took the rest comes right behind its answer.
        if (registration->mRestTaken && start > registration->mRestTakenAt + kRestAnswerMicroseconds)
            ++statistics.mRestingRequests;
        const std::uint64_t took = NowMicroseconds() - start;
        statistics.mWorstRequestMicroseconds = std::max(statistics.mWorstRequestMicroseconds, took);
        if (handover)
            statistics.mWorstWakeRequestMicroseconds = std::max(statistics.mWorstWakeRequestMicroseconds, took);
        // The ring overwrites its oldest entry; each entry is where the request began and how long
        // it took.
        registration->mRecentRequests[registration->mNextRecent] = {firstFrame, took};
        registration->mNextRecent = (registration->mNextRecent + 1) % registration->mRecentRequests.size();
    }

    // Notification thread ------------------------------------------------------

    void RunNotifier()
    {
        // Matching listeners are copied out and called without mListenerMutex held, so a listener
        // may add or remove listeners without deadlocking.
        std::vector<SHardwareListener> hardware;
        std::vector<SDeviceListener> devices;
        for (;;) {
            SNotice notice;
            {
                std::unique_lock<std::mutex> lock(mQueueMutex);
                mQueueCondition.wait(lock, [this] { return mQuit || !mQueue.empty(); });
                // Quitting wins over pending notices: whatever is still queued is dropped.
                if (mQuit)
                    return;
                notice = mQueue.front();
                mQueue.pop_front();
            }
            hardware.clear();
            devices.clear();
            {
                std::lock_guard<std::mutex> lock(mListenerMutex);
                if (notice.mHardware) {
                    for (const auto& listener : mHardwareListeners)
                        if (listener.mProperty == notice.mProperty)
                            hardware.push_back(listener);
                } else {
                    for (const auto& listener : mDeviceListeners)
                        if (listener.mDevice == notice.mDevice && listener.mProperty == notice.mProperty)
                            devices.push_back(listener);
                }
            }
            // Each listener is checked again just before its call, and Call keeps one listener's
            // exception from stopping the thread.
            for (const auto& listener : hardware)
                if (IsRegistered(listener.mSerial))
                    Call([&] { listener.mProc(notice.mProperty, listener.mClient); });
            for (const auto& listener : devices)
                if (IsRegistered(listener.mSerial))
                    Call([&] {
                        listener.mProc(notice.mDevice, listener.mChannel, listener.mIsInput, notice.mProperty,
                                       listener.mClient);
                    });
        }
    }

    template<class F>
    static void Call(F&& call)
    {
        try {
            call();
        } catch (...) {
            // A listener's failure stays with it.
        }
    }

    // A listener removed by an earlier one of the same notice is not called.
    bool IsRegistered(std::uint64_t serial)
    {
        // Serials are never reused, so a listener removed and added again has a new serial and
        // misses the notice in flight.
        std::lock_guard<std::mutex> lock(mListenerMutex);
        for (const auto& listener : mHardwareListeners)
            if (listener.mSerial == serial)
                return true;
        for (const auto& listener : mDeviceListeners)
            if (listener.mSerial == serial)
                return true;
        return false;
    }

    // Serialises connection attempts and guards mLastAttempt and mLastError.
    std::mutex mConnectMutex;
    pa_threaded_mainloop* mLoop = nullptr;
    pa_context* mContext = nullptr;
    // Read without locks by EnsureConnected; set after the first listing and cleared when the
    // context fails.
    std::atomic<bool> mReady{false};
    std::uint64_t mLastAttempt = 0;
    std::string mLastError;
    bool mInitialFill = false; // under the loop's lock

    std::mutex mStateMutex; // taken inside the loop's lock, never around it
    std::vector<SDeviceInfo> mDevices;
    std::string mDefaultSink;

    std::mutex mListenerMutex;
    // One counter for both listener kinds, so a serial is unique across them.
    std::uint64_t mSerial = 0;
    std::vector<SHardwareListener> mHardwareListeners;
    std::vector<SDeviceListener> mDeviceListeners;

    std::vector<std::unique_ptr<SIoRegistration>> mRegistrations; // under the loop's lock
    SIoRegistration* mServing = nullptr;                          // the loop's thread only
    std::function<void()> mRestAsked;                             // under the loop's lock

    std::mutex mQueueMutex;
    std::condition_variable mQueueCondition;
    std::deque<SNotice> mQueue;
    bool mQuit = false;
    std::thread mNotifier;
};

// Native-endian packed 32-bit float at the sink's rate and channels, the same as the stream
// StartDevice opens; stereo gives 8 bytes per frame.
SStreamFormat DeviceFormat(const SDeviceInfo& device)
{
    SStreamFormat format;
    format.mSampleRate = device.mRate;
    format.mFormatId = kFormatLinearPcm;
    format.mFormatFlags = kFormatFlagFloat | kFormatFlagPacked
        | (std::endian::native == std::endian::big ? kFormatFlagBigEndian : 0u);
    format.mFramesPerPacket = 1;
    format.mChannelsPerFrame = device.mChannels;
    format.mBitsPerChannel = 32;
    format.mBytesPerFrame = 4 * device.mChannels;
    format.mBytesPerPacket = format.mBytesPerFrame;
    return format;
}

// Copies a fixed-size property value. Room below the value's size is refused; more room is
// accepted, and size reports the bytes written.
Status CopyOut(const void* value, std::uint32_t valueSize, std::uint32_t& size, void* data)
{
    if (!data || size < valueSize)
        return kStatusBadPropertySize;
    std::memcpy(data, value, valueSize);
    size = valueSize;
    return 0;
}

} // namespace

bool IsServerReachable(std::string* whyNot)
{
    return CSystem::Instance().EnsureConnected(whyNot);
}

// Computed from a fresh list, which may differ from the one a following GetHardwareProperty reads.
Status GetHardwarePropertySize(PropertyId property, std::uint32_t& size)
{
    CSystem& system = CSystem::Instance();
    if (property == kPropertyDevices) {
        size = static_cast<std::uint32_t>(system.Devices().size() * sizeof(DeviceId));
        return 0;
    }
    if (property == kPropertyDefaultOutput || property == kPropertyDefaultInput) {
        size = sizeof(DeviceId);
        return 0;
    }
    return kStatusUnknownProperty;
}

Status GetHardwareProperty(PropertyId property, std::uint32_t& size, void* data)
{
    CSystem& system = CSystem::Instance();
    if (property == kPropertyDevices) {
        const auto devices = system.Devices();
        // A short buffer gets as many ids as fit, not an error: room for 2 ids with 5 devices
        // returns 2 ids.
        const std::uint32_t count = std::min<std::uint32_t>(size / sizeof(DeviceId),
                                                             static_cast<std::uint32_t>(devices.size()));
        if (count > 0 && !data)
            return kStatusBadPropertySize;
        auto* ids = static_cast<DeviceId*>(data);
        for (std::uint32_t i = 0; i < count; ++i)
            ids[i] = devices[i].mId;
        size = count * static_cast<std::uint32_t>(sizeof(DeviceId));
        return 0;
    }
    if (property == kPropertyDefaultOutput) {
        const DeviceId id = system.DefaultOutput();
        return CopyOut(&id, sizeof id, size, data);
    }
    if (property == kPropertyDefaultInput) {
        // There are no input devices, so the default input is always 0.
        const DeviceId id = 0;
        return CopyOut(&id, sizeof id, size, data);
    }
    return kStatusUnknownProperty;
}

Status SetHardwareProperty(PropertyId, std::uint32_t, const void*)
{
    // Hardware properties are read only.
    return kStatusIllegalOperation;
}

Status AddHardwareListener(PropertyId property, HardwareListenerProc proc, void* client)
{
    return CSystem::Instance().AddHardwareListener(property, proc, client);
}

Status RemoveHardwareListener(PropertyId property, HardwareListenerProc proc, void* client)
{
    return CSystem::Instance().RemoveHardwareListener(property, proc, client);
}

Status GetDevicePropertySize(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                             std::uint32_t& size)
{
    // The size is found by reading the property into a 4096-byte scratch buffer, so a longer name
    // is reported at its truncated length.
    std::uint32_t capacity = 4096;
    char scratch[4096];
    const Status status = GetDeviceProperty(device, channel, isInput, property, capacity, scratch);
    if (status == 0)
        size = capacity;
    return status;
}

Status GetDeviceProperty(DeviceId device, std::uint32_t, bool isInput, PropertyId property, std::uint32_t& size,
                         void* data)
{
    SDeviceInfo info;
    if (device == 0 || !CSystem::Instance().FindDevice(device, info))
        return kStatusBadDevice;
    if (property == kPropertyName) {
        if (!data || size == 0)
            return kStatusBadPropertySize;
        // Copies up to size - 1 bytes and adds a terminator; size comes back counting it. A
        // 12-character name in 8 bytes gives 7 characters and size 8.
        const std::uint32_t length = std::min<std::uint32_t>(static_cast<std::uint32_t>(info.mName.size()), size - 1);
        std::memcpy(data, info.mName.data(), length);
        static_cast<char*>(data)[length] = '\0';
        size = length + 1;
        return 0;
    }
    if (property == kPropertyAlive) {
        // A device still in the list is alive; a removed one already failed above with
        // kStatusBadDevice.
        const std::uint32_t alive = 1;
        return CopyOut(&alive, sizeof alive, size, data);
    }
    // Sinks have no input section.
    if (isInput)
        return kStatusUnknownProperty;
    if (property == kPropertyStreamFormat) {
        const SStreamFormat format = DeviceFormat(info);
        return CopyOut(&format, sizeof format, size, data);
    }
    if (property == kPropertyBufferFrames) {
        // Derived from kTargetLatencyMicroseconds at the device's rate, not from any running
        // stream's grant.
        const auto frames = static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(info.mRate) * kTargetLatencyMicroseconds / 1000000u);
        return CopyOut(&frames, sizeof frames, size, data);
    }
    return kStatusUnknownProperty;
}

Status SetDeviceProperty(DeviceId device, std::uint32_t, bool, PropertyId, std::uint32_t, const void*)
{
    SDeviceInfo info;
    // An unknown device is reported as such before the refusal that every device property write
    // gets.
    if (device == 0 || !CSystem::Instance().FindDevice(device, info))
        return kStatusBadDevice;
    return kStatusIllegalOperation;
}

Status AddDeviceListener(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                         DeviceListenerProc proc, void* client)
{
    return CSystem::Instance().AddDeviceListener(device, channel, isInput, property, proc, client);
}

Status RemoveDeviceListener(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                            DeviceListenerProc proc, void* client)
{
    return CSystem::Instance().RemoveDeviceListener(device, channel, isInput, property, proc, client);
}

Status AddIOProc(DeviceId device, IOProc proc, void* client)
{
    return CSystem::Instance().AddIOProc(device, proc, client);
}

Status RemoveIOProc(DeviceId device, IOProc proc)
{
    return CSystem::Instance().RemoveIOProc(device, proc);
}

Status StartDevice(DeviceId device, IOProc proc)
{
    return CSystem::Instance().StartDevice(device, proc);
}

Status StopDevice(DeviceId device, IOProc proc)
{
    return CSystem::Instance().StopDevice(device, proc);
}

// Does anything only when called from inside an IO procedure on the loop's thread.
void RestServedDevice()
{
    CSystem::Instance().RestServed();
}

void WakeDevices()
{
    CSystem::Instance().Wake();
}

bool IsDeviceResting(DeviceId device, IOProc proc)
{
    return CSystem::Instance().IsResting(device, proc);
}

void SetRestAskedForTesting(std::function<void()> asked)
{
    CSystem::Instance().SetRestAsked(std::move(asked));
}

SStreamStatistics GetStreamStatistics(DeviceId device, IOProc proc)
{
    return CSystem::Instance().Statistics(device, proc);
}

} // namespace Platform::Audio
