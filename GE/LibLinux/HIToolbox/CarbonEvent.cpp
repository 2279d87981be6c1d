/*
 * Implements counted event records and the `CCarbonEvent` wrapper that holds one reference to a
 * record. A record starts with one reference; each retain adds one, and the release that takes the
 * count to zero deletes it. Parameters are kept by name as a type plus a copy of their bytes, and
 * setting a name again replaces both. The wrapper gives its reference back on destruction, on
 * reassignment and in `Create`, and its parameter methods forward to the free functions, returning
 * -1 when it holds no record. `SendEventToEventTarget` hands a record to the view object bound to
 * a widget instance.
 */
#include "GE/LibLinux/HIToolbox/CarbonEvent.h"

#include "GE/LibLinux/HIToolbox/CustomView.h"
#include "Platform/Ui/WidgetClass.h"

#include <algorithm>

#include <cstring>
#include <map>
#include <new>
#include <string>

// The record behind an `EventRef`. `count` starts at 1 for the creator's reference, and `params`
// holds one entry per name, ordered by name.
struct SEventRecord {
    struct SParam {
        OSType type = 0;
        // The value's bytes, copied with their length, so zero bytes inside a value are kept.
        std::string bytes;
    };
    int count = 1;
    UInt32 eventClass = 0;
    UInt32 kind = 0;
    std::map<OSType, SParam> params;
};

EventRef CreateEventRecord(UInt32 eventClass, UInt32 kind) {
    // `nothrow` new turns running out of memory into a null `EventRef` instead of an exception.
    auto* event = new (std::nothrow) SEventRecord;
    if (!event) return nullptr;
    event->eventClass = eventClass;
    event->kind = kind;
    return event;
}

void RetainEvent(EventRef event) {
    if (event) ++event->count;
}

void ReleaseEvent(EventRef event) {
    // Null is ignored. The release that takes the count to zero deletes the record and its
    // parameter bytes, so the pointer must not be used after that.
    if (event && --event->count == 0) delete event;
}

UInt32 GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->kind : 0; }

OSStatus SetEventParameter(EventRef event, OSType name, OSType type, std::size_t size, const void* data) {
    // A zero size with null data is accepted and stores an empty value; a nonzero size needs data.
    if (!event || (size && !data)) return paramErr;
    // `operator[]` adds the entry for a new name, so setting an existing name overwrites both its
    // type and its bytes.
    auto& p = event->params[name];
    p.type = type;
    p.bytes.assign(static_cast<const char*>(data), size);
    return noErr;
}

OSStatus GetEventParameter(EventRef event, OSType name, OSType type, std::size_t size, void* buffer) {
    if (!event) return paramErr;
    auto it = event->params.find(name);
    if (it == event->params.end()) return eventParameterNotFoundErr;
    // With `typeWildCard` neither the type nor the size is checked, so the copy below takes the
    // smaller size: a 4-byte request of an 8-byte value copies 4 bytes.
    if (type != typeWildCard && type != it->second.type) return eventParameterMismatchErr;
    if (type != typeWildCard && size != it->second.bytes.size()) return eventParameterMismatchErr;
    // The buffer is checked last, so a missing or mismatched parameter is reported as such even
    // when no buffer is given.
    if (!buffer) return paramErr;
    std::memcpy(buffer, it->second.bytes.data(), std::min(size, it->second.bytes.size()));
    return noErr;
}

