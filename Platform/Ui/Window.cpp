/*
 * Wraps a GTK toplevel window holding a single drawing area, and turns the toolkit's draw,
 * pointer, key, scroll, focus, close and drag-and-drop signals into calls on an IWindowListener.
 * Every handler gets the window's SImpl as user data and reaches the listener only through
 * Deliver, which skips the call once the destructor has cleared the listener. The SImpl belongs to
 * the GTK window: it leaves the live set and is deleted in the destroy handler, so the destructor
 * only hides and destroys the toolkit window, putting the destroy off to an idle call while
 * HandlerDepth is above zero. The first window installs a process-wide event handler that passes
 * window-manager closes made under another window's grab to windows that ask for them. A shared
 * busy flag overrides the cursor of every live window.
 */
#include "Platform/Ui/Window.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/KeyTable.h"
#include "Platform/Ui/Loop.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace Platform::Ui {

namespace {

// A touchpad scrolls in small fractions of a wheel step, and each control takes a record in whole
// steps; so the fractions are summed into whole steps and the rest kept for the next event. A
// turn the other way or a pause starts a new sum, so that an old remainder never adds a step.
struct SSmoothScrollSum {
    // The remainder not yet passed on, in steps; after Add it always lies strictly between -1 and
    // 1 and has the sign of the current direction.
    double sum = 0;
    // Event time (ms) of the previous delta; unsigned, so a time earlier than this wraps to a huge
    // gap and also resets the sum.
    guint32 lastTime = 0;

    // The whole steps to pass on for this delta (in steps, positive upward or leftward).
    int Add(double delta, guint32 time)
    {
        constexpr guint32 kPauseMs = 500;
        // A product below zero means the new delta turns the other way.
        if (sum * delta < 0 || time - lastTime > kPauseMs)
            sum = 0;
        lastTime = time;
        sum += delta;
        // trunc cuts toward zero, so both directions keep their remainder: 0.4, 0.4, 0.4 within
        // 500 ms gives 0, 0, then 1 with 0.2 kept; -1.5 gives -1 with -0.5 kept.
        const double whole = std::trunc(sum);
        sum -= whole;
        return static_cast<int>(whole);
    }
};

}  // namespace

struct CWindow::SImpl {
    // Not owned; cleared by the destructor so that late signals reach nobody.
    IWindowListener* listener = nullptr;
    // The toplevel; key, focus, close, destroy and map signals are connected here.
    GtkWidget* window = nullptr;
    // The drawing area that paints and takes pointer, scroll and drag signals; its size request is
    // the content size.
    GtkWidget* area = nullptr;
    // The cursor asked for; ApplyCursor shows the busy cursor instead while the busy flag is on.
    CWindow::ECursor cursor = CWindow::ECursor::Arrow;
    // Click counting: the last press.
    guint32 lastPressTime = 0;
    // Far off the screen, so that the first press never counts as a repeat.
    double lastPressX = -1e9;
    double lastPressY = -1e9;
    int lastButton = 0;
    int clickCount = 0;
    // A drag's data asked for on a move or for the drop.
    bool dropRequested = false;
    int dragX = 0;
    int dragY = 0;
    // Set by Present when the window is not mapped yet; OnMapped then takes the focus once.
    bool focusOnMap = false;
    // Only document windows are pulled back into the work area when mapped.
    bool document = false;
    // Lets HandleEvent pass this window a close made while another window holds the grab.
    bool closeUnderGrab = false;
    // Smooth scrolling (touchpads): the fractions not yet passed on, per axis.
    SSmoothScrollSum vertical;
    SSmoothScrollSum horizontal;
};

