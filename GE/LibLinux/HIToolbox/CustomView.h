#pragma once
// The base of the library's own view classes: one toolkit class per class id, each instance
// tied to one object of ours (`CObject`) that routes the instance's event records to the
// bound `CCustomView`. The view and the object let go of each other, whichever goes first.

#include "GE/LibLinux/HIToolbox/CarbonEvent.h"
#include "GE/LibLinux/HIToolbox/EventList.h"
#include "GE/LibLinux/HIToolbox/View.h"

constexpr UInt32 kEventClassHIObject = FourCC("hiob");
constexpr UInt32 kEventClassControl = FourCC("cntl");
constexpr UInt32 kEventClassTextInput = FourCC("text");
constexpr UInt32 kEventClassKeyboard = FourCC("keyb");
constexpr UInt32 kEventClassWindow = FourCC("wind");
constexpr UInt32 kEventClassMouse = FourCC("mous");
constexpr UInt32 kEventClassScrollable = FourCC("scrl");
constexpr UInt32 kEventScrollableGetInfo = 1;
constexpr UInt32 kEventScrollableInfoChanged = 2;
constexpr UInt32 kEventScrollableScrollTo = 10;
constexpr UInt32 kEventHIObjectConstruct = 1;
constexpr UInt32 kEventHIObjectInitialize = 2;
constexpr UInt32 kEventHIObjectDestruct = 3;
constexpr UInt32 kEventControlHitTest = 3;
constexpr UInt32 kEventControlDraw = 4;
constexpr UInt32 kEventControlSetFocusPart = 7;
constexpr UInt32 kEventControlGetFocusPart = 8;
constexpr UInt32 kEventControlActivate = 9;
constexpr UInt32 kEventControlDeactivate = 10;
constexpr UInt32 kEventControlSetCursor = 11;
constexpr UInt32 kEventControlClick = 13;
constexpr UInt32 kEventControlTrack = 51;
constexpr UInt32 kEventControlBoundsChanged = 154;
constexpr UInt32 kEventControlValueFieldChanged = 151;
constexpr UInt32 kEventControlHiliteChanged = 160;
constexpr UInt32 kEventTextInputUnicodeForKeyEvent = 2;
constexpr UInt32 kEventRawKeyDown = 1;

// Parameter names.
constexpr OSType kParamInstance = FourCC("hioi");
constexpr OSType kParamView = FourCC("View");
constexpr OSType kParamMouseLocation = FourCC("mloc");
constexpr OSType kParamMouseButton = FourCC("mbtn");
constexpr OSType kParamModifiers = FourCC("kmod");
constexpr OSType kParamClickCount = FourCC("ccnt");
constexpr OSType kParamPart = FourCC("cprt");
constexpr OSType kParamContext = FourCC("cntx");
constexpr OSType kParamKeyboardEvent = FourCC("tske");
constexpr OSType kParamText = FourCC("tstx");
constexpr OSType kParamCharCode = FourCC("kchr");
constexpr OSType kParamKeyCode = FourCC("kcod");
// Where an entry's filter puts the text (UTF-8) that goes in: a std::string*.
constexpr OSType kParamReplacement = FourCC("rplc");
constexpr OSType kParamImageSize = FourCC("imsz");
constexpr OSType kParamViewSize = FourCC("vwsz");
constexpr OSType kParamLineSize = FourCC("lnsz");
constexpr OSType kParamOrigin = FourCC("orgn");

class CCustomView : public CView {
public:
    class CObject {
    public:
        using Factory = CCustomView* (*)();
        CObject(HIObjectRef instance, Factory factory);
        virtual ~CObject();
        CObject(const CObject&) = delete;
        CObject& operator=(const CObject&) = delete;

        bool InitObject(EventRef initEvent);
        OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event);
        // The handler of every instance of a registered class. `userData` is the class's
        // registration for the construct event and the instance's object afterwards.
        static OSStatus ObjectEventCallback(EventHandlerCallRef callRef, EventRef event, void* userData);

        HIObjectRef Instance() const { return mInstance; }
        CCustomView* View() const { return mView; }

    private:
        friend class CCustomView;
        HIObjectRef mInstance = nullptr;
        Factory mFactory = nullptr;
        CCustomView* mView = nullptr;
        bool mOwnsView = false;
    };

    CCustomView() = default;
    ~CCustomView() override;

    virtual CFString ClassId() const = 0;
    virtual CFString BaseClassId() const;
    virtual bool RegisterSubclass(CObject::Factory factory, CEventList& events);

    bool Init(EventRef initEvent);
    bool Init(HIViewRef parent, const CGRect& frame, bool visible, bool enabled, EventRef initEvent);
    virtual bool InitObject(HIObjectRef instance, EventRef initEvent);
    virtual bool InitObjectSelf(EventRef initEvent);
    virtual OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event);

    // The view object stored in the instance's "View" property, or null.
    static CCustomView* FetchObject(HIViewRef view);

    CObject* Object() const { return mObject; }

private:
    friend class CObject;
    CObject* mObject = nullptr;
};

// The prefix of the library's class ids.
inline const char* kMakerPrefix = "com.velt";
