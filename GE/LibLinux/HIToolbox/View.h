/*
 * Declares CView, a wrapper around a single toolkit view, together with the plain records and
 * constants its callers pass in: colours and font styles for text, per-side layout bindings,
 * content-view identifiers and feature bits. Every toolkit alias here (view, object, window,
 * control) is the same widget handle type, so a window can be passed wherever a view parameter is
 * declared. A CView holds its one handle in mView and cannot be copied. Most operations are
 * virtual so a subclass can replace them, and InitSelf lets a subclass finish its own setup once a
 * view is bound.
 */
#pragma once
// The base of every view wrapper: one counted reference to a toolkit view and the operations
// the widget layer forwards to it. Nothing here throws: on an unbound or invalid view each
// operation does nothing and reports failure (false, 0, null, a zero rectangle or point).

#include "GE/LibLinux/HIToolbox/CarbonEvent.h"
#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"
#include "Platform/Ui/WidgetHandle.h"

#include <string>

using HIViewRef = Platform::Ui::WidgetRef;
using HIObjectRef = Platform::Ui::WidgetRef;
using WindowRef = Platform::Ui::WidgetRef;
using ControlRef = Platform::Ui::WidgetRef;
// Texts handed to the toolkit, UTF-8.
using CFString = std::string;

// Colour with 16-bit channels, all zero by default; the defaulted equality treats two colours as
// equal only when red, green and blue all match.
struct RGBColor {
    UInt16 red = 0;
    UInt16 green = 0;
    UInt16 blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

// Text style record for a control; every field, including each channel of both colours, starts at
// zero.
struct ControlFontStyleRec {
    SInt16 flags = 0;
    SInt16 font = 0;
    SInt16 size = 0;
    SInt16 style = 0;
    SInt16 mode = 0;
    SInt16 just = 0;
    RGBColor foreColor;
    RGBColor backColor;
};

// Binding of one side of a view: the view it refers to, a kind and an offset. The defaults (null
// view, kind 0, offset 0) amount to kHILayoutBindNone, so the side is unbound.
struct HISideBinding {
    HIViewRef toView = nullptr;
    UInt32 kind = 0;
    float offset = 0;
};
// Bindings for all four sides plus a version; a default-constructed record leaves every side at
// kHILayoutBindNone.
struct HILayoutInfo {
    UInt32 version = 0;
    HISideBinding top, left, bottom, right;
};
constexpr UInt32 kHILayoutBindNone = 0;
constexpr UInt32 kHILayoutBindMin = 1;  // the superview's top or left
constexpr UInt32 kHILayoutBindMax = 2;  // the superview's bottom or right

constexpr SInt32 kHIViewWindowContentID = 0;
constexpr OSType kHIViewWindowContentSignature = FourCC("cont");
// Feature flags are separate bits (0x100 and 0x2), so they combine with | into the set or clear
// mask of SetFeatures.
constexpr UInt32 kHIViewFeatureGetsFocusOnClick = 0x100;
constexpr UInt32 kHIViewFeatureAllowsSubviews = 0x2;

// Holds at most one view handle; with copying deleted, a copy can never end up holding the same
// reference as its source.
class CView {
public:
    CView() = default;
    // Deleted copy construction and assignment keep the held reference with exactly one wrapper.
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;
    virtual ~CView();

    // Binds an existing handle; InitSelf then runs on the bound view.
    bool Init(HIViewRef view, bool retain);
    // Binds a view searched for in the window by ID, with optional kind and class criteria, as the
    // static FindView takes them.
    bool Init(WindowRef window, const ControlID& id, const HIViewKind* kind, const CFString* classId);
    HIViewRef Detach(bool release);
    bool GetKind(HIViewKind& kind) const;
    HIViewRef GetViewRef() const { return mView; }

    static HIViewRef GetRootView(WindowRef window);
    static HIViewRef GetContentView(WindowRef window);
    // A window is its own root view, so one search serves a window and a view.
    static HIViewRef FindView(HIViewRef start, const ControlID& id, const HIViewKind* kind, const CFString* classId);
    static OSType GetSignature();

    virtual bool IsValid() const;

    virtual bool GetId(ControlID& id) const;
    virtual bool SetId(const ControlID& id);
    virtual EventTargetRef GetEventTarget() const;
    virtual WindowRef GetWindow() const;
    virtual HIViewRef GetSuperView() const;
    virtual HIViewRef GetRootView() const;
    virtual HIViewRef GetContentView() const;