namespace {

// Every SImpl from the end of its constructor until its window's destroy signal; read by
// HandleEvent and the all-window functions below.
std::set<CWindow::SImpl*>& LiveWindows()
{
    static std::set<CWindow::SImpl*> windows;
    return windows;
}

// The busy cursor state for the whole program, shared by every window.
bool sBusy = false;

// Only Shift and Control are passed on; any other modifier bit is dropped.
unsigned Modifiers(guint state)
{
    unsigned modifiers = 0;
    if (state & GDK_SHIFT_MASK)
        modifiers |= kShift;
    if (state & GDK_CONTROL_MASK)
        modifiers |= kControl;
    return modifiers;
}

// The default seat's pointer; null when there is no display or seat.
GdkDevice* Pointer()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return nullptr;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

// The modifier and button state of the display now.
guint CurrentState()
{
    GdkDevice* pointer = Pointer();
    if (pointer == nullptr)
        return 0;
    GdkModifierType mask = GdkModifierType(0);
    // Read against the root window now, not at the time of any event.
    gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mask);
    return mask;
}

}  // namespace

// Maps to the toolkit's named cursors; Arrow, and any value without a case, gives "default".
const char* CWindow::CursorName(ECursor cursor)
{
    switch (cursor) {
    case CWindow::ECursor::Busy: return "wait";
    case CWindow::ECursor::Hand: return "pointer";
    case CWindow::ECursor::Crosshair: return "crosshair";
    case CWindow::ECursor::Text: return "text";
    case CWindow::ECursor::ResizeHorizontal: return "ew-resize";
    case CWindow::ECursor::ResizeVertical: return "ns-resize";
    case CWindow::ECursor::Move: return "move";
    case CWindow::ECursor::Forbidden: return "not-allowed";
    case CWindow::ECursor::Grab: return "grab";
    case CWindow::ECursor::Grabbing: return "grabbing";
    case CWindow::ECursor::Arrow: break;
    }
    return "default";
}

namespace {

void ApplyCursor(CWindow::SImpl* impl)
{
    // Before the area is realized there is no GdkWindow, so nothing is set; OnRealize calls this
    // again to show a cursor chosen earlier.
    GdkWindow* window = impl->area != nullptr ? gtk_widget_get_window(impl->area) : nullptr;
    if (window == nullptr)
        return;
    GdkCursor* cursor =
        gdk_cursor_new_from_name(gdk_window_get_display(window), CWindow::CursorName(sBusy ? CWindow::ECursor::Busy : impl->cursor));
    gdk_window_set_cursor(window, cursor);
    // gdk_window_set_cursor holds its own reference, so ours is dropped; a name the theme lacks
    // yields null.
    if (cursor != nullptr)
        g_object_unref(cursor);
}

// Only local files: "file:" URIs without a host or with "localhost". Repeated slashes are
// folded, so a path never holds the framework's "////" delimiter.
bool LocalPath(const char* uri, std::string& path)
{
    gchar* host = nullptr;
    // Null for a URI that is not a "file:" URI or cannot be converted; host is set only when the
    // URI names one.
    gchar* file = g_filename_from_uri(uri, &host, nullptr);
    const bool local = file != nullptr && (host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0);
    if (local) {
        path.clear();
        // Skips a slash that follows a slash: "/a//b///c" becomes "/a/b/c".
        for (const char* c = file; *c != '\0'; ++c)
            if (!(*c == '/' && !path.empty() && path.back() == '/'))
                path += *c;
    }
    g_free(file);
    g_free(host);
    return local;
}

SDropEvent DropFrom(GtkSelectionData* data, int x, int y)
{
    SDropEvent drop;
    drop.x = x;
    drop.y = y;
    // Drag signals carry no modifier state, so the display's state of now is used.
    drop.modifiers = Modifiers(CurrentState());
    gchar** uris = data != nullptr ? gtk_selection_data_get_uris(data) : nullptr;
    // True only with at least one URI; any URI that is not a local file makes it false, while its
    // local neighbours still land in paths.
    drop.allFiles = uris != nullptr && uris[0] != nullptr;
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        std::string path;
        if (LocalPath(*uri, path))
            drop.paths.push_back(path);
        else
            drop.allFiles = false;
    }
    g_strfreev(uris);
    return drop;
}

