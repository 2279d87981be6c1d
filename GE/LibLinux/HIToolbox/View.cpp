/*
 * Wraps one toolkit widget handle held in mView and passes state, geometry, tree, focus, layout
 * and stored-data calls to Platform::Ui. Init binds a handle, releases the one held before and
 * then runs the InitSelf hook. Nearly every accessor first checks IsValid and gives false, zero or
 * null when no live widget is bound. Properties are stored under the application signature. Data
 * goes under kDataCreator, keyed by the tag combined with a part number.
 */
#include "GE/LibLinux/HIToolbox/View.h"

#include "Platform/Ui/WidgetClass.h"

#include <algorithm>
#include <cstring>

namespace UI = Platform::Ui;

// Filled on first use by GetSignature.
OSType CView::sSignature = 0;

namespace {

constexpr OSType kAppleSignature = FourCC("appl");
// The application's creator code, the creator of every property the layer stores.
constexpr OSType kApplicationSignature = FourCC("QXTR");
constexpr OSType kDataCreator = 0;

// Unknown widget kinds give a default pair, which GetKind and FindView treat as having no kind.
HIViewKind KindOfWidget(HIViewRef view) {
    switch (UI::KindOf(view)) {
    case UI::EWidgetKind::Label: return {kAppleSignature, FourCC("stxt")};
    case UI::EWidgetKind::Entry: return {kAppleSignature, FourCC("etxt")};
    case UI::EWidgetKind::PopupButton: return {kAppleSignature, FourCC("popb")};
    case UI::EWidgetKind::Image: return {kAppleSignature, FourCC("imag")};
    case UI::EWidgetKind::List: return {kAppleSignature, FourCC("datb")};
    case UI::EWidgetKind::Scroller: return {kAppleSignature, FourCC("scrl")};
    case UI::EWidgetKind::View: return {kAppleSignature, FourCC("hivw")};
    default: return {};
    }
}

}  // namespace

// The held reference is given up when the wrapper goes away.
CView::~CView() { ReleaseHeld(); }

void CView::ReleaseHeld() {
    HIViewRef old = mView;
    // The member is cleared before release, so it never points at a released widget; a handle that
    // is no longer valid is only forgotten.
    mView = nullptr;
    if (UI::WidgetIsValid(old)) UI::WidgetRelease(old);
}

bool CView::Init(HIViewRef view, bool retain) {
    // The new reference first: re-binding to the view held must not let it go.
    if (view && retain) UI::WidgetRetain(view);
    HIViewRef old = mView;
    mView = view;
    if (old && UI::WidgetIsValid(old)) UI::WidgetRelease(old);
    // Binding null leaves the object unbound and returns false without calling InitSelf.
    if (!view) return false;
    // Subclasses set themselves up here; their result becomes the result of Init.
    return InitSelf();
}

bool CView::Init(WindowRef window, const ControlID& id, const HIViewKind* kind, const CFString* classId) {
    HIViewRef found = FindView(window, id, kind, classId);
    if (!found) {
        // A failed lookup also drops the previous binding, so the object ends up unbound rather
        // than stale.
        ReleaseHeld();
        return false;
    }
    return Init(found, true);
}

// With release false, the caller takes over the reference the wrapper held.
HIViewRef CView::Detach(bool release) {
    HIViewRef view = mView;
    mView = nullptr;
    if (release && UI::WidgetIsValid(view)) UI::WidgetRelease(view);
    return view;
}

bool CView::GetKind(HIViewKind& kind) const {
    if (!IsValid()) return false;
    kind = KindOfWidget(mView);
    return kind.signature != 0;
}

// The window handle itself serves as the root view, but only while it is valid.
HIViewRef CView::GetRootView(WindowRef window) { return UI::WidgetIsValid(window) ? window : nullptr; }

HIViewRef CView::GetContentView(WindowRef window) {
    HIViewRef root = GetRootView(window);
    return root ? UI::FindById(root, kHIViewWindowContentSignature, kHIViewWindowContentID) : nullptr;
}