// Reports the stored type and byte size without copying the value; either out pointer may be null
// to skip it.
OSStatus GetEventParameterInfo(EventRef event, OSType name, OSType* type, std::size_t* size) {
    if (!event) return paramErr;
    auto it = event->params.find(name);
    if (it == event->params.end()) return eventParameterNotFoundErr;
    if (type) *type = it->second.type;
    if (size) *size = it->second.bytes.size();
    return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !Platform::Ui::WidgetIsValid(target)) return paramErr;
    auto* object = static_cast<CCustomView::CObject*>(Platform::Ui::InstanceObject(target));
    // An instance with no object bound to it is reported as an unhandled event, not as a bad
    // parameter.
    if (!object) return eventNotHandledErr;
    // The handler may destroy the instance; the record stays ours until we return.
    CCarbonEvent hold(event, true);
    // A shared handle to the widget is held for the same span and is let go when `keep` leaves
    // scope after the callback returns.
    Platform::Ui::CWidgetHandle keep = Platform::Ui::CWidgetHandle::Share(target);
    // The object goes in as `userData` with no call reference, as for every event after
    // construction.
    return CCustomView::CObject::ObjectEventCallback(nullptr, event, object);
}

CCarbonEvent::CCarbonEvent(UInt32 eventClass, UInt32 kind) { Create(eventClass, kind); }

// With `retain` false the wrapper adopts a reference the caller already owns, such as the one
// `CreateEventRecord` returns.
CCarbonEvent::CCarbonEvent(EventRef event, bool retain) : mEvent(event) {
    if (retain) RetainEvent(mEvent);
}

CCarbonEvent::CCarbonEvent(const CCarbonEvent& other) : mEvent(other.mEvent) { RetainEvent(mEvent); }

CCarbonEvent& CCarbonEvent::operator=(const CCarbonEvent& other) {
    if (this != &other) Assign(other.mEvent, true);
    return *this;
}

CCarbonEvent::~CCarbonEvent() { ReleaseEvent(mEvent); }

void CCarbonEvent::Assign(EventRef event, bool retain) {
    // The new reference first: `event` may be the one held, its last reference ours.
    if (retain) RetainEvent(event);
    EventRef old = mEvent;
    mEvent = event;
    ReleaseEvent(old);
}

OSStatus CCarbonEvent::Create(UInt32 eventClass, UInt32 kind) {
    // Any record held is released first, so a failed creation leaves the wrapper empty.
    ReleaseEvent(mEvent);
    mEvent = CreateEventRecord(eventClass, kind);
    return mEvent ? noErr : -108;
}

// With `release` false the caller takes over the wrapper's reference. With true that reference is
// dropped, and the returned pointer stays usable only while other references remain.
EventRef CCarbonEvent::Detach(bool release) {
    EventRef event = mEvent;
    mEvent = nullptr;
    if (release) ReleaseEvent(event);
    return event;
}

void CCarbonEvent::Retain() { RetainEvent(mEvent); }
// `mEvent` is kept after this release and the destructor releases it once more, so each `Release`
// must follow a matching `Retain`.
void CCarbonEvent::Release() { ReleaseEvent(mEvent); }

OSStatus CCarbonEvent::Get(OSType name, OSType type, std::size_t size, void* buffer) const {
    if (!mEvent) return -1;
    return GetEventParameter(mEvent, name, type, size, buffer);
}

OSStatus CCarbonEvent::Set(OSType name, OSType type, std::size_t size, const void* data) {
    if (!mEvent) return -1;
    return SetEventParameter(mEvent, name, type, size, data);
}

OSStatus CCarbonEvent::ParamType(OSType name, UInt32& type) const {
    if (!mEvent) return -1;
    return GetEventParameterInfo(mEvent, name, &type, nullptr);
}

OSStatus CCarbonEvent::ParamSize(OSType name, UInt32& size) const {
    if (!mEvent) return -1;
    std::size_t n = 0;
    const OSStatus status = GetEventParameterInfo(mEvent, name, nullptr, &n);
    // The size comes back as `size_t` and is narrowed to `UInt32`; it is written only on success,
    // so `size` is untouched otherwise.
    if (status == noErr) size = static_cast<UInt32>(n);
    return status;
}

// The options are not used.
OSStatus CCarbonEvent::SendTo(EventTargetRef target, OptionBits) const {
    if (!mEvent) return -1;
    return SendEventToEventTarget(mEvent, target);
}
