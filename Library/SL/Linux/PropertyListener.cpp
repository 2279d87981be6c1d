/*
 * Keeps per-object sets of watched properties, for the hardware and for devices, on top of one
 * platform listener per watched key. Each listener object joins a static list when constructed.
 * Install registers the static ListenerCallback with the platform only for the first object to
 * watch a key, and removal unregisters it only when the last one stops. The callback copies the
 * matching procedures under the mutex and calls them without it, counting the dispatch so that
 * Close can wait for it to end before the object goes.
 */
#include "Library/SL/Linux/PropertyListener.h"

#include <chrono>
#include <utility>
#include <vector>

#include "Library/GT/Com/Trace.h"
#include "Platform/Audio/AudioSystem.h"

namespace CoreAudio {

namespace Audio = Platform::Audio;

namespace {

// Waits until no notice is being delivered by another thread. A listener that
// removes itself from inside a notice does not wait for itself.
void WaitForDispatch(const std::atomic<int>& dispatching, const std::atomic<std::thread::id>& thread)
{
    // Polls every millisecond; returns at once when nothing is dispatching or when the latest
    // dispatch began on this thread.
    while (dispatching.load() > 0 && thread.load() != std::this_thread::get_id())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

// Hardware ------------------------------------------------------------------

CHardwarePropertyListener* CHardwarePropertyListener::sListenerList = nullptr;
// One mutex guards the listener list and every listener's entries.
CMutex CHardwarePropertyListener::sMutex;
std::atomic<int> CHardwarePropertyListener::sDispatching{0};
std::atomic<std::thread::id> CHardwarePropertyListener::sDispatchThread{};

// Every listener is on the list from construction, even with no entries; its procedure is called
// only for properties it has installed.
CHardwarePropertyListener::CHardwarePropertyListener(Procedure procedure, void* client)
    : mProcedure(procedure), mClient(client)
{
    CMutex::CLock lock(sMutex);
    mNextListener = sListenerList;
    sListenerList = this;
}

CHardwarePropertyListener::~CHardwarePropertyListener()
{
    Close();
}

// Takes the listener off the list and drops its entries under the mutex, removing platform
// listeners that it alone needed. It then waits outside the mutex, so a procedure being called
// that installs or removes entries can still take the mutex and finish.
void CHardwarePropertyListener::Close()
{
    {
        CMutex::CLock lock(sMutex);
        for (CHardwarePropertyListener** link = &sListenerList; *link; link = &(*link)->mNextListener) {
            if (*link == this) {
                *link = mNextListener;
                break;
            }
        }
        // Each call removes the head entry, so the loop ends once all are gone.
        while (mEntries)
            RemoveLocked(mEntries->mProperty);
    }
    WaitForDispatch(sDispatching, sDispatchThread);
}

bool CHardwarePropertyListener::HasEntryLocked(PropertyId property) const
{
    for (const SEntry* entry = mEntries; entry; entry = entry->mNext)
        if (entry->mProperty == property)
            return true;
    return false;
}

// Must be called under sMutex. In Install it runs after this object's own check failed, so it
// tells whether another listener already holds the platform registration.
bool CHardwarePropertyListener::AnyListenerHas(PropertyId property)
{
    for (const CHardwarePropertyListener* listener = sListenerList; listener; listener = listener->mNextListener)
        if (listener->HasEntryLocked(property))
            return true;
    return false;
}

Status CHardwarePropertyListener::Install(PropertyId property)
{
    CMutex::CLock lock(sMutex);
    if (HasEntryLocked(property))
        return 0;
    // Registers with the platform once per property across all listeners; later listeners only add
    // an entry.
    if (!AnyListenerHas(property)) {
        const Status status = Audio::AddHardwareListener(property, &CHardwarePropertyListener::ListenerCallback,
                                                         nullptr);
        if (status != 0) {
            TRACE("AudioHardwareAddPropertyListener() failed: error=%s, property=%s \n", num2code(status).c_str(),
                  num2code(property).c_str());
            CLog::Error(status);
            return status;
        }
    }
    // Adds the entry only after registration succeeds, so a failure leaves no entry behind.
    mEntries = new SEntry{property, mEntries};
    return 0;
}

Status CHardwarePropertyListener::Install(const PropertyId* properties, int count)
{
    // Stops at the first failure; properties installed before it stay installed.
    for (int i = 0; i < count; ++i)
        if (const Status status = Install(properties[i]); status != 0)
            return status;
    return 0;
}

Status CHardwarePropertyListener::RemoveLocked(PropertyId property)
{
    // For a property with no entry, nothing changes and 0 is returned.
    for (SEntry** link = &mEntries; *link; link = &(*link)->mNext) {
        if ((*link)->mProperty == property) {
            SEntry* entry = *link;
            *link = entry->mNext;
            delete entry;
            // The entry is deleted before this check so that only other listeners' entries count;
            // if one remains, the platform listener stays.
            if (AnyListenerHas(property))
                return 0;
            const Status status = Audio::RemoveHardwareListener(
                property, &CHardwarePropertyListener::ListenerCallback, nullptr);
            if (status != 0) {
                TRACE("AudioHardwareRemovePropertyListener() failed: error=%s, property=%s \n",
                      num2code(status).c_str(), num2code(property).c_str());
                CLog::Error(status);
            }
            return status;
        }
    }
    return 0;
}

Status CHardwarePropertyListener::Remove(PropertyId property)
{
    CMutex::CLock lock(sMutex);
    return RemoveLocked(property);
}

Status CHardwarePropertyListener::Remove(const PropertyId* properties, int count)
{
    Status status = 0;
    // Tries every property but returns only the last status, so an earlier failure is not seen.
    for (int i = 0; i < count; ++i)
        status = Remove(properties[i]);
    return status;
}

void CHardwarePropertyListener::RemoveAll()
{
    CMutex::CLock lock(sMutex);
    // The statuses of these removals are not returned.
    while (mEntries)
        RemoveLocked(mEntries->mProperty);
}

bool CHardwarePropertyListener::HasEntry(PropertyId property) const
{
    CMutex::CLock lock(sMutex);
    return HasEntryLocked(property);
}

int CHardwarePropertyListener::GetEntryCount() const
{
    CMutex::CLock lock(sMutex);
    int count = 0;
    for (const SEntry* entry = mEntries; entry; entry = entry->mNext)
        ++count;
    return count;
}

// The lists are read under the mutex and the procedures called without it, so
// that a procedure may install and remove entries.
Status CHardwarePropertyListener::ListenerCallback(PropertyId property, void*)
{
    // Copies the procedure and client pairs, so a procedure that installs or removes entries
    // changes the list only for later notices.
    std::vector<std::pair<Procedure, void*>> targets;
    {
        CMutex::CLock lock(sMutex);
        for (const CHardwarePropertyListener* listener = sListenerList; listener;
             listener = listener->mNextListener)
            if (listener->HasEntryLocked(property))
                targets.emplace_back(listener->mProcedure, listener->mClient);
        // Records the thread before the procedures run, so a listener closing from inside one does
        // not wait for itself.
        sDispatchThread.store(std::this_thread::get_id());
        ++sDispatching;
    }
    Status answer = 0;
    // Calls procedures in list order, newest listener first; the first non-zero answer stops the
    // rest and is returned to the platform.
    for (const auto& [procedure, client] : targets) {
        answer = procedure(property, client);
        if (answer != 0)
            break;
    }
    --sDispatching;
    return answer;
}

// Devices -------------------------------------------------------------------

CDevicePropertyListener* CDevicePropertyListener::sListenerList = nullptr;
// Works as in the hardware part, but each entry is keyed by device, property, direction and
// channel. The same property on another channel or direction is a separate entry and a separate
// platform registration.
CMutex CDevicePropertyListener::sMutex;
std::atomic<int> CDevicePropertyListener::sDispatching{0};
std::atomic<std::thread::id> CDevicePropertyListener::sDispatchThread{};

// Joins the list at construction even with no entries, like the hardware listener.
CDevicePropertyListener::CDevicePropertyListener(Procedure procedure, void* client)
    : mProcedure(procedure), mClient(client)
{
    CMutex::CLock lock(sMutex);
    mNextListener = sListenerList;
    sListenerList = this;
}

CDevicePropertyListener::~CDevicePropertyListener()
{
    Close();
}

// Follows the hardware Close order: leave the list and drop entries under the mutex, then wait for
// dispatches outside it.
void CDevicePropertyListener::Close()
{
    {
        CMutex::CLock lock(sMutex);
        for (CDevicePropertyListener** link = &sListenerList; *link; link = &(*link)->mNextListener) {
            if (*link == this) {
                *link = mNextListener;
                break;
            }
        }
        while (mEntries)
            RemoveLocked(mEntries->mDevice, mEntries->mProperty, mEntries->mIsInput, mEntries->mChannel);
    }
    WaitForDispatch(sDispatching, sDispatchThread);
}

bool CDevicePropertyListener::HasEntryLocked(DeviceId device, PropertyId property, bool isInput,
                                             std::uint32_t channel) const
{
    for (const SEntry* entry = mEntries; entry; entry = entry->mNext)
        if (entry->mDevice == device && entry->mProperty == property && entry->mIsInput == isInput
            && entry->mChannel == channel)
            return true;
    return false;
}

bool CDevicePropertyListener::AnyListenerHas(DeviceId device, PropertyId property, bool isInput,
                                             std::uint32_t channel)
{
    for (const CDevicePropertyListener* listener = sListenerList; listener; listener = listener->mNextListener)
        if (listener->HasEntryLocked(device, property, isInput, channel))
            return true;
    return false;
}

Status CDevicePropertyListener::Install(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel)
{
    CMutex::CLock lock(sMutex);
    if (HasEntryLocked(device, property, isInput, channel))
        return 0;
    // Registers with the platform once per full key across all listeners.
    if (!AnyListenerHas(device, property, isInput, channel)) {
        const Status status = Audio::AddDeviceListener(device, channel, isInput, property,
                                                       &CDevicePropertyListener::ListenerCallback, nullptr);
        if (status != 0) {
            TRACE("AudioDeviceAddPropertyListener() failed: error=%s, deviceId=%d, property=%s \n",
                  num2code(status).c_str(), device, num2code(property).c_str());
            CLog::Error(status);
            return status;
        }
    }
    // Adds the entry only after registration succeeds.
    mEntries = new SEntry{device, property, isInput, channel, mEntries};
    return 0;
}

Status CDevicePropertyListener::Install(DeviceId device, const PropertyId* properties, int count, bool isInput,
                                        std::uint32_t channel)
{
    // Stops at the first failure; earlier properties stay installed.
    for (int i = 0; i < count; ++i)
        if (const Status status = Install(device, properties[i], isInput, channel); status != 0)
            return status;
    return 0;
}

Status CDevicePropertyListener::RemoveLocked(DeviceId device, PropertyId property, bool isInput,
                                             std::uint32_t channel)
{
    for (SEntry** link = &mEntries; *link; link = &(*link)->mNext) {
        SEntry* entry = *link;
        if (entry->mDevice == device && entry->mProperty == property && entry->mIsInput == isInput
            && entry->mChannel == channel) {
            *link = entry->mNext;
            delete entry;
            // The entry is deleted first so that only other listeners' matching entries keep the
            // platform listener.
            if (AnyListenerHas(device, property, isInput, channel))
                return 0;
            const Status status = Audio::RemoveDeviceListener(device, channel, isInput, property,
                                                              &CDevicePropertyListener::ListenerCallback, nullptr);
            if (status != 0) {
                TRACE("AudioDeviceRemovePropertyListener() failed: error=%s, deviceId=%d, property=%s \n",
                      num2code(status).c_str(), device, num2code(property).c_str());
                CLog::Error(status);
            }
            return status;
        }
    }
    return 0;
}

Status CDevicePropertyListener::Remove(DeviceId device, PropertyId property, bool isInput, std::uint32_t channel)
{
    CMutex::CLock lock(sMutex);
    return RemoveLocked(device, property, isInput, channel);
}

Status CDevicePropertyListener::Remove(DeviceId device, const PropertyId* properties, int count, bool isInput,
                                       std::uint32_t channel)
{
    Status status = 0;
    // Only the last property's status is returned.
    for (int i = 0; i < count; ++i)
        status = Remove(device, properties[i], isInput, channel);
    return status;
}

void CDevicePropertyListener::RemoveAll()
{
    CMutex::CLock lock(sMutex);
    while (mEntries)
        RemoveLocked(mEntries->mDevice, mEntries->mProperty, mEntries->mIsInput, mEntries->mChannel);
}

bool CDevicePropertyListener::HasEntry(DeviceId device, PropertyId property, bool isInput,
                                       std::uint32_t channel) const
{
    CMutex::CLock lock(sMutex);
    return HasEntryLocked(device, property, isInput, channel);
}

int CDevicePropertyListener::GetEntryCount() const
{
    CMutex::CLock lock(sMutex);
    int count = 0;
    for (const SEntry* entry = mEntries; entry; entry = entry->mNext)
        ++count;
    return count;
}

Status CDevicePropertyListener::ListenerCallback(DeviceId device, std::uint32_t channel, bool isInput,
                                                 PropertyId property, void*)
{
    // Copies the targets under the mutex so that procedures run without it and may install or
    // remove entries.
    std::vector<std::pair<Procedure, void*>> targets;
    {
        CMutex::CLock lock(sMutex);
        for (const CDevicePropertyListener* listener = sListenerList; listener; listener = listener->mNextListener)
            if (listener->HasEntryLocked(device, property, isInput, channel))
                targets.emplace_back(listener->mProcedure, listener->mClient);
        sDispatchThread.store(std::this_thread::get_id());
        ++sDispatching;
    }
    Status answer = 0;
    // The first non-zero answer stops the remaining procedures and goes back to the platform.
    for (const auto& [procedure, client] : targets) {
        answer = procedure(device, channel, isInput, property, client);
        if (answer != 0)
            break;
    }
    --sDispatching;
    return answer;
}

} // namespace CoreAudio