// The first view matching the id is tested against the optional kind and class; a mismatch returns
// null instead of searching further.
HIViewRef CView::FindView(HIViewRef start, const ControlID& id, const HIViewKind* kind, const CFString* classId) {
    if (!UI::WidgetIsValid(start)) return nullptr;
    HIViewRef found = UI::FindById(start, id.signature, id.id);
    if (!found) return nullptr;
    if (kind) {
        const HIViewKind k = KindOfWidget(found);
        if (k.signature == 0 || k.signature != kind->signature || k.kind != kind->kind) return nullptr;
    }
    if (classId && UI::ClassIdOf(found) != *classId) return nullptr;
    return found;
}


OSType CView::GetSignature() {
    // Set lazily, so the signature stays the same across all views.
    if (sSignature == 0) sSignature = kApplicationSignature;
    return sSignature;
}

bool CView::IsValid() const { return mView && UI::WidgetIsValid(mView); }

bool CView::InitSelf() { return true; }

bool CView::GetId(ControlID& id) const { return IsValid() && UI::GetId(mView, id.signature, id.id); }
bool CView::SetId(const ControlID& id) {
    if (!IsValid()) return false;
    UI::SetId(mView, id.signature, id.id);
    return true;
}
EventTargetRef CView::GetEventTarget() const { return IsValid() ? mView : nullptr; }
WindowRef CView::GetWindow() const { return IsValid() ? UI::WindowOf(mView) : nullptr; }
HIViewRef CView::GetSuperView() const { return IsValid() ? UI::ParentOf(mView) : nullptr; }
HIViewRef CView::GetRootView() const { return IsValid() ? GetRootView(GetWindow()) : nullptr; }
HIViewRef CView::GetContentView() const { return IsValid() ? GetContentView(GetWindow()) : nullptr; }

bool CView::IsActive() const { return IsValid() && UI::IsActive(mView); }
bool CView::IsLatentlyActive() const { return IsValid() && UI::IsLatentlyActive(mView); }
bool CView::SetActive(bool active) {
    if (!IsValid()) return false;
    UI::SetActive(mView, active);
    return true;
}
bool CView::IsVisible() const { return IsValid() && UI::IsVisible(mView); }
bool CView::IsLatentlyVisible() const { return IsValid() && UI::IsLatentlyVisible(mView); }
bool CView::SetVisible(bool visible) {
    if (!IsValid()) return false;
    UI::SetVisible(mView, visible);
    return true;
}
bool CView::IsEnabled() const { return IsValid() && UI::IsEnabled(mView); }
bool CView::IsLatentlyEnabled() const { return IsValid() && UI::IsLatentlyEnabled(mView); }
bool CView::SetEnable(bool enabled) {
    if (!IsValid()) return false;
    UI::SetEnabled(mView, enabled);
    return true;
}

// An unbound view reads 0, which cannot be told apart from a real value of 0.
long CView::GetValue() const { return IsValid() ? UI::GetValue(mView) : 0; }
bool CView::SetValue(long value) {
    if (!IsValid()) return false;
    // Values are narrowed to 32 bits for the toolkit.
    UI::SetValue(mView, static_cast<std::int32_t>(value));
    return true;
}
long CView::GetMinValue() const { return IsValid() ? UI::GetMinimum(mView) : 0; }
bool CView::SetMinValue(long value) {
    if (!IsValid()) return false;
    UI::SetMinimum(mView, static_cast<std::int32_t>(value));
    return true;
}
long CView::GetMaxValue() const { return IsValid() ? UI::GetMaximum(mView) : 0; }
bool CView::SetMaxValue(long value) {
    if (!IsValid()) return false;
    UI::SetMaximum(mView, static_cast<std::int32_t>(value));
    return true;
}
CFString CView::GetText() const { return IsValid() ? UI::GetText(mView) : CFString(); }
bool CView::SetText(const CFString& text) {
    if (!IsValid()) return false;
    UI::SetText(mView, text);
    return true;
}