template <class Step> void Deliver(CWindow::SImpl* impl, Step&& step)
{
    // The step is taken by reference and runs before Deliver returns; the listener is checked
    // inside, so a window whose owner is gone still swallows its events.
    RunGuarded([impl, &step] {
        if (impl->listener != nullptr)
            step(*impl->listener);
    });
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    Deliver(impl, [cr](IWindowListener& listener) {
        // The canvas wraps the area's cairo context only for this call.
        Draw::CCanvas canvas(cr);
        listener.OnDraw(canvas);
    });
    // TRUE stops other draw handlers of the area from painting over the listener's drawing.
    return TRUE;
}

SPointerEvent PointerFrom(double x, double y, double rootX, double rootY, guint state)
{
    SPointerEvent e;
    // floor, not a cast, so that -0.5 becomes -1 rather than 0 just outside the left or top edge.
    e.x = static_cast<int>(std::floor(x));
    e.y = static_cast<int>(std::floor(y));
    e.rootX = static_cast<int>(std::floor(rootX));
    e.rootY = static_cast<int>(std::floor(rootY));
    e.modifiers = Modifiers(state);
    // Any of the first three buttons counts as held.
    e.buttonHeld = (state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
    return e;
}

gboolean OnWindowButton(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    // Only plain presses and releases go on; the toolkit's GDK_2BUTTON_PRESS and GDK_3BUTTON_PRESS
    // are swallowed.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
        return TRUE;  // the toolkit's double and triple presses: counted here instead
    SPointerEvent e = PointerFrom(event->x, event->y, event->x_root, event->y_root, event->state);
    e.button = static_cast<int>(event->button);
    if (event->type == GDK_BUTTON_PRESS) {
        GtkSettings* settings = gtk_widget_get_settings(impl->window);
        // Fallbacks kept when the settings do not give the values.
        gint time = 400, distance = 5;
        g_object_get(settings, "gtk-double-click-time", &time, "gtk-double-click-distance", &distance, nullptr);
        // Each press is compared with the one before it, in root coordinates: presses of one
        // button at 1000 ms and 1300 ms on one spot with a 400 ms limit count 2, and one more at
        // 1800 ms counts 1 again, its gap to 1300 being 500.
        const bool again = impl->lastButton == e.button && event->time - impl->lastPressTime <= guint32(time)
                           && std::fabs(event->x_root - impl->lastPressX) <= distance
                           && std::fabs(event->y_root - impl->lastPressY) <= distance;
        impl->clickCount = again ? impl->clickCount + 1 : 1;
        impl->lastButton = e.button;
        impl->lastPressTime = event->time;
        impl->lastPressX = event->x_root;
        impl->lastPressY = event->y_root;
        e.clickCount = impl->clickCount;
        Deliver(impl, [&e](IWindowListener& listener) { listener.OnButtonPress(e); });
    } else {
        // A release carries no click count of its own.
        Deliver(impl, [&e](IWindowListener& listener) { listener.OnButtonRelease(e); });
    }
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    const SPointerEvent e = PointerFrom(event->x, event->y, event->x_root, event->y_root, event->state);
    Deliver(impl, [&e](IWindowListener& listener) { listener.OnMotion(e); });
    return TRUE;
}

gboolean OnWindowKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    SKeyEvent e;
    // Connected on the toplevel, so keys arrive whichever child holds the focus.
    e.code = KeyCodeForSymbol(event->keyval);
    const bool press = event->type == GDK_KEY_PRESS;
    guint state = event->state;
    // The state holds the modifiers from before this key; a modifier key applies its own change.
    e.isModifierKey = event->is_modifier != 0;
    switch (event->keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        // Pressing Shift arrives with state lacking the shift bit, and releasing it with the bit
        // still set; this makes the event show the state after the key.
        state = press ? state | GDK_SHIFT_MASK : state & ~GDK_SHIFT_MASK;
        break;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        state = press ? state | GDK_CONTROL_MASK : state & ~GDK_CONTROL_MASK;
        break;
    default:
        break;
    }
    e.modifiers = Modifiers(state);
    // The window's menu shortcuts (Ctrl+Q) come first.
    if (press && gtk_window_activate_key(GTK_WINDOW(impl->window), event))
        return TRUE;
    // Releases always reach the listener, even for a press the shortcut took.
    Deliver(impl, [&e, press](IWindowListener& listener) { listener.OnKey(e, press); });
    return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    SScrollEvent e;
    e.x = static_cast<int>(std::floor(event->x));
    e.y = static_cast<int>(std::floor(event->y));
    e.modifiers = Modifiers(event->state);
    switch (event->direction) {
    // One wheel step is 1000, positive upward or leftward.
    case GDK_SCROLL_UP: e.delta = 1000; break;
    case GDK_SCROLL_DOWN: e.delta = -1000; break;
    case GDK_SCROLL_LEFT: e.delta = 1000; e.horizontal = true; break;
    case GDK_SCROLL_RIGHT: e.delta = -1000; e.horizontal = true; break;
    case GDK_SCROLL_SMOOTH: {
        // A wheel's notch arrives as a whole step here too, and stays one step.
        double dx = 0, dy = 0;
        // The toolkit's deltas are positive downward and rightward, hence the negation below: dy
        // of 0.3 four times gives sums -0.3, -0.6, -0.9, -1.2 and so one step, a delta of -1000 on
        // the fourth.
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
        int steps = 0;
        // Vertical wins: an event with both deltas passes only its vertical part.
        if (dy != 0) {
            steps = impl->vertical.Add(-dy, event->time);
        } else if (dx != 0) {
            steps = impl->horizontal.Add(-dx, event->time);
            e.horizontal = true;
        }
        // Below a whole step the event is swallowed without reaching the listener.
        if (steps == 0)
            return TRUE;
        e.delta = steps * 1000.0;
        break;
    }
    default: return FALSE;
    }
    bool taken = false;
    Deliver(impl, [&e, &taken](IWindowListener& listener) { taken = listener.OnScroll(e); });
    // The listener's answer; when it declines, the toolkit passes the scroll on to the parent.
    return taken;
}

