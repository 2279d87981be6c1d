#pragma once
// Toolkit widgets as the widget library sees them: an opaque reference with a reference
// count, a hierarchy of views placed at frames inside their parent view, state, a value
// range, a text, an id, typed properties, focus and coordinates. Views made here are our
// container (children at their frames, bindings applied on resize); stock widgets (a label,
// an entry, an image, a pop-up button, a list, a scrolled view) sit in it like any child.

#include <cstdint>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace Draw {
class CImage;
}

namespace Platform::Ui {

struct SWidgetObject;  // a toolkit widget; never dereferenced outside Platform/Ui
using WidgetRef = SWidgetObject*;

struct SFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Adds and drops a reference. Both accept null.
void WidgetRetain(WidgetRef widget);
void WidgetRelease(WidgetRef widget);
// True while `widget` is a live toolkit widget (the caller holds a reference to it).
bool WidgetIsValid(WidgetRef widget);

// One counted reference, given up on destruction.
class CWidgetHandle {
public:
    CWidgetHandle() = default;
    // Takes over the reference `widget` came with.
    static CWidgetHandle Adopt(WidgetRef widget);
    // Takes a reference of its own.
    static CWidgetHandle Share(WidgetRef widget);
    CWidgetHandle(const CWidgetHandle& other);
    CWidgetHandle& operator=(const CWidgetHandle& other);
    CWidgetHandle(CWidgetHandle&& other) noexcept;
    CWidgetHandle& operator=(CWidgetHandle&& other) noexcept;
    ~CWidgetHandle();

    WidgetRef Get() const { return mWidget; }
    explicit operator bool() const { return mWidget != nullptr; }
    // Gives up the reference without releasing it.
    WidgetRef Release();

private:
    WidgetRef mWidget = nullptr;
};

// What a widget is: the kinds the library's wrappers check before binding.
enum class EWidgetKind { View, Label, Entry, Image, PopupButton, List, Scroller, Window, Other };
EWidgetKind KindOf(WidgetRef widget);

// Creation. Each returns a visible widget with one reference owned by the caller.
WidgetRef CreateView();
WidgetRef CreateStock(EWidgetKind kind);
// A top-level window whose content is a view (found with ContentOf). Hidden at first.
WidgetRef CreateWindow(const std::string& titleUtf8, int width, int height);
WidgetRef ContentOf(WidgetRef window);
// Destroys a top-level window (references held elsewhere keep only the object alive).
void DestroyWindow(WidgetRef window);
void ShowWindow(WidgetRef window);
void ResizeWindow(WidgetRef window, int width, int height);
// A modal window takes the input of the application's other windows while it is shown.
void SetModal(WidgetRef window, bool modal);
bool WindowIsActive(WidgetRef window);

// Hierarchy.
bool AddChild(WidgetRef parent, WidgetRef child);
bool RemoveFromParent(WidgetRef child);
WidgetRef ParentOf(WidgetRef widget);
// The top-level window the widget is in, or null.
WidgetRef WindowOf(WidgetRef widget);
std::vector<WidgetRef> ChildrenOf(WidgetRef widget);

// Placement inside the parent view, in the parent's coordinates.
SFrame GetFrame(WidgetRef widget);
bool SetFrame(WidgetRef widget, const SFrame& frame);
// Which parent edges the widget keeps its distance to when the parent is resized.
void SetBindings(WidgetRef widget, bool left, bool top, bool right, bool bottom);
void GetBindings(WidgetRef widget, bool& left, bool& top, bool& right, bool& bottom);
// Converts a point between two widgets of one window; false across windows.
bool TranslatePoint(WidgetRef from, WidgetRef to, double& x, double& y);
// The screen position of the window's content origin.
bool WindowOrigin(WidgetRef window, double& x, double& y);

// State: own (latent) and effective.
void SetVisible(WidgetRef widget, bool visible);
bool IsVisible(WidgetRef widget);
bool IsLatentlyVisible(WidgetRef widget);
// Mapped on the screen (what a pointer at its place reaches).
bool IsOnScreen(WidgetRef widget);
// Waits until the display server has carried out every request sent so far.
void SyncWithServer();
void SetEnabled(WidgetRef widget, bool enabled);
bool IsEnabled(WidgetRef widget);
bool IsLatentlyEnabled(WidgetRef widget);
void SetActive(WidgetRef widget, bool active);
bool IsActive(WidgetRef widget);
bool IsLatentlyActive(WidgetRef widget);

// Value range, text (UTF-8) and id. Stock widgets show them: a label or entry its text, a
// pop-up button its item `value` (1-based), a scroller its position.
void SetValue(WidgetRef widget, std::int32_t value);
std::int32_t GetValue(WidgetRef widget);
void SetMinimum(WidgetRef widget, std::int32_t value);
std::int32_t GetMinimum(WidgetRef widget);
void SetMaximum(WidgetRef widget, std::int32_t value);
std::int32_t GetMaximum(WidgetRef widget);
void SetText(WidgetRef widget, const std::string& utf8);
std::string GetText(WidgetRef widget);
void SetId(WidgetRef widget, std::uint32_t signature, std::int32_t id);
bool GetId(WidgetRef widget, std::uint32_t& signature, std::int32_t& id);
// The first widget at or below `start` (depth first) with the id.
WidgetRef FindById(WidgetRef start, std::uint32_t signature, std::int32_t id);

// Properties: bytes under a creator and a tag.
bool SetProperty(WidgetRef widget, std::uint32_t creator, std::uint32_t tag, const void* data,
                 std::size_t size);
// False when missing; `data` then stays as it was.
bool GetProperty(WidgetRef widget, std::uint32_t creator, std::uint32_t tag, std::string& data);

// Pop-up button items (UTF-8), and a list's rows of item ids.
void SetMenuItems(WidgetRef popupButton, const std::vector<std::string>& items);
std::vector<std::string> GetMenuItems(WidgetRef popupButton);
void SetListItems(WidgetRef list, const std::vector<std::uint32_t>& ids);
std::vector<std::uint32_t> GetListItems(WidgetRef list);
void SetImageFile(WidgetRef image, const std::string& path);
// How an image draws its picture: an opaque one as it is, any other with the alpha (0 to 1)
// over what lies beneath; scaled to the image's frame or centred in it.
void SetImageDrawing(WidgetRef image, bool opaque, double alpha, bool scaleToFit);
// An entry that shows its text as the toolkit's invisible characters (a password).
void SetEntryPassword(WidgetRef entry, bool password);
bool IsEntryPassword(WidgetRef entry);
// Which scroll bars a scroller shows.
void SetScrollBars(WidgetRef scroller, bool horizontal, bool vertical);

// Focus.
void SetFocusOnClick(WidgetRef widget, bool focus);
bool GetFocusOnClick(WidgetRef widget);
bool GrabFocus(WidgetRef widget);
bool HasFocus(WidgetRef widget);
// Moves the focus to the next (or previous) focusable widget of the window.
void AdvanceFocus(WidgetRef window, bool backwards);

// Asks for a redraw of a rectangle in the widget's coordinates, or of all of it.
void QueueDraw(WidgetRef widget, const SFrame* rect);
// Draws the widget now, as it would appear, into a Rgb32 image of its size.
bool RenderToImage(WidgetRef widget, Draw::CImage& image);

}  // namespace Platform::Ui