bool CView::AddSubView(HIViewRef child) { return child && IsValid() && UI::AddChild(mView, child); }
bool CView::AddToSuperView(HIViewRef parent) { return parent && IsValid() && UI::AddChild(parent, mView); }
bool CView::RemoveFromSuperView() { return IsValid() && UI::RemoveFromParent(mView); }
// The children are fetched again on each call; the count covers direct children only.
long CView::GetSubViewsCount() const { return IsValid() ? static_cast<long>(UI::ChildrenOf(mView).size()) : 0; }
HIViewRef CView::GetFirstSubView() const {
    if (!IsValid()) return nullptr;
    auto children = UI::ChildrenOf(mView);
    return children.empty() ? nullptr : children.front();
}
HIViewRef CView::GetLastSubView() const {
    if (!IsValid()) return nullptr;
    auto children = UI::ChildrenOf(mView);
    return children.empty() ? nullptr : children.back();
}
HIViewRef CView::GetIndexedSubView(long index) const {
    if (!IsValid()) return nullptr;
    auto children = UI::ChildrenOf(mView);
    // Counted from 1, as the toolkit of the layer counted.
    if (index < 1 || index > static_cast<long>(children.size())) return nullptr;
    // Index 1 gives the first child and the count gives the last.
    return children[static_cast<std::size_t>(index - 1)];
}

// Each move and resize reads the frame, changes one part and writes it back, so an unbound view
// fails at the read.
bool CView::MoveTo(float x, float y) {
    CGRect r;
    if (!GetFrameRect(r)) return false;
    r.origin = {x, y};
    return SetFrameRect(r);
}
bool CView::MoveBy(float dx, float dy) {
    CGRect r;
    if (!GetFrameRect(r)) return false;
    r.origin.x += dx;
    r.origin.y += dy;
    return SetFrameRect(r);
}
bool CView::ResizeTo(float width, float height) {
    CGRect r;
    if (!GetFrameRect(r)) return false;
    r.size = {width, height};
    return SetFrameRect(r);
}
bool CView::ResizeBy(float dw, float dh) {
    CGRect r;
    if (!GetFrameRect(r)) return false;
    r.size.width += dw;
    r.size.height += dh;
    return SetFrameRect(r);
}
// The whole-pixel coordinates widen to float; success reflects only that the view was bound.
bool CView::MoveTo16(short h, short v) {
    if (!IsValid()) return false;
    MoveTo(h, v);
    return true;
}
bool CView::ResizeTo16(short width, short height) {
    if (!IsValid()) return false;
    ResizeTo(width, height);
    return true;
}

CGPoint CView::GlobalToPortPoint(const CGPoint& p) const {
    double x = 0, y = 0;
    // Subtracts the window origin: a window at (100,50) maps global (130,70) to (30,20). On
    // failure it returns the zero point, which looks like a real result.
    if (!IsValid() || !GetWindow() || !UI::WindowOrigin(GetWindow(), x, y)) return CGPointZero;
    return {float(p.x - x), float(p.y - y)};
}
CGPoint CView::PortToGlobalPoint(const CGPoint& p) const {
    double x = 0, y = 0;
    if (!IsValid() || !GetWindow() || !UI::WindowOrigin(GetWindow(), x, y)) return CGPointZero;
    return {float(p.x + x), float(p.y + y)};
}
CGPoint CView::PortToLocalPoint(const CGPoint& p) const {
    double x = p.x, y = p.y;
    // Port coordinates are those of the window's content view.
    if (!IsValid() || !UI::TranslatePoint(GetContentView(), mView, x, y)) return CGPointZero;
    return {float(x), float(y)};
}
CGPoint CView::LocalToPortPoint(const CGPoint& p) const {
    double x = p.x, y = p.y;
    if (!IsValid() || !UI::TranslatePoint(mView, GetContentView(), x, y)) return CGPointZero;
    return {float(x), float(y)};
}
CGPoint CView::GlobalToLocalPoint(const CGPoint& p) const {
    if (!IsValid() || !GetWindow()) return CGPointZero;
    // Global goes to port and then to local; a failure at either step gives the zero point.
    return PortToLocalPoint(GlobalToPortPoint(p));
}
CGPoint CView::LocalToGlobalPoint(const CGPoint& p) const {
    if (!IsValid() || !GetWindow()) return CGPointZero;
    return PortToGlobalPoint(LocalToPortPoint(p));
}

