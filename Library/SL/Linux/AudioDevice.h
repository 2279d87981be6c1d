#pragma once
// What a device of the audio system offers its users: playing an input sample
// stream, recording into an output one, the position reached, and events per
// buffer moved.

#include <cstdint>
#include <memory>
#include <string>

#include "Library/GT/Com/Event.h"
#include "Library/SL/Com/SampleAttribute.h"

namespace SL {

class CAudioDeviceBase;
class IInputSampleIterator;
class IOutputSampleIterator;
class ISampleBuffer;

class CAudioDeviceEvent : public GT::CEvent {
public:
    enum EType : std::int32_t {
        eInput = 0,  // a device input buffer has been copied into the recording stream
        eOutput = 1, // a device output buffer has been filled from the playback stream
    };

    CAudioDeviceEvent(CAudioDeviceBase* source, EType type, ISampleBuffer* buffer)
        : GT::CEvent(source), mType(type), mBuffer(buffer)
    {
    }

    EType GetType() const { return mType; }
    // Null from the devices of this system.
    ISampleBuffer* GetBuffer() const { return mBuffer; }

private:
    EType mType;
    ISampleBuffer* mBuffer;
};

// Called on the audio IO thread.
class IAudioDeviceEventListener {
public:
    virtual ~IAudioDeviceEventListener() = default;
    virtual void Handle(const CAudioDeviceEvent& event) = 0;
};

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    virtual std::string GetDeviceName() const = 0;
    virtual bool IsAvailable(const CSampleAttribute& attribute) const = 0;
    virtual std::int32_t GetCurrentFrame() const = 0;
    virtual void AddAudioEventListener(const std::shared_ptr<IAudioDeviceEventListener>& listener) = 0;
};

class IAudioOutDevice : public IAudioDevice {
public:
    virtual bool Play(const std::shared_ptr<IInputSampleIterator>& source) = 0;
    virtual bool IsPlaying() const = 0;
    // Playing, but the stream no longer runs: its device went away (with the sound server, say)
    // or could not take the stream again after a format change. It stays so until Stop.
    virtual bool HasLostStream() const = 0;
    virtual bool Stop() = 0;
};

class IAudioInDevice : public IAudioDevice {
public:
    virtual bool Record(const std::shared_ptr<IOutputSampleIterator>& destination) = 0;
    virtual bool IsRecording() const = 0;
    virtual bool Stop() = 0;
};

} // namespace SL