// Runs on notify::is-active, so the new state is read from the window.
void OnActive(GObject*, GParamSpec*, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    const bool active = gtk_window_is_active(GTK_WINDOW(impl->window));
    Deliver(impl, [active](IWindowListener& listener) { listener.OnActivate(active); });
}

gboolean OnWindowDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    Deliver(impl, [](IWindowListener& listener) { listener.OnCloseRequest(); });
    return TRUE;  // the owner decides; the toolkit never destroys the window itself
}

gboolean OnWindowGrabBroken(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    Deliver(impl, [](IWindowListener& listener) { listener.OnGrabBroken(); });
    // FALSE lets other grab-broken handlers run too.
    return FALSE;
}

void OnRealize(GtkWidget*, gpointer data)
{
    ApplyCursor(static_cast<CWindow::SImpl*>(data));
}

gboolean OnDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    impl->dragX = x;
    impl->dragY = y;
    impl->dropRequested = false;
    // Only the URI list targets added in the constructor can match.
    GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    if (target == GDK_NONE) {
        // Nothing usable: the drag is refused without asking the listener.
        gdk_drag_status(context, GdkDragAction(0), time);
        return TRUE;
    }
    // Whether to accept needs the dragged paths, so each motion asks for the data and OnDragData
    // answers with gdk_drag_status.
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    // FALSE tells the source this spot takes no drop.
    if (target == GDK_NONE)
        return FALSE;
    impl->dragX = x;
    impl->dragY = y;
    impl->dropRequested = true;
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void OnDragData(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint,
                guint time, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    SDropEvent drop = DropFrom(selection, impl->dropRequested ? impl->dragX : x, impl->dropRequested ? impl->dragY : y);
    // The position given is always the one stored by the last motion or drop.
    drop.x = impl->dragX;
    drop.y = impl->dragY;
    if (impl->dropRequested) {
        impl->dropRequested = false;
        // A drop holding anything but local files is failed without reaching the listener.
        const bool ok = drop.allFiles;
        if (ok)
            Deliver(impl, [&drop](IWindowListener& listener) { listener.OnDrop(drop); });
        // Ends the drop with its success and without deleting the source's data.
        gtk_drag_finish(context, ok, FALSE, time);
        return;
    }
    bool accepted = false;
    if (drop.allFiles)
        Deliver(impl, [&drop, &accepted](IWindowListener& listener) { accepted = listener.OnDragOver(drop); });
    // Offered as a copy only when the listener accepts the paths; otherwise refused.
    gdk_drag_status(context, accepted ? GDK_ACTION_COPY : GdkDragAction(0), time);
}

