/*
 * Connects custom view classes to the widget toolkit. `RegisterSubclass` stores, under the class
 * id, a factory and the event class/kind pairs the class takes, and registers construct, destruct
 * and signal hooks. The construct hook runs an HIObject construct record and then an initialize
 * record through `ObjectEventCallback`; these create a `CObject` and bind it to a `CCustomView`,
 * either passed in the init record or made by the factory. `HandleSignal` turns toolkit signals
 * into event records and dispatches each one only if its class and kind are in the registration.
 * The destruct hook deletes the `CObject`, which unbinds the view and deletes it if the factory
 * made it.
 */
#include "GE/LibLinux/HIToolbox/CustomView.h"

#include "Platform/Ui/WidgetClass.h"

#include <map>
#include <memory>

namespace UI = Platform::Ui;

namespace {

// Kept per class id: the factory used when no view is passed in, and the class/kind pairs that
// `Dispatch` lets through.
struct SRegistration {
    CCustomView::CObject::Factory factory = nullptr;
    CEventList events;
};

std::map<std::string, std::unique_ptr<SRegistration>>& Registrations() {
    // A function-local static, so the map exists before the first registration. The `unique_ptr`s
    // keep each `SRegistration` at a fixed address, which the construct hook captures.
    static std::map<std::string, std::unique_ptr<SRegistration>> registrations;
    return registrations;
}

// Looks the instance up by its toolkit class id; yields null for an instance of a class not
// registered here.
const SRegistration* RegistrationOf(const CCustomView::CObject* object) {
    const std::string id = UI::ClassIdOf(object->Instance());
    auto it = Registrations().find(id);
    return it == Registrations().end() ? nullptr : it->second.get();
}

// A toolkit signal as the event record the view's handler takes.
CCarbonEvent RecordOf(const UI::SWidgetSignal& s, HIObjectRef instance) {
    using K = UI::SWidgetSignal;
    CCarbonEvent e;
    const CGPoint local{float(s.x), float(s.y)};
    // A signal whose case creates no record leaves `e` empty, and `Dispatch` then reports it as
    // unhandled.
    switch (s.kind) {
    case K::Draw:
        e.Create(kEventClassControl, kEventControlDraw);
        e.SetValue(kParamContext, typeCGContextRef, s.context);
        break;
    case K::ButtonPress:
    case K::ButtonRelease:
    case K::Motion: break;  // made where they are handled below
    case K::Key: {
        // The cast to `char` keeps only the low byte of the signal's character as the char code.
        CCarbonEvent raw(kEventClassKeyboard, kEventRawKeyDown);
        const char c = static_cast<char>(s.character);
        raw.SetValue(kParamCharCode, typeChar, c);
        raw.SetValue(kParamKeyCode, typeUInt32, UInt32(s.keyval));
        raw.SetValue(kParamModifiers, typeUInt32, UInt32(s.modifiers));
        e.Create(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        EventRef rawRef = raw.Get();
        // Only the pointer value is copied into the parameter; the record's map holds no reference
        // of its own.
        e.SetValue(kParamKeyboardEvent, typeEventRef, rawRef);
        // The record keeps the raw event alive as long as it lives.
        RetainEvent(rawRef);
        e.Set(kParamText, typeUTF8Text, s.text.size(), s.text.data());
        break;
    }
    case K::FocusIn:
    case K::FocusOut: {
        e.Create(kEventClassControl, kEventControlSetFocusPart);
        // Focus in is sent as part -1, focus out as part 0.
        const SInt16 part = s.kind == K::FocusIn ? -1 : 0;
        e.SetValue(kParamPart, typeControlPartCode, part);
        break;
    }
    case K::Resized: e.Create(kEventClassControl, kEventControlBoundsChanged); break;
    case K::Activated: e.Create(kEventClassControl, kEventControlActivate); break;
    case K::Deactivated: e.Create(kEventClassControl, kEventControlDeactivate); break;
    case K::Closed: break;
    case K::ScrollInfo: e.Create(kEventClassScrollable, kEventScrollableGetInfo); break;
    case K::Insert:
        e.Create(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        e.Set(kParamText, typeUTF8Text, s.text.size(), s.text.data());
        // The handler writes the filtered text through this raw pointer; the record only carries
        // it.
        e.SetValue(kParamReplacement, typeVoidPtr, s.replacement);
        break;
    case K::Changed: e.Create(kEventClassControl, kEventControlValueFieldChanged); break;
    case K::ScrollTo:
        e.Create(kEventClassScrollable, kEventScrollableScrollTo);
        e.SetValue(kParamOrigin, typeHIPoint, CGPoint{float(s.x), float(s.y)});
        break;
    }
    (void)local;
    (void)instance;
    return e;
}

OSStatus Dispatch(CCustomView::CObject* object, CCarbonEvent& event) {
    const SRegistration* reg = RegistrationOf(object);
    // An empty record, from a signal with no mapping, or an instance of an unregistered class is
    // not handled.
    if (!reg || event.IsEmpty()) return eventNotHandledErr;
    // Only class/kind pairs the class asked for in `RegisterSubclass` reach the view.
    if (!reg->events.Contain({event.Class(), event.Kind()})) return eventNotHandledErr;
    return CCustomView::CObject::ObjectEventCallback(nullptr, event, object);
}

// A press: hit test, click, and the tracking the toolkit does when the click is not taken.
bool HandlePress(CCustomView::CObject* object, const UI::SWidgetSignal& s) {
    CCarbonEvent hit(kEventClassControl, kEventControlHitTest);
    hit.SetValue(kParamMouseLocation, typeHIPoint, CGPoint{float(s.x), float(s.y)});
    // Part 1 is assumed when the view does not answer the hit test. Only an explicit 0 means the
    // press missed, and it then goes back to the toolkit.
    SInt16 part = 1;
    if (Dispatch(object, hit) == noErr) hit.GetValue(kParamPart, typeControlPartCode, part);
    if (part == 0) return false;
    CCarbonEvent click(kEventClassControl, kEventControlClick);
    // The click carries the root position, while the hit test and the track use the widget's own x
    // and y.
    click.SetValue(kParamMouseLocation, typeHIPoint, CGPoint{float(s.rootX), float(s.rootY)});
    click.SetValue(kParamMouseButton, typeUInt16, UInt16(s.button));
    click.SetValue(kParamModifiers, typeUInt32, UInt32(s.modifiers));
    click.SetValue(kParamClickCount, typeUInt32, UInt32(s.clickCount));
    const OSStatus clicked = Dispatch(object, click);
    // Any answer other than not-handled, errors included, counts as the view taking the click.
    // Tracking is sent only when the click is declined.
    if (clicked != eventNotHandledErr) return true;
    CCarbonEvent track(kEventClassControl, kEventControlTrack);
    track.SetValue(kParamMouseLocation, typeHIPoint, CGPoint{float(s.x), float(s.y)});
    track.SetValue(kParamModifiers, typeUInt32, UInt32(s.modifiers));
    track.SetValue(kParamPart, typeControlPartCode, part);
    Dispatch(object, track);
    return true;
}

bool HandleSignal(void* userObject, const UI::SWidgetSignal& s) {
    auto* object = static_cast<CCustomView::CObject*>(userObject);
    using K = UI::SWidgetSignal;
    if (s.kind == K::ButtonPress) return HandlePress(object, s);
    // Releases are left to the toolkit.
    if (s.kind == K::ButtonRelease) return false;
    if (s.kind == K::Motion) {
        CCarbonEvent cursor(kEventClassControl, kEventControlSetCursor);
        CGPoint port{float(s.x), float(s.y)};
        // With a view bound, the cursor location is converted to port coordinates; otherwise it
        // stays widget-local.
        if (CCustomView* view = object->View()) port = view->LocalToPortPoint(port);
        cursor.SetValue(kParamMouseLocation, typeHIPoint, port);
        cursor.SetValue(kParamModifiers, typeUInt32, UInt32(s.modifiers));
        // The motion counts as handled only when the view returns `noErr`.
        return Dispatch(object, cursor) == noErr;
    }
    CCarbonEvent e = RecordOf(s, object->Instance());
    EventRef raw = nullptr;
    if (s.kind == K::Key) e.GetValue(kParamKeyboardEvent, typeEventRef, raw);
    const OSStatus status = Dispatch(object, e);
    // Here the raw key event's count is 1: created at 1, retained to 2, then released back to 1 by
    // its wrapper. This release after dispatch therefore frees it.
    if (raw) ReleaseEvent(raw);
    // The view answers a scroll-info request by setting parameters on the same record. Each
    // parameter found is copied into the toolkit's scroll info; a missing one leaves those fields
    // as they were.
    if (s.kind == K::ScrollInfo && status == noErr && s.scroll) {
        CGSize image, line;
        CGPoint origin;
        if (e.GetValue(kParamImageSize, typeHISize, image) == noErr) {
            s.scroll->imageWidth = image.width;
            s.scroll->imageHeight = image.height;
        }
        if (e.GetValue(kParamLineSize, typeHISize, line) == noErr) {
            s.scroll->lineWidth = line.width;
            s.scroll->lineHeight = line.height;
        }
        if (e.GetValue(kParamOrigin, typeHIPoint, origin) == noErr) {
            s.scroll->originX = origin.x;
            s.scroll->originY = origin.y;
        }
    }
    return status == noErr;
}

}  // namespace

CCustomView::CObject::CObject(HIObjectRef instance, Factory factory) : mInstance(instance), mFactory(factory) {}

// Clearing `mView` here, and the view's `mObject` below, means the view's destructor finds no
// binding left to undo.
CCustomView::CObject::~CObject() {
    CCustomView* view = mView;
    mView = nullptr;
    if (!view) return;
    // The toolkit is already tearing the instance down: no reference of ours is left in it.
    view->Detach(false);
    view->mObject = nullptr;
    // Only a view made by the factory is deleted; a view passed in by its creator stays with that
    // creator.
    if (mOwnsView) delete view;
}

bool CCustomView::CObject::InitObject(EventRef initEvent) {
    CCustomView* view = nullptr;
    // The status is not checked: an absent 'View' parameter leaves `view` null, and the factory is
    // used instead.
    GetEventParameter(initEvent, kParamView, typeVoidPtr, sizeof view, &view);
    if (!view && mFactory) {
        view = mFactory();
        mOwnsView = view != nullptr;
    }
    mView = view;
    if (!view) return false;
    view->mObject = this;
    // The pointer's bytes are stored as an instance property under the view signature and 'View',
    // where `FetchObject` reads them back.
    if (!UI::SetProperty(mInstance, CView::GetSignature(), kParamView, &view, sizeof view)) return false;
    // When this fails, `mView` is still set. The construct hook then deletes the object, whose
    // destructor unbinds the view.
    return view->InitObject(mInstance, initEvent);
}

OSStatus CCustomView::CObject::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    return mView ? mView->HandleEvent(callRef, event) : eventNotHandledErr;
}

OSStatus CCustomView::CObject::ObjectEventCallback(EventHandlerCallRef callRef, EventRef eventRef, void* userData) {
    OSStatus result = eventNotHandledErr;
    try {
        // The record is held with a reference of its own for the whole call.
        CCarbonEvent event(eventRef, true);
        if (event.Class() == kEventClassHIObject) {
            result = noErr;
            HIObjectRef instance = nullptr;
            const OSStatus read = event.GetValue(kParamInstance, typeHIObjectRef, instance);
            switch (event.Kind()) {
            case kEventHIObjectConstruct: {
                // Without the instance, construction fails with the status of the read.
                if (read != noErr) return read;
                auto* reg = static_cast<SRegistration*>(userData);
                auto* object = new CObject(instance, reg ? reg->factory : nullptr);
                // The new object is handed back by overwriting the instance parameter with a
                // `void` pointer; the construct hook reads it from there.
                result = event.SetValue(kParamInstance, typeVoidPtr, object);
                if (result != noErr) delete object;
                break;
            }
            case kEventHIObjectInitialize: {
                auto* object = static_cast<CObject*>(userData);
                // Initialization reads the caller's record itself, so the view parameter it looks
                // for is found there.
                result = object && object->InitObject(eventRef) ? noErr : -1;
                break;
            }
            case kEventHIObjectDestruct: {
                auto* object = static_cast<CObject*>(userData);
                // A destruct naming an instance other than the object's own is acknowledged but
                // leaves the object alive.
                if (read == noErr && object && object->mInstance != instance) return noErr;
                delete object;
                return noErr;
            }
            default: return noErr;
            }
            // Construct and initialize results are returned as they are.
            if (result != eventNotHandledErr) return result;
        }
        // Every other event, and an HIObject event left unhandled, goes to the bound view.
        if (auto* object = static_cast<CObject*>(userData); object && object->mView)
            result = object->mView->HandleEvent(callRef, eventRef);
    } catch (...) {
    }
    // An exception from the handlers is swallowed, and the result set before it is returned:
    // `eventNotHandledErr` if nothing was set.
    return result;
}

CCustomView::~CCustomView() {
    // The view unbinds only if the object still points at it. `mOwnsView` is cleared so the object
    // never deletes a view that is already being destroyed.
    if (mObject && mObject->mView == this) {
        mObject->mView = nullptr;
        mObject->mOwnsView = false;
    }
    mObject = nullptr;
}

CFString CCustomView::BaseClassId() const { return "com.velt.View"; }

bool CCustomView::RegisterSubclass(CObject::Factory factory, CEventList& events) {
    const EventTypeSpec hiobject[] = {{kEventClassHIObject, kEventHIObjectConstruct},
                                      {kEventClassHIObject, kEventHIObjectInitialize},
                                      {kEventClassHIObject, kEventHIObjectDestruct}};
    // The three HIObject kinds are also added to the caller's list, so that list comes back with
    // them.
    events.Add(hiobject, 3);
    const CFString id = ClassId();
    if (id.empty()) return false;
    // A class id already in the map is not registered again. The result then only tells whether
    // the toolkit still has the class, and the new factory and events are not stored.
    if (Registrations().count(id)) return UI::IsWidgetClassRegistered(id);
    auto reg = std::make_unique<SRegistration>();
    reg->factory = factory;
    reg->events = events;
    SRegistration* registration = reg.get();
    Registrations()[id] = std::move(reg);
    UI::SWidgetClassHooks hooks;
    // The captured registration stays valid as long as its map entry, and this file never removes
    // entries.
    hooks.construct = [registration](UI::WidgetRef instance, void* initData) -> void* {
        CCarbonEvent construct(kEventClassHIObject, kEventHIObjectConstruct);
        construct.SetValue(kParamInstance, typeHIObjectRef, instance);
        if (CObject::ObjectEventCallback(nullptr, construct, registration) != noErr) return nullptr;
        CObject* object = nullptr;
        construct.GetValue(kParamInstance, typeVoidPtr, object);
        if (!object) return nullptr;
        // `initData` is the creator's record when one is given (see `Init`), held here with a new
        // reference; otherwise a fresh initialize record is made.
        CCarbonEvent init(static_cast<EventRef>(initData), true);
        if (init.IsEmpty()) init.Create(kEventClassHIObject, kEventHIObjectInitialize);
        // If initialization fails, the object is deleted and null tells the toolkit that
        // construction failed.
        if (CObject::ObjectEventCallback(nullptr, init, object) != noErr) {
            delete object;
            return nullptr;
        }
        return object;
    };
    // The destruct record names the instance, and its handling deletes the object.
    hooks.destruct = [](UI::WidgetRef instance, void* object) {
        CCarbonEvent destruct(kEventClassHIObject, kEventHIObjectDestruct);
        destruct.SetValue(kParamInstance, typeHIObjectRef, instance);
        CObject::ObjectEventCallback(nullptr, destruct, object);
    };
    hooks.signal = HandleSignal;
    return UI::RegisterWidgetClass(id, std::move(hooks));
}

bool CCustomView::Init(EventRef initEvent) {
    CCarbonEvent event;
    // The caller's record gets the view pointer added, so that event is changed by this call.
    if (initEvent) event.Assign(initEvent, true);
    else if (event.Create(kEventClassHIObject, kEventHIObjectInitialize) != noErr) return false;
    CCustomView* self = this;
    // `CObject::InitObject` reads this parameter to bind this view instead of calling the factory.
    if (event.SetValue(kParamView, typeVoidPtr, self) != noErr) return false;
    // The instance's creation reference becomes the one this wrapper holds (bound without
    // retaining while it is initialised).
    return UI::CreateInstance(ClassId(), event.Get()) != nullptr;
}

bool CCustomView::Init(HIViewRef parent, const CGRect& frame, bool visible, bool enabled, EventRef initEvent) {
    // Each step runs only if the steps before it succeeded, in this order: create, add to the
    // parent, frame, enable, visibility.
    return Init(initEvent) && AddToSuperView(parent) && SetFrameRect(frame) && SetEnable(enabled) &&
           SetVisible(visible);
}

bool CCustomView::InitObject(HIObjectRef instance, EventRef initEvent) {
    // The `CView` part is bound to the new instance before the subclass hook runs, so
    // `InitObjectSelf` can already use the view.
    CView::Init(instance, false);
    return InitObjectSelf(initEvent);
}

bool CCustomView::InitObjectSelf(EventRef) { return true; }

OSStatus CCustomView::HandleEvent(EventHandlerCallRef, EventRef) { return eventNotHandledErr; }

CCustomView* CCustomView::FetchObject(HIViewRef view) {
    std::string data;
    // Only a property of exactly pointer size is accepted, matching what `InitObject` writes.
    if (!UI::GetProperty(view, CView::GetSignature(), kParamView, data) || data.size() != sizeof(CCustomView*))
        return nullptr;
    CCustomView* result = nullptr;
    std::memcpy(&result, data.data(), sizeof result);
    return result;
}
