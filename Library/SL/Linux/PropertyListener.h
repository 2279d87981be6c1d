/*
 * Declares two kinds of listener, one for hardware properties and one for device properties. Each
 * listener object keeps its own singly linked chain of entries through mEntries. Each object is
 * also a node of a static chain for its class, sListenerList, linked by mNextListener and guarded
 * by that class's static mutex. The static ListenerCallback has the same shape as Procedure and
 * takes the client pointer back as its last argument. The atomic dispatch count and thread id sit
 * beside the mutex, so they can be read without taking it.
 */
#pragma once
// Listeners for property changes of the hardware and of devices. Listeners that
// want the same property share one platform registration, made by the first
// and removed with the last.

#include <atomic>
#include <cstdint>
#include <thread>

#include "Library/SL/Linux/CoreAudioSupport.h"

namespace CoreAudio {

class CHardwarePropertyListener {
public:
    using Procedure = Status (*)(PropertyId property, void* client);

    // The procedure is called with the client pointer given here; both are stored in mProcedure
    // and mClient.
    CHardwarePropertyListener(Procedure procedure, void* client);
    // Once it returns, no notice is being delivered to this listener.
    ~CHardwarePropertyListener();
    // Ends every notice as the destructor does, while the object stays: once it returns no
    // notice is delivered to this listener, now or later.
    void Close();
    // Copying is barred because mEntries points to a raw chain of nodes and the object's address
    // can be linked into sListenerList, so a copy would share both.
    CHardwarePropertyListener(const CHardwarePropertyListener&) = delete;
    CHardwarePropertyListener& operator=(const CHardwarePropertyListener&) = delete;

    Status Install(PropertyId property);
    // Installs count properties taken from the array.
    Status Install(const PropertyId* properties, int count);
    Status Remove(PropertyId property);
    Status Remove(const PropertyId* properties, int count);
    void RemoveAll();
    bool HasEntry(PropertyId property) const;
    int GetEntryCount() const;

    static Status ListenerCallback(PropertyId property, void* client);

private:
    // One node per installed property, chained through mNext.
    struct SEntry {
        PropertyId mProperty;
        SEntry* mNext;
    };

    bool HasEntryLocked(PropertyId property) const;
    static bool AnyListenerHas(PropertyId property);
    Status RemoveLocked(PropertyId property);

    // Starts empty; a null head means no entries.
    SEntry* mEntries = nullptr;
    CHardwarePropertyListener* mNextListener = nullptr;
    Procedure mProcedure;
    void* mClient;

    // Head of the class-wide chain of listeners linked through mNextListener.
    static CHardwarePropertyListener* sListenerList;
    static CMutex sMutex;
    // Atomic, so it can be read without holding sMutex.
    static std::atomic<int> sDispatching;
    static std::atomic<std::thread::id> sDispatchThread;
};

// Follows the same scheme as CHardwarePropertyListener, but each entry is keyed by device,
// property, direction and channel together. The same property on two channels is therefore two
// entries.
class CDevicePropertyListener {
public:
    using Procedure = Status (*)(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                                 void* client);

    CDevicePropertyListener(Procedure procedure, void* client);
    ~CDevicePropertyListener();
    // As CHardwarePropertyListener::Close.
    void Close();
    CDevicePropertyListener(const CDevicePropertyListener&) = delete;
    CDevicePropertyListener& operator=(const CDevicePropertyListener&) = delete;

    Status Install(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel);
    Status Install(DeviceId device, const PropertyId* properties, int count, bool isInput, std::uint32_t channel);
    Status Remove(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel);
    Status Remove(DeviceId device, const PropertyId* properties, int count, bool isInput, std::uint32_t channel);
    void RemoveAll();
    bool HasEntry(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel) const;
    int GetEntryCount() const;

    static Status ListenerCallback(DeviceId device, std::uint32_t channel, bool isInput, PropertyId property,
                                   void* client);

private:
    // One node per installed combination of device, property, direction and channel.
    struct SEntry {
        DeviceId mDevice;
        PropertyId mProperty;
        bool mIsInput;
        std::uint32_t mChannel;
        SEntry* mNext;
    };

    bool HasEntryLocked(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel) const;
    static bool AnyListenerHas(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel);
    Status RemoveLocked(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel);

    CDevicePropertyListener* mNextListener = nullptr;
    SEntry* mEntries = nullptr;
    Procedure mProcedure;
    void* mClient;

    static CDevicePropertyListener* sListenerList;
    static CMutex sMutex;
    static std::atomic<int> sDispatching;
    static std::atomic<std::thread::id> sDispatchThread;
};

} // namespace CoreAudio
