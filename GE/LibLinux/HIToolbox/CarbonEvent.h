#pragma once
// Event records of the widget layer: a counted record of a class, a kind and named, typed
// parameters, and the owning wrapper `CCarbonEvent`. A parameter is read back only with the
// type and size it was stored with; object addresses travel as whole pointers.

#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"
#include "Platform/Ui/WidgetHandle.h"

#include <cstddef>

struct SEventRecord;
using EventRef = SEventRecord*;
using EventTargetRef = Platform::Ui::WidgetRef;
using EventHandlerCallRef = void*;
using OptionBits = UInt32;

// Parameter types.
constexpr OSType typeWildCard = FourCC("****");
constexpr OSType typeVoidPtr = FourCC("void");
constexpr OSType typeHIObjectRef = FourCC("hiob");
constexpr OSType typeHIPoint = FourCC("hipt");
constexpr OSType typeHISize = FourCC("hisz");
constexpr OSType typeHIRect = FourCC("hirc");
constexpr OSType typeQDPoint = FourCC("QDpt");
constexpr OSType typeUInt32 = FourCC("magn");
constexpr OSType typeSInt16 = FourCC("shor");
constexpr OSType typeUInt16 = FourCC("ushr");
constexpr OSType typeChar = FourCC("TEXT");
constexpr OSType typeUTF8Text = FourCC("utf8");
constexpr OSType typeEventRef = FourCC("evrf");
constexpr OSType typeControlPartCode = FourCC("cprt");
constexpr OSType typeCGContextRef = FourCC("cntx");

// Makes a record with one reference, its time now. Null only when memory runs out.
EventRef CreateEventRecord(UInt32 eventClass, UInt32 kind);
void RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
OSStatus SetEventParameter(EventRef event, OSType name, OSType type, std::size_t size, const void* data);
// With typeWildCard any type is accepted; otherwise a type or size other than stored fails.
OSStatus GetEventParameter(EventRef event, OSType name, OSType type, std::size_t size, void* buffer);
OSStatus GetEventParameterInfo(EventRef event, OSType name, OSType* type, std::size_t* size);

// Where events sent to a view's target go: the view object of a registered class.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

class CCarbonEvent {
public:
    CCarbonEvent() = default;
    CCarbonEvent(UInt32 eventClass, UInt32 kind);
    CCarbonEvent(EventRef event, bool retain);
    CCarbonEvent(const CCarbonEvent& other);
    CCarbonEvent& operator=(const CCarbonEvent& other);
    virtual ~CCarbonEvent();

    EventRef Get() const { return mEvent; }
    operator EventRef() const { return mEvent; }
    bool IsEmpty() const { return mEvent == nullptr; }

    void Assign(EventRef event, bool retain);
    OSStatus Create(UInt32 eventClass, UInt32 kind);
    EventRef Detach(bool release);
    void Retain();
    void Release();

    OSStatus Get(OSType name, OSType type, std::size_t size, void* buffer) const;
    OSStatus Set(OSType name, OSType type, std::size_t size, const void* data);
    OSStatus ParamType(OSType name, UInt32& type) const;
    OSStatus ParamSize(OSType name, UInt32& size) const;
    template <class T> OSStatus GetValue(OSType name, OSType type, T& value) const { return Get(name, type, sizeof(T), &value); }
    template <class T> OSStatus SetValue(OSType name, OSType type, const T& value) { return Set(name, type, sizeof(T), &value); }

    UInt32 Class() const { return mEvent ? GetEventClass(mEvent) : 0; }
    UInt32 Kind() const { return mEvent ? GetEventKind(mEvent) : 0; }

    OSStatus SendTo(EventTargetRef target, OptionBits options) const;

private:
    EventRef mEvent = nullptr;
};