// The origin is always (0,0); only the size comes from the toolkit.
bool CView::GetLocalFrameRect(CGRect& rect) const {
    rect = CGRectZero;
    if (!IsValid()) return false;
    const UI::SFrame f = UI::GetFrame(mView);
    rect = CGRectMake(0, 0, float(f.width), float(f.height));
    return true;
}
bool CView::GetPortFrameRect(CGRect& rect) const {
    if (!GetLocalFrameRect(rect)) return false;
    double x = 0, y = 0;
    // Translating the local origin (0,0) into content-view coordinates gives the port position.
    if (!UI::TranslatePoint(mView, GetContentView(), x, y)) return false;
    rect.origin = {float(x), float(y)};
    return true;
}
bool CView::GetFrameRect(CGRect& rect) const {
    rect = CGRectZero;
    if (!IsValid()) return false;
    const UI::SFrame f = UI::GetFrame(mView);
    rect = CGRectMake(float(f.x), float(f.y), float(f.width), float(f.height));
    return true;
}
bool CView::SetFrameRect(const CGRect& rect) {
    if (!IsValid()) return false;
    return UI::SetFrame(mView, {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height});
}
bool CView::GetFrameRect(Rect& rect) const {
    rect = QDRectZero;
    CGRect r;
    if (!GetFrameRect(r)) return false;
    // Edges are truncated toward zero by ToQDRect.
    rect = ToQDRect(r);
    return true;
}
bool CView::SetFrameRect(const Rect& rect) {
    if (!IsValid()) return false;
    SetFrameRect(ToCGRect(rect));
    return true;
}

bool CView::GetLayoutInfo(HILayoutInfo& info) const {
    if (!IsValid()) return false;
    bool l, t, r, b;
    UI::GetBindings(mView, l, t, r, b);
    // Only bound or unbound is reported, with no reference view and zero offsets.
    info.left = {nullptr, l ? kHILayoutBindMin : kHILayoutBindNone, 0};
    info.top = {nullptr, t ? kHILayoutBindMin : kHILayoutBindNone, 0};
    info.right = {nullptr, r ? kHILayoutBindMax : kHILayoutBindNone, 0};
    info.bottom = {nullptr, b ? kHILayoutBindMax : kHILayoutBindNone, 0};
    return true;
}
bool CView::SetLayoutInfo(const HILayoutInfo& info) {
    if (!IsValid()) return false;
    // A view bound to neither edge of an axis stays where it is, as one bound to the first.
    const bool right = info.right.kind == kHILayoutBindMax;
    const bool bottom = info.bottom.kind == kHILayoutBindMax;
    const bool left = info.left.kind == kHILayoutBindMin || !right;
    const bool top = info.top.kind == kHILayoutBindMin || !bottom;
    // Examples: right Max with left None binds only the right edge, so the view follows it; right
    // and left both None bind the left edge.
    UI::SetBindings(mView, left, top, right, bottom);
    return true;
}
// Suspension is only a flag; ApplyLayout does no work beyond checking the binding.
bool CView::IsLayoutActive() const { return IsValid() && !mLayoutSuspended; }
bool CView::ApplyLayout() { return IsValid(); }
bool CView::SuspendLayout() {
    if (!IsValid()) return false;
    mLayoutSuspended = true;
    return true;
}
bool CView::ResumeLayout() {
    if (!IsValid()) return false;
    mLayoutSuspended = false;
    return true;
}

bool CView::SetBindings(bool left, bool top, bool right, bool bottom) {
    HILayoutInfo info;
    // Reading the info first makes an unbound view fail here before anything is set.
    if (!GetLayoutInfo(info)) return false;
    info.top = {nullptr, top ? kHILayoutBindMin : kHILayoutBindNone, 0};
    info.left = {nullptr, left ? kHILayoutBindMin : kHILayoutBindNone, 0};
    info.bottom = {nullptr, bottom ? kHILayoutBindMax : kHILayoutBindNone, 0};
    info.right = {nullptr, right ? kHILayoutBindMax : kHILayoutBindNone, 0};
    return SetLayoutInfo(info);
}