    virtual bool IsActive() const;
    virtual bool IsLatentlyActive() const;
    virtual bool SetActive(bool active);
    virtual bool IsVisible() const;
    virtual bool IsLatentlyVisible() const;
    virtual bool SetVisible(bool visible);
    virtual bool IsEnabled() const;
    virtual bool IsLatentlyEnabled() const;
    virtual bool SetEnable(bool enabled);

    virtual long GetValue() const;
    virtual bool SetValue(long value);
    virtual long GetMinValue() const;
    virtual bool SetMinValue(long value);
    virtual long GetMaxValue() const;
    virtual bool SetMaxValue(long value);
    virtual CFString GetText() const;
    virtual bool SetText(const CFString& text);

    virtual bool AddSubView(HIViewRef child);
    virtual bool AddToSuperView(HIViewRef parent);
    virtual bool RemoveFromSuperView();
    virtual long GetSubViewsCount() const;
    virtual HIViewRef GetFirstSubView() const;
    virtual HIViewRef GetLastSubView() const;
    virtual HIViewRef GetIndexedSubView(long index) const;

    virtual bool MoveTo(float x, float y);
    virtual bool MoveBy(float dx, float dy);
    virtual bool ResizeTo(float width, float height);
    virtual bool ResizeBy(float dw, float dh);
    // Whole-number variants of MoveTo and ResizeTo, in short coordinates, for callers working with
    // integer Rect geometry.
    virtual bool MoveTo16(short h, short v);
    virtual bool ResizeTo16(short width, short height);

    virtual CGPoint GlobalToLocalPoint(const CGPoint& p) const;
    virtual CGPoint LocalToGlobalPoint(const CGPoint& p) const;
    virtual CGPoint GlobalToPortPoint(const CGPoint& p) const;
    virtual CGPoint PortToGlobalPoint(const CGPoint& p) const;
    virtual CGPoint PortToLocalPoint(const CGPoint& p) const;
    virtual CGPoint LocalToPortPoint(const CGPoint& p) const;

    virtual bool GetLocalFrameRect(CGRect& rect) const;
    virtual bool GetPortFrameRect(CGRect& rect) const;
    virtual bool GetFrameRect(CGRect& rect) const;
    virtual bool SetFrameRect(const CGRect& rect);
    // Integer Rect overloads next to the CGRect ones; WidgetFrames.h turns either form into a
    // platform frame.
    virtual bool GetFrameRect(Rect& rect) const;
    virtual bool SetFrameRect(const Rect& rect);

    virtual bool GetLayoutInfo(HILayoutInfo& info) const;
    virtual bool SetLayoutInfo(const HILayoutInfo& info);
    virtual bool IsLayoutActive() const;
    virtual bool ApplyLayout();
    // Suspend and resume are separate calls, so a caller that suspends must resume on every path
    // before expecting automatic layout again.
    virtual bool SuspendLayout();
    virtual bool ResumeLayout();
    virtual bool SetBindings(bool left, bool top, bool right, bool bottom);

    virtual bool SetFontStyle(const ControlFontStyleRec& style);
    virtual bool HasFocus() const;
    virtual bool SetFocus(short part);

    // Features form a 64-bit mask; SetFeatures takes the bits to turn on and the bits to turn off.
    virtual bool GetFeatures(std::uint64_t& features) const;
    virtual bool SetFeatures(std::uint64_t set, std::uint64_t clear);
    // Property access by four-character tag; the size query exists so the caller can give
    // GetProperty a large enough buffer, and 0 reports that there is none.
    virtual UInt32 GetPropertySize(OSType tag) const;
    virtual bool GetProperty(OSType tag, UInt32 size, void* buffer) const;
    virtual bool SetProperty(OSType tag, UInt32 size, const void* data);
    // Control data uses long sizes and a part number, unlike the UInt32-sized property calls, and
    // reports the stored size through actualSize.
    virtual bool GetData(OSType tag, long size, void* buffer, long* actualSize, short part) const;
    virtual bool SetData(OSType tag, long size, const void* data, short part);

    // A named action sent to the view; false when it does not handle it.
    virtual bool Invoke(UInt32 action, CView* sender, void* data);

    virtual bool Refresh(const CGRect* rect);
    virtual bool Render();

protected:
    // Called after a view has been bound; false makes the binding report failure.
    virtual bool InitSelf();

private:
    void ReleaseHeld();

    // The one toolkit view this wrapper holds; while it is null, every operation reports failure
    // as the file header describes.
    HIViewRef mView = nullptr;
    bool mLayoutSuspended = false;
    // Static, so a single signature is shared by every CView and returned by GetSignature.
    static OSType sSignature;
};
