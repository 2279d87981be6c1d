/*
 * Lets several objects share one device's platform IO. Each started object is pushed onto a static
 * linked list, and one static IO procedure, registered and started once per device, walks that
 * list without locking. It offers input and output buffers to the objects on the calling device.
 * Start and Stop change the list under sMutex, while the links and ids are atomic so the IO thread
 * can read them meanwhile. sIOProcCallCount counts callbacks in progress, and Stop waits on it
 * before its caller frees what the procedures use.
 */
#include "Library/SL/Linux/DeviceIO.h"

#include <chrono>
#include <thread>

#include "Library/GT/Com/Trace.h"
#include "Platform/Audio/AudioSystem.h"

namespace CoreAudio {

namespace Audio = Platform::Audio;

// Head of the list of started objects; new ones go in front.
std::atomic<CDeviceIO*> CDeviceIO::sDeviceIOs{nullptr};
CMutex CDeviceIO::sMutex;
std::atomic<int> CDeviceIO::sIOProcCallCount{0};

CDeviceIO::CDeviceIO(InputProc input, OutputProc output, void* client)
    : mInputProc(input), mOutputProc(output), mClient(client)
{
}

CDeviceIO::~CDeviceIO()
{
    Stop(true);
}

bool CDeviceIO::IsLinked() const
{
    for (CDeviceIO* io = sDeviceIOs.load(); io; io = io->mNext.load())
        if (io == this)
            return true;
    return false;
}

// Under sMutex. A callback walking past this object keeps a valid next link.
void CDeviceIO::Unlink()
{
    CDeviceIO* previous = nullptr;
    for (CDeviceIO* io = sDeviceIOs.load(); io; io = io->mNext.load()) {
        if (io == this) {
            if (previous)
                previous->mNext.store(mNext.load());
            else
                sDeviceIOs.store(mNext.load());
            return;
        }
        previous = io;
    }
}

// A device counts as shared when any other started object uses it. This decides whether Start must
// register the IO procedure and whether Stop may stop the device.
bool CDeviceIO::IsDeviceShared(DeviceId device) const
{
    for (CDeviceIO* io = sDeviceIOs.load(); io; io = io->mNext.load())
        if (io != this && io->mDeviceId.load() == device)
            return true;
    return false;
}

Status CDeviceIO::Start(DeviceId device)
{
    CMutex::CLock lock(sMutex);
    // Starting an object that is already started or linked returns success and does nothing.
    if (mStarted.load() || IsLinked())
        return 0;
    mDeviceId.store(device);
    const bool shared = IsDeviceShared(device);
    // Links the object before the device starts, so the first callback already finds it.
    mNext.store(sDeviceIOs.load());
    sDeviceIOs.store(this);
    // Another object already runs this device with the shared IO procedure, so linking is all that
    // is needed.
    if (shared) {
        mStarted.store(true);
        return 0;
    }
    Status status = Audio::AddIOProc(device, &CDeviceIO::CallbackIOProc, nullptr);
    if (status != 0) {
        TRACE("AudioDeviceAddIOProc() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
        // On failure the object is unlinked and its id cleared, leaving it as if never started.
        Unlink();
        mDeviceId.store(0);
        return status;
    }
    status = Audio::StartDevice(device, &CDeviceIO::CallbackIOProc);
    if (status != 0) {
        // Removes the procedure added above again so that a later Start can add it afresh.
        Audio::RemoveIOProc(device, &CDeviceIO::CallbackIOProc);
        TRACE("AudioDeviceStart() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
        Unlink();
        mDeviceId.store(0);
        return status;
    }
    mStarted.store(true);
    return 0;
}

Status CDeviceIO::Stop(bool wait)
{
    CMutex::CLock lock(sMutex);
    if (!mStarted.load())
        return 0;
    mStarted.store(false);
    // Unlinks the object before the device is stopped, so callbacks that begin afterwards no
    // longer reach it.
    Unlink();
    const DeviceId device = mDeviceId.load();
    Status result = 0;
    // Only the last object on the device stops it and removes the IO procedure; while others
    // remain, the device keeps running.
    if (!IsDeviceShared(device)) {
        // Closing the device's stream returns only when its callback has left.
        const Status stopped = Audio::StopDevice(device, &CDeviceIO::CallbackIOProc);
        if (stopped != 0) {
            TRACE("AudioDeviceStop() failed: error=%s \n", num2code(stopped).c_str());
            CLog::Error(stopped);
        }
        result = Audio::RemoveIOProc(device, &CDeviceIO::CallbackIOProc);
        if (result != 0) {
            TRACE("AudioDeviceRemoveIOProc() failed: error=%s \n", num2code(result).c_str());
            CLog::Error(result);
        }
    }
    // A callback of a device still running for another object may hold this
    // one; so may one in progress on a platform that returns early. Wait for
    // them however long they take: the caller is about to free what they use.
    if (wait) {
        // The count covers callbacks on every device, so this can also wait on devices unrelated
        // to this object.
        while (sIOProcCallCount.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mDeviceId.store(0);
    return result;
}

void CDeviceIO::RestServedDevice()
{
    Audio::RestServedDevice();
}

void CDeviceIO::WakeDevices()
{
    Audio::WakeDevices();
}

Status CDeviceIO::CallbackIOProc(DeviceId device, const Audio::STimeStamp* now, const Audio::SBufferList* input,
                                 const Audio::STimeStamp* inputTime, Audio::SBufferList* output,
                                 const Audio::STimeStamp* outputTime, void*)
{
    // Counts the callback for its whole pass so Stop's wait sees it; the decrement after the try
    // block also runs after a caught exception.
    ++sIOProcCallCount;
    try {
        for (CDeviceIO* io = sDeviceIOs.load(); io; io = io->mNext.load()) {
            // Offers the input to the objects on this device in list order, newest first, until a
            // procedure returns true. The output is then offered separately the same way, so one
            // object can take the input and another the output.
            if (io->mDeviceId.load() == device && io->mInputProc
                && io->mInputProc(now, input, inputTime, io->mClient))
                break;
        }
        for (CDeviceIO* io = sDeviceIOs.load(); io; io = io->mNext.load()) {
            if (io->mDeviceId.load() == device && io->mOutputProc
                && io->mOutputProc(now, output, outputTime, io->mClient))
                break;
        }
    } catch (...) {
        // Nothing leaves the IO thread; the rest of this buffer stays silent.
    }
    --sIOProcCallCount;
    // Always returns 0, even after a caught exception.
    return 0;
}

} // namespace CoreAudio