bool CView::SetFontStyle(const ControlFontStyleRec& style) {
    // The record's raw bytes are stored as data on part 0, so any reader must use the same size.
    return SetData(FourCC("font"), sizeof style, &style, 0);
}
bool CView::HasFocus() const { return IsValid() && GetWindow() && UI::HasFocus(mView); }
bool CView::SetFocus(short part) {
    if (!IsValid() || !GetWindow()) return false;
    // Part 0 reports success without moving focus.
    if (part == 0) return true;
    return UI::GrabFocus(mView);
}

bool CView::GetFeatures(std::uint64_t& features) const {
    if (!IsValid()) return false;
    features = 0;
    // Only these two features are reported; all other bits stay clear.
    if (UI::GetFocusOnClick(mView)) features |= kHIViewFeatureGetsFocusOnClick;
    if (UI::KindOf(mView) == UI::EWidgetKind::View) features |= kHIViewFeatureAllowsSubviews;
    return true;
}
bool CView::SetFeatures(std::uint64_t set, std::uint64_t clear) {
    if (!IsValid()) return false;
    if (set & kHIViewFeatureGetsFocusOnClick) UI::SetFocusOnClick(mView, true);
    // When one bit is in both masks, clear wins because it is applied last.
    if (clear & kHIViewFeatureGetsFocusOnClick) UI::SetFocusOnClick(mView, false);
    return true;
}
UInt32 CView::GetPropertySize(OSType tag) const {
    std::string data;
    // A missing property and an empty one both give 0.
    if (!IsValid() || !UI::GetProperty(mView, GetSignature(), tag, data)) return 0;
    return static_cast<UInt32>(data.size());
}
bool CView::GetProperty(OSType tag, UInt32 size, void* buffer) const {
    std::string data;
    if (!IsValid() || !buffer || !UI::GetProperty(mView, GetSignature(), tag, data)) return false;
    // The size must match exactly; on a mismatch the buffer is untouched and false is returned.
    if (data.size() != size) return false;
    std::memcpy(buffer, data.data(), size);
    return true;
}
bool CView::SetProperty(OSType tag, UInt32 size, const void* data) {
    return IsValid() && UI::SetProperty(mView, GetSignature(), tag, data, size);
}
bool CView::GetData(OSType tag, long size, void* buffer, long* actualSize, short part) const {
    std::string data;
    // The part number is mixed into the tag, so tag T on part 1 is stored as T ^ 1. Part -1
    // becomes 0xFFFF before the XOR.
    if (!IsValid() || !UI::GetProperty(mView, kDataCreator, tag ^ UInt32(UInt16(part)), data)) return false;
    if (actualSize) *actualSize = static_cast<long>(data.size());
    // The full size is reported even when only part of it fits. A null buffer just queries the
    // size, and a negative size copies nothing.
    if (buffer) std::memcpy(buffer, data.data(), std::min<std::size_t>(data.size(), std::size_t(std::max(0L, size))));
    return true;
}
bool CView::SetData(OSType tag, long size, const void* data, short part) {
    // A negative size is refused before anything is stored.
    return IsValid() && size >= 0 &&
           UI::SetProperty(mView, kDataCreator, tag ^ UInt32(UInt16(part)), data, std::size_t(size));
}

// By default no action is handled; subclasses override this.
bool CView::Invoke(UInt32, CView*, void*) { return false; }

bool CView::Refresh(const CGRect* rect) {
    if (!IsValid()) return false;
    if (rect) {
        const UI::SFrame f{rect->origin.x, rect->origin.y, rect->size.width, rect->size.height};
        // The redraw is only queued, limited to the rectangle in the view's coordinates; null
        // covers the whole view.
        UI::QueueDraw(mView, &f);
    } else {
        UI::QueueDraw(mView, nullptr);
    }
    return true;
}
// Drawing happens through queued redraws, so this only reports whether a widget is bound.
bool CView::Render() { return IsValid(); }
