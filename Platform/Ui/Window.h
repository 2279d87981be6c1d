#pragma once
// A top-level window of ours: its content is drawn by a listener on a canvas, and its input
// reaches the listener as plain records. Every toolkit callback runs through RunGuarded.
// Destroying the object hides the window at once and stops every callback to the listener;
// the toolkit's window itself goes after the outermost handler, so a handler may close the
// window it runs for.

#include "Platform/Draw/Canvas.h"

#include <string>
#include <vector>

namespace Platform::Ui {

// Modifier flags of every record: Control stands for the command key.
enum EModifier : unsigned { kShift = 1, kControl = 2 };

struct SPointerEvent {
    int x = 0;  // content coordinates
    int y = 0;
    int rootX = 0;  // screen coordinates
    int rootY = 0;
    int button = 0;  // 1 left, 2 middle, 3 right; 0 for a move
    unsigned modifiers = 0;
    // Presses of the same button within the double-click time and distance, counted here
    // (the toolkit's own double- and triple-press events are not used).
    int clickCount = 1;
    bool buttonHeld = false;  // a move with a button down
};

struct SKeyEvent {
    // The key code the framework compares (see KeyTable.h); -1 for a key it does not know.
    int code = -1;
    unsigned modifiers = 0;  // the state with this key's own change applied
    bool isModifierKey = false;  // Shift or Control itself
};

struct SScrollEvent {
    int x = 0;
    int y = 0;
    unsigned modifiers = 0;
    double delta = 0;  // wheel steps times 1000, positive upward (or leftward)
    bool horizontal = false;
};

// Local files dropped or dragged over: UTF-8 paths, the first dragged item first.
struct SDropEvent {
    int x = 0;
    int y = 0;
    unsigned modifiers = 0;
    std::vector<std::string> paths;
    bool allFiles = false;  // every item is a local file
};

class IWindowListener {
public:
    virtual ~IWindowListener() = default;
    virtual void OnDraw(Draw::CCanvas& canvas) = 0;
    virtual void OnButtonPress(const SPointerEvent&) {}
    virtual void OnButtonRelease(const SPointerEvent&) {}
    virtual void OnMotion(const SPointerEvent&) {}
    virtual void OnKey(const SKeyEvent&, bool /*press*/) {}
    // True when taken; a wheel turn not taken goes to the toolkit.
    virtual bool OnScroll(const SScrollEvent&) { return false; }
    virtual void OnActivate(bool /*active*/) {}
    virtual void OnCloseRequest() {}
    // The pointer grab of a held button was taken by something else.
    virtual void OnGrabBroken() {}
    // A drag over the window; true when the window accepts it (then OnDrop follows a drop).
    virtual bool OnDragOver(const SDropEvent&) { return false; }
    virtual void OnDragLeave() {}
    virtual void OnDrop(const SDropEvent&) {}
};

enum class EWindowKind {
    Document,  // a titled window of the application
    Popup,     // borderless, over the others, never taking the focus (the tip)
    Editor,    // borderless, over the others, taking the keyboard (the pop-up editor)
};

struct SWindowOptions {
    EWindowKind kind = EWindowKind::Document;
    std::string title;  // UTF-8
    bool closeBox = true;
    // A window manager's close reaches this window's listener also while another window of the
    // program (an alert, a chooser, a menu) holds the input, as the close that ends the program
    // must; any other window's close is then dropped, so nothing closes behind an open alert.
    bool closeUnderGrab = false;
    bool acceptDrops = false;
    // Content position on the screen and size.
    int x = 0;
    int y = 0;
    int width = 100;
    int height = 100;
};

class CWindow {
public:
    CWindow(IWindowListener* listener, const SWindowOptions& options);
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    void Show();
    // Shows the window, raises it and gives it the keyboard.
    void Present();
    void Hide();
    bool IsVisible() const;
    bool IsActive() const;

    // While modal the application's other windows take no input.
    void SetModal(bool modal);
    // Queues a close as a window manager sends it, to arrive through the display's events
    // (for the tests); nothing before the window is shown.
    void PostCloseRequest();
    // Kept above the parent by a window manager; null for none.
    void SetTransientFor(const CWindow* parent);
    void SetTitle(const std::string& utf8);
    std::string Title() const;

    // Content size; the window keeps its place.
    void Resize(int width, int height);
    // Places the content's top-left corner on the screen.
    void Move(int x, int y);
    // Moves the window, frame and all, into the work area of its monitor where it is not wholly
    // inside; one too large keeps its top-left corner inside. A window of the document kind does
    // this each time it is shown.
    void KeepOnScreen();
    // The content's top-left corner on the screen; false before the window is shown.
    bool Origin(int& x, int& y) const;
    // The content's size as last set.
    void Size(int& width, int& height) const;

    // Marks the rectangle (the whole content when null) to be drawn at the next update.
    void Invalidate(const Draw::SRect* rect);
    // The same, drawn before this returns.
    void RedrawNow(const Draw::SRect* rect);

    enum class ECursor { Arrow, Busy, Hand, Crosshair, Text, ResizeHorizontal, ResizeVertical, Move, Forbidden, Grab, Grabbing };
    // The theme's name of a shape.
    static const char* CursorName(ECursor cursor);
    void SetCursor(ECursor cursor);
    ECursor Cursor() const;
    // Every window of ours back to the arrow.
    static void ResetAllCursors();

    // A touchpad's smooth-scroll event at a content point, in the toolkit's units (a wheel step
    // is 1, positive downward or rightward) and with the event time in milliseconds, handled as
    // one from the display would be: for tests, as the test display sends none. True when taken.
    bool SendSmoothScroll(int x, int y, double dx, double dy, unsigned time);

    // The widths of the frame the window manager puts around the window, as it reports them
    // (_NET_FRAME_EXTENTS); all 0 and false when it reports none.
    bool FrameExtents(int& left, int& top, int& right, int& bottom) const;

    // The X window id, for tests that drive the window.
    unsigned long NativeId() const;

    struct SImpl;

private:
    SImpl* mImpl;
};

// True while a mouse button is held (asked of the display, not of the event queue).
bool IsButtonDown();
// The pointer's position on the screen.
bool PointerPosition(int& x, int& y);
void Beep();
// Draws every pending update of every window now.
void ProcessUpdates();
// Marks the whole content of every window of ours to be drawn at the next update.
void InvalidateAllWindows();
// The busy cursor on every window of ours, made visible at once; false gives each its own back.
void SetBusyCursor(bool busy);
bool IsBusyCursorOn();
// True while one of our windows has the keyboard (the application is in front).
bool AnyWindowActive();

}  // namespace Platform::Ui