void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    Deliver(impl, [](IWindowListener& listener) { listener.OnDragLeave(); });
}

// The keyboard, asked for with the display's time of now: a request with an older time loses
// against a focus change made since (by another program, say) and would be ignored.
void TakeFocus(CWindow::SImpl* impl)
{
    GdkWindow* window = gtk_widget_get_window(impl->window);
    // gdk_x11_get_server_time makes a round trip to the X server.
    if (window != nullptr)
        gdk_window_focus(window, gdk_x11_get_server_time(window));
}

// Moves a shown window, with the window manager's frame, into the work area of the monitor it
// is mostly on (the nearest one when it is on none): its right and bottom edges first, then its
// left and top, so that a window larger than the work area keeps its top-left corner inside.
void KeepInsideWorkArea(CWindow::SImpl* impl)
{
    GdkWindow* window = gtk_widget_get_window(impl->window);
    // An unmapped window has no frame extents to go by.
    if (window == nullptr || !gtk_widget_get_mapped(impl->window))
        return;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
    if (monitor == nullptr)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    int dx = 0;
    int dy = 0;
    // With a work area of x 0 and width 1920, a frame at x 1800 and width 400 moves by -280; one
    // at x 100 and width 2000 first gets -180, leaving x at -80, and the left check then makes it
    // -100, so the left edge lands on 0.
    if (frame.x + frame.width > area.x + area.width)
        dx = area.x + area.width - (frame.x + frame.width);
    if (frame.x + dx < area.x)
        dx = area.x - frame.x;
    if (frame.y + frame.height > area.y + area.height)
        dy = area.y + area.height - (frame.y + frame.height);
    if (frame.y + dy < area.y)
        dy = area.y - frame.y;
    if (dx == 0 && dy == 0)
        return;
    int x = 0;
    int y = 0;
    // Moved by the frame's offset from the content's origin, since the static gravity makes
    // gtk_window_move place the content.
    gdk_window_get_origin(window, &x, &y);
    gtk_window_move(GTK_WINDOW(impl->window), x + dx, y + dy);
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    // Where it was asked to open may lie off the screens of now (a position kept from a larger
    // screen, the script's place on a small one).
    if (impl->document)
        KeepInsideWorkArea(impl);
    if (impl->focusOnMap) {
        impl->focusOnMap = false;
        TakeFocus(impl);
    }
    // FALSE lets the toolkit's own map handling go on.
    return FALSE;
}

// The toolkit drops a window manager's close of a window while a modal window of another holds
// the grab; a window that asks for it hears of it all the same (the main window's ends the
// program).
void HandleEvent(GdkEvent* event, gpointer)
{
    // Only a close with a window, while some widget holds the grab, is looked at; every other
    // event takes the toolkit's normal way.
    if (event->type == GDK_DELETE && event->any.window != nullptr) {
        GtkWidget* grab = gtk_grab_get_current();
        if (grab != nullptr) {
            for (CWindow::SImpl* impl : LiveWindows()) {
                if (impl->closeUnderGrab && impl->window != nullptr && gtk_widget_get_window(impl->window) == event->any.window &&
                    gtk_widget_get_toplevel(grab) != impl->window) {
                    // Handled here directly; the event never reaches the toolkit, which would drop
                    // it.
                    OnWindowDelete(impl->window, event, impl);
                    return;
                }
            }
        }
    }
    gtk_main_do_event(event);
}

void OnDestroy(GtkWidget*, gpointer data)
{
    auto* impl = static_cast<CWindow::SImpl*>(data);
    // The only place a SImpl is deleted; no handler may run with it afterwards.
    LiveWindows().erase(impl);
    delete impl;
}

}  // namespace

