#pragma once
// View classes of the program's own: one toolkit type per class id, registered once, whose
// instances hand their signals (drawing, buttons, motion, keys, focus, size, activation) to
// the program as plain records. Creation, initialisation and finalisation of an instance
// call the class's hooks, so that each instance carries one object of the program's.

#include "Platform/Ui/WidgetHandle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform::Ui {

enum EWidgetModifier : std::uint32_t {
    kWidgetShift = 1u << 0,
    kWidgetControl = 1u << 1,
    kWidgetAlt = 1u << 2,
    kWidgetCapsLock = 1u << 3,
};

// What a scrolled view of ours reports to its scroll bars, in pixels.
struct SScrollInfo {
    double imageWidth = 0;
    double imageHeight = 0;
    double lineWidth = 0;
    double lineHeight = 0;
    double originX = 0;
    double originY = 0;
};

struct SWidgetSignal {
    enum EKind {
        Draw,           // context
        ButtonPress,    // x, y (widget), rootX, rootY, button, clickCount, modifiers
        ButtonRelease,  // x, y, button, modifiers
        Motion,         // x, y, modifiers
        Key,            // keyval, character (a control code or 0), text (UTF-8), modifiers
        FocusIn,
        FocusOut,
        Resized,        // width, height
        Activated,      // the window became the active one
        Deactivated,
        Closed,         // the window's close box
        ScrollInfo,     // a scrolled view asks for `scroll` to be filled
        ScrollTo,       // a scroll bar moved: x, y is the new origin
        Insert,         // text (UTF-8) is about to go into an entry; `replacement` takes what goes in
        Changed,        // an entry's text changed
    };
    EKind kind = Draw;
    cairo_t* context = nullptr;
    double x = 0;
    double y = 0;
    double rootX = 0;
    double rootY = 0;
    unsigned button = 0;
    unsigned clickCount = 0;
    std::uint32_t modifiers = 0;
    unsigned keyval = 0;
    // Return 13, Enter 3, Escape 27, Tab 9, Backspace 8, Delete 127, Home 1, End 4, arrows
    // 28 to 31 (left, right, up, down), a printable ASCII character, or 0 for other keys.
    unsigned char character = 0;
    std::string text;
    double width = 0;
    double height = 0;
    SScrollInfo* scroll = nullptr;
    std::string* replacement = nullptr;
};

struct SWidgetClassHooks {
    // Called right after an instance is made, with what CreateInstance was given; returns
    // the program's object for it (null refuses the instance).
    std::function<void*(WidgetRef instance, void* initData)> construct;
    // Called when the instance goes; `object` is what construct returned.
    std::function<void(WidgetRef instance, void* object)> destruct;
    // A signal; true when it was handled (the toolkit's default then does not run).
    std::function<bool(void* object, const SWidgetSignal& signal)> signal;
};

// Registers the class once; a second registration of the id changes nothing and succeeds.
bool RegisterWidgetClass(const std::string& classId, SWidgetClassHooks hooks);
bool IsWidgetClassRegistered(const std::string& classId);
// Makes an instance (one reference, owned by the caller); null when the class is unknown or
// its construct hook refused.
WidgetRef CreateInstance(const std::string& classId, void* initData);
// The class id of an instance of a registered class, or empty.
std::string ClassIdOf(WidgetRef widget);
// The object that the class's construct hook returned for the instance, or null.
void* InstanceObject(WidgetRef widget);
// Delivers a signal to the instance's class as if the toolkit had raised it.
bool DeliverSignal(WidgetRef widget, const SWidgetSignal& signal);

// Asks the view for its scroll information again and sets its scroll bars from it (views of
// ours inside a scroller are scrollable).
void UpdateScrollInfo(WidgetRef view);

// A one-line entry filling `view` (an instance of a registered class), inset by `inset` on
// every side. Its keys, focus changes, insertions (typed, input method, paste) and changes
// go to the view's class first. No context menu of its own. Null when `view` is no view.
WidgetRef AttachEntry(WidgetRef view, int inset);
void SetEntryInset(WidgetRef entry, int inset);
// Selection bounds in characters; the end may be -1 for the end of the text.
void SelectEntryRegion(WidgetRef entry, int start, int end);
bool GetEntrySelection(WidgetRef entry, int& start, int& end);
// Inserts at the cursor as typing would (through the entry's filter).
void InsertEntryText(WidgetRef entry, const std::string& utf8);
void SetEntryStyle(WidgetRef entry, const struct STextStyle& style, bool alignRight);

// Shows a pop-up menu of `items` (UTF-8) at the widget's top-left corner with item
// `current` (1-based) checked, in a nested loop; returns the chosen item or 0 for none.
int PopupMenuSelect(WidgetRef widget, const std::vector<std::string>& items, int current);
bool IsPopupMenuOpen();
// Closes the open pop-up menu without a choice.
void ClosePopupMenu();
void SetPopupMenuForTesting(std::function<int(const std::vector<std::string>&, int)> chooser);

// Follows the pointer in a nested loop, with the pointer grabbed by `widget`, calling
// `moved` with widget coordinates at each motion, until the button is released; returns the
// release point. The tracker can be replaced (tests script the pointer with it).
struct STrackStep {
    double x = 0;
    double y = 0;
    bool released = false;
};
using PointerTracker = std::function<STrackStep(WidgetRef widget)>;
void TrackPointer(WidgetRef widget, const std::function<void(double x, double y)>& moved,
                  double& releaseX, double& releaseY);
// Replaces how the next pointer positions are obtained; null restores the real pointer.
void SetPointerTrackerForTesting(PointerTracker tracker);

}  // namespace Platform::Ui