CWindow::CWindow(IWindowListener* listener, const SWindowOptions& options) : mImpl(new SImpl)
{
    // Installed once, on the first window, for the whole program.
    static bool handling = false;
    if (!handling) {
        handling = true;
        gdk_event_handler_set(HandleEvent, nullptr, nullptr);
    }
    mImpl->listener = listener;
    mImpl->document = options.kind == EWindowKind::Document;
    mImpl->closeUnderGrab = options.closeUnderGrab;
    // Any kind other than Document gets no frame, stays above and stays off the taskbar and pager.
    const bool popup = options.kind != EWindowKind::Document;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    mImpl->window = window;
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    // Not resizable by the user; its size follows the area's size request set here and by Resize.
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_deletable(GTK_WINDOW(window), options.closeBox);
    // The position given and read back is the content's, also under a window manager's frame.
    gtk_window_set_gravity(GTK_WINDOW(window), GDK_GRAVITY_STATIC);
    if (popup) {
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
        gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
        // Popup windows hint a tooltip, every other non-document kind a pop-up menu.
        gtk_window_set_type_hint(GTK_WINDOW(window), options.kind == EWindowKind::Popup ? GDK_WINDOW_TYPE_HINT_TOOLTIP
                                                                                         : GDK_WINDOW_TYPE_HINT_POPUP_MENU);
    }
    if (options.kind == EWindowKind::Popup) {
        // A Popup never takes the keyboard, not even when it is shown.
        gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
    }
    GtkWidget* area = gtk_drawing_area_new();
    mImpl->area = area;
    // The content is at least 1 by 1.
    gtk_widget_set_size_request(area, std::max(options.width, 1), std::max(options.height, 1));
    // Lets the area hold the focus that Present gives it.
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK
                                    | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK
                                    | GDK_KEY_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK);
    gtk_container_add(GTK_CONTAINER(window), area);
    // Placed before it is shown, with the content's position because of the static gravity.
    gtk_window_move(GTK_WINDOW(window), options.x, options.y);

    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), mImpl);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnWindowButton), mImpl);
    g_signal_connect(area, "button-release-event", G_CALLBACK(OnWindowButton), mImpl);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), mImpl);
    g_signal_connect(area, "scroll-event", G_CALLBACK(OnScroll), mImpl);
    g_signal_connect(area, "grab-broken-event", G_CALLBACK(OnWindowGrabBroken), mImpl);
    g_signal_connect(area, "realize", G_CALLBACK(OnRealize), mImpl);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnWindowKey), mImpl);
    g_signal_connect(window, "key-release-event", G_CALLBACK(OnWindowKey), mImpl);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActive), mImpl);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnWindowDelete), mImpl);
    g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), mImpl);
    g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), mImpl);
    if (options.acceptDrops) {
        // No default behaviour: highlighting, answers to motion and the drop are all handled by
        // the four handlers below.
        gtk_drag_dest_set(area, GtkDestDefaults(0), nullptr, 0, GDK_ACTION_COPY);
        gtk_drag_dest_add_uri_targets(area);
        g_signal_connect(area, "drag-motion", G_CALLBACK(OnDragMotion), mImpl);
        g_signal_connect(area, "drag-drop", G_CALLBACK(OnDragDrop), mImpl);
        g_signal_connect(area, "drag-data-received", G_CALLBACK(OnDragData), mImpl);
        g_signal_connect(area, "drag-leave", G_CALLBACK(OnDragLeave), mImpl);
    }
    gtk_widget_show(area);
    // Added last, once the window is fully set up.
    LiveWindows().insert(mImpl);
}

CWindow::~CWindow()
{
    // From here on no callback reaches the listener; the toolkit's window may outlive us
    // until the handlers on the stack have returned.
    mImpl->listener = nullptr;
    GtkWidget* window = mImpl->window;
    // Hidden at once, so it leaves the screen even when destroying waits.
    gtk_widget_hide(window);
    if (HandlerDepth() > 0) {
        // The extra reference keeps the window alive until the idle call has destroyed it.
        g_object_ref(window);
        AddIdle([window] {
            gtk_widget_destroy(window);
            g_object_unref(window);
            return false;
        });
    } else {
        gtk_widget_destroy(window);
    }
}

void CWindow::Show()
{
    gtk_widget_show(mImpl->window);
}

void CWindow::Present()
{
    // Raises the window; the area then takes the focus inside it so keys reach the handlers.
    gtk_window_present(GTK_WINDOW(mImpl->window));
    gtk_widget_grab_focus(mImpl->area);
    // A window not yet mapped cannot take the focus, so this is left to OnMapped.
    if (gtk_widget_get_mapped(mImpl->window))
        TakeFocus(mImpl);
    else
        mImpl->focusOnMap = true;
}

void CWindow::Hide()
{
    gtk_widget_hide(mImpl->window);
}

bool CWindow::IsVisible() const
{
    return gtk_widget_get_visible(mImpl->window);
}

bool CWindow::IsActive() const
{
    return gtk_window_is_active(GTK_WINDOW(mImpl->window));
}

void CWindow::PostCloseRequest()
{
    GdkWindow* gdkWindow = gtk_widget_get_window(mImpl->window);
    // Nothing happens before the window is realized.
    if (gdkWindow == nullptr)
        return;
    // A queued close, handled later by the loop like a window manager's: through HandleEvent and
    // then the delete handler.
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // The event holds its own reference, which gdk_event_free releases; the queued copy keeps one
    // too.
    event->any.window = GDK_WINDOW(g_object_ref(gdkWindow));
    event->any.send_event = TRUE;
    gdk_event_put(event);
    gdk_event_free(event);
}

void CWindow::SetModal(bool modal)
{
    gtk_window_set_modal(GTK_WINDOW(mImpl->window), modal);
}

void CWindow::SetTransientFor(const CWindow* parent)
{
    gtk_window_set_transient_for(GTK_WINDOW(mImpl->window), parent != nullptr ? GTK_WINDOW(parent->mImpl->window) : nullptr);
}

void CWindow::SetTitle(const std::string& utf8)
{
    gtk_window_set_title(GTK_WINDOW(mImpl->window), utf8.c_str());
}

std::string CWindow::Title() const
{
    const char* title = gtk_window_get_title(GTK_WINDOW(mImpl->window));
    return title != nullptr ? title : "";
}

void CWindow::Resize(int width, int height)
{
    // The size request sets the content; the window resize follows at once, both clamped to at
    // least 1.
    gtk_widget_set_size_request(mImpl->area, std::max(width, 1), std::max(height, 1));
    gtk_window_resize(GTK_WINDOW(mImpl->window), std::max(width, 1), std::max(height, 1));
}

void CWindow::Move(int x, int y)
{
    gtk_window_move(GTK_WINDOW(mImpl->window), x, y);
}

bool CWindow::Origin(int& x, int& y) const
{
    // The area's top-left corner in root coordinates; false, leaving x and y untouched, while the
    // area is not mapped.
    GdkWindow* window = gtk_widget_get_window(mImpl->area);
    if (window == nullptr || !gtk_widget_get_mapped(mImpl->area))
        return false;
    gdk_window_get_origin(window, &x, &y);
    return true;
}

void CWindow::Size(int& width, int& height) const
{
    // The requested content size, as set by the constructor or Resize, not the allocation.
    gtk_widget_get_size_request(mImpl->area, &width, &height);
}

void CWindow::Invalidate(const Draw::SRect* rect)
{
    // Null redraws the whole area; an empty or negative rectangle redraws nothing.
    if (rect == nullptr)
        gtk_widget_queue_draw(mImpl->area);
    else if (rect->width > 0 && rect->height > 0)
        gtk_widget_queue_draw_area(mImpl->area, rect->x, rect->y, rect->width, rect->height);
}

void CWindow::RedrawNow(const Draw::SRect* rect)
{
    Invalidate(rect);
    // Paints the pending area now and flushes it to the display, without waiting for the loop.
    if (GdkWindow* window = gtk_widget_get_window(mImpl->area)) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(window, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gdk_display_flush(gdk_window_get_display(window));
    }
}

void CWindow::SetCursor(ECursor cursor)
{
    // The same cursor again does nothing.
    if (mImpl->cursor == cursor)
        return;
    mImpl->cursor = cursor;
    ApplyCursor(mImpl);
}

CWindow::ECursor CWindow::Cursor() const
{
    return mImpl->cursor;
}

void CWindow::ResetAllCursors()
{
    for (CWindow::SImpl* impl : LiveWindows()) {
        // Only windows with another cursor are changed; the busy flag is left as it is.
        if (impl->cursor != ECursor::Arrow) {
            impl->cursor = ECursor::Arrow;
            ApplyCursor(impl);
        }
    }
}

void CWindow::KeepOnScreen()
{
    KeepInsideWorkArea(mImpl);
}

bool CWindow::SendSmoothScroll(int x, int y, double dx, double dy, unsigned time)
{
    // Needs a realized area; false otherwise.
    GdkWindow* target = gtk_widget_get_window(mImpl->area);
    if (target == nullptr)
        return false;
    // A synthetic smooth scroll sent straight into the area, so it passes through OnScroll and its
    // step sums; the time given counts for the pause rule.
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(target));
    event->scroll.send_event = TRUE;
    event->scroll.time = time;
    event->scroll.x = x;
    event->scroll.y = y;
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    event->scroll.delta_x = dx;
    event->scroll.delta_y = dy;
    if (GdkDevice* pointer = Pointer())
        gdk_event_set_device(event, pointer);
    // True when the listener took the scroll.
    const bool taken = gtk_widget_event(mImpl->area, event);
    gdk_event_free(event);
    return taken;
}

unsigned long CWindow::NativeId() const
{
    GdkWindow* window = gtk_widget_get_window(mImpl->window);
    // The X window id, or 0 before the window is realized.
    return window != nullptr ? gdk_x11_window_get_xid(window) : 0;
}

bool IsButtonDown()
{
    return (CurrentState() & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

bool PointerPosition(int& x, int& y)
{
    GdkDevice* pointer = Pointer();
    if (pointer == nullptr)
        return false;
    // Position on the screen, in root coordinates.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return true;
}

void Beep()
{
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_beep(display);
}

void InvalidateAllWindows()
{
    for (CWindow::SImpl* impl : LiveWindows())
        gtk_widget_queue_draw(impl->area);
}

bool CWindow::FrameExtents(int& left, int& top, int& right, int& bottom) const
{
    left = top = right = bottom = 0;
    GdkWindow* window = gtk_widget_get_window(mImpl->window);
    // Works only on an X11 window; the output values stay 0 on failure.
    if (window == nullptr || !GDK_IS_X11_WINDOW(window))
        return false;
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const gboolean got = gdk_property_get(window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                          gdk_atom_intern_static_string("CARDINAL"), 0, 16, FALSE, &type, &format,
                                          &length, &data);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Format 32 comes as longs, whatever their size; the order is left, right, top, bottom.
    const bool found = got && format == 32 && data != nullptr && length >= gint(4 * sizeof(long));
    if (found) {
        const long* values = reinterpret_cast<const long*>(data);
        left = static_cast<int>(values[0]);
        right = static_cast<int>(values[1]);
        top = static_cast<int>(values[2]);
        bottom = static_cast<int>(values[3]);
    }
    g_free(data);
    return found;
}

void ProcessUpdates()
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_all_updates();
    G_GNUC_END_IGNORE_DEPRECATIONS
}

bool AnyWindowActive()
{
    for (CWindow::SImpl* impl : LiveWindows())
        if (gtk_window_is_active(GTK_WINDOW(impl->window)))
            return true;
    return false;
}

bool IsBusyCursorOn()
{
    return sBusy;
}

void SetBusyCursor(bool busy)
{
    if (sBusy == busy)
        return;
    sBusy = busy;
    // Each window shows the busy cursor while on; turning it off brings back the cursor each one
    // asked for.
    for (CWindow::SImpl* impl : LiveWindows())
        ApplyCursor(impl);
    // Shown now: the loop is about to be blocked.
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_flush(display);
}

}  // namespace Platform::Ui
