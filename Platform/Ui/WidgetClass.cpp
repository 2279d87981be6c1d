/*
 * Registers view subclasses under a class id. Each is a GType derived from the view type, paired
 * with an SClass that holds the hooks. CreateInstance makes a widget of that type, runs the
 * construct hook and stores the hooks and object in the widget's data. DeliverSignal and
 * DeliverToInstance later pass signals on to that object. TrackPointer follows a drag until the
 * button is released, either under a pointer grab in a nested loop or through a tracker set for
 * testing.
 */
#include "Platform/Ui/WidgetClass.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetPrivate.h"

#include <map>
#include <memory>

namespace Platform::Ui {

using namespace Private;

namespace {

// Owned by Classes() and never removed here, so the hooks pointer each instance stores stays
// valid.
struct SClass {
    GType type = 0;
    std::string id;
    SWidgetClassHooks hooks;
};

std::map<std::string, std::unique_ptr<SClass>>& Classes() {
    static std::map<std::string, std::unique_ptr<SClass>> classes;
    return classes;
}

// A toolkit type name from a class id: letters and digits kept, anything else '_'.
std::string TypeName(const std::string& classId) {
    // "my.list-1" becomes "QxView_my_list_1". Ids differing only in such characters map to the
    // same name and so share one GType.
    std::string name = "QxView_";
    for (char c : classId) name += g_ascii_isalnum(c) ? c : '_';
    return name;
}

PointerTracker& Tracker() {
    static PointerTracker tracker;
    return tracker;
}

}  // namespace

bool RegisterWidgetClass(const std::string& classId, SWidgetClassHooks hooks) {
    if (classId.empty()) return false;
    // Registering the same id again keeps the first hooks and reports success.
    if (Classes().count(classId)) return true;
    const std::string typeName = TypeName(classId);
    GType type = g_type_from_name(typeName.c_str());
    // An existing type of that name is reused; a new one copies the view type's sizes and has no
    // init functions of its own.
    if (!type) {
        GTypeQuery query;
        g_type_query(ViewGetType(), &query);
        type = g_type_register_static_simple(ViewGetType(), g_intern_string(typeName.c_str()), query.class_size,
                                             nullptr, query.instance_size, nullptr, GTypeFlags(0));
    }
    if (!type) return false;
    auto c = std::make_unique<SClass>();
    c->type = type;
    c->id = classId;
    c->hooks = std::move(hooks);
    Classes()[classId] = std::move(c);
    return true;
}

bool IsWidgetClassRegistered(const std::string& classId) { return Classes().count(classId) != 0; }

WidgetRef CreateInstance(const std::string& classId, void* initData) {
    auto it = Classes().find(classId);
    if (it == Classes().end()) return nullptr;
    SClass& c = *it->second;
    GtkWidget* w = GTK_WIDGET(g_object_new(c.type, nullptr));
    // Sinks the floating reference, so the returned widget carries one reference owned by the
    // caller.
    g_object_ref_sink(w);
    gtk_widget_show(w);  // views are visible from the start, as stock widgets are
    SWidgetData& data = DataOf(w);
    data.kind = EWidgetKind::View;
    void* object = nullptr;
    if (c.hooks.construct) object = RunGuardedFor<void*>(nullptr, [&] { return c.hooks.construct(R(w), initData); });
    // A missing construct hook or a null object drops the widget and returns null.
    if (!object) {
        g_object_unref(w);
        return nullptr;
    }
    // Points into the SClass, which outlives the instance.
    data.hooks = &c.hooks;
    data.object = object;
    return R(w);
}

std::string ClassIdOf(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return {};
    const GType type = G_OBJECT_TYPE(W(widget));
    // A linear search. When two ids share a type, the first in the map's key order is returned.
    for (const auto& [id, c] : Classes())
        if (c->type == type) return id;
    return {};
}

void* InstanceObject(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return nullptr;
    SWidgetData* d = FindData(W(widget));
    // A widget without hooks yields null even if its data holds an object.
    return d && d->hooks ? d->object : nullptr;
}

bool DeliverSignal(WidgetRef widget, const SWidgetSignal& signal) {
    if (!WidgetIsValid(widget)) return false;
    SWidgetData* d = FindData(W(widget));
    if (!d || !d->hooks || !d->object || !d->hooks->signal) return false;
    // The handler may let go of the instance; our reference keeps it until we return.
    g_object_ref(W(widget));
    const SWidgetClassHooks* hooks = d->hooks;
    void* object = d->object;
    const bool handled = RunGuardedFor(false, [&] { return hooks->signal(object, signal); });
    g_object_unref(W(widget));
    return handled;
}

namespace Private {

bool DeliverToInstance(GtkWidget* widget, const SWidgetSignal& signal) {
    // Starts at the widget itself and walks up, so events in plain child widgets reach the nearest
    // enclosing instance.
    for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
        SWidgetData* d = FindData(w);
        if (d && d->hooks) return DeliverSignal(R(w), signal);
    }
    return false;
}

}  // namespace Private

void UpdateScrollInfo(WidgetRef view) {
    if (WidgetIsValid(view)) Private::UpdateScrollInfo(W(view));
}

void SetPointerTrackerForTesting(PointerTracker tracker) { Tracker() = std::move(tracker); }

void TrackPointer(WidgetRef widget, const std::function<void(double x, double y)>& moved, double& releaseX,
                  double& releaseY) {
    releaseX = releaseY = 0;
    if (!WidgetIsValid(widget)) return;
    // With a test tracker, each unreleased step is passed to `moved`, and the release step's
    // coordinates are the result. There is no grab and no nested loop.
    if (Tracker()) {
        for (;;) {
            const STrackStep step = Tracker()(widget);
            releaseX = step.x;
            releaseY = step.y;
            if (step.released) return;
            moved(step.x, step.y);
        }
    }
    GtkWidget* w = W(widget);
    GdkWindow* window = gtk_widget_get_window(w);
    // A widget without a window returns with the release point left at (0, 0).
    if (!window) return;
    // Keeps the widget alive while the nested loop runs callbacks that may release it.
    g_object_ref(w);
    // Lives on this stack frame; all three handlers are disconnected before it goes.
    struct SState {
        CNestedLoop loop;
        GtkWidget* widget;
        const std::function<void(double, double)>* moved;
        double x = 0, y = 0;
        bool done = false;
    } state;
    state.widget = w;
    state.moved = &moved;
    // The widget's own coordinates from an event of any of its windows.
    auto toWidget = [](GtkWidget* widget, GdkEvent* event, double& x, double& y) {
        double rx = 0, ry = 0;
        gdk_event_get_root_coords(event, &rx, &ry);
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
        x = rx - ox;
        y = ry - oy;
    };
    // Coordinates are relative to the widget's window origin, from the event's root position.
    // Motion calls `moved`, and a release or a broken grab ends the loop. Once done, further
    // events are passed on unhandled.
    auto handler = +[](GtkWidget* widget, GdkEvent* event, gpointer data) -> gboolean {
        auto* s = static_cast<SState*>(data);
        if (s->done) return FALSE;
        double rx = 0, ry = 0;
        gdk_event_get_root_coords(event, &rx, &ry);
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
        s->x = rx - ox;
        s->y = ry - oy;
        if (event->type == GDK_MOTION_NOTIFY) {
            RunGuarded([&] { (*s->moved)(s->x, s->y); });
            return TRUE;
        }
        if (event->type == GDK_BUTTON_RELEASE || event->type == GDK_GRAB_BROKEN) {
            s->done = true;
            s->loop.Quit();
            return TRUE;
        }
        return FALSE;
    };
    (void)toWidget;
    const gulong motion = g_signal_connect(w, "motion-notify-event", G_CALLBACK(handler), &state);
    const gulong release = g_signal_connect(w, "button-release-event", G_CALLBACK(handler), &state);
    const gulong broken = g_signal_connect(w, "grab-broken-event", G_CALLBACK(handler), &state);
    // The toolkit grab routes the application's events to this widget. The seat grab, with
    // owner_events FALSE, sends all pointer events to its window.
    gtk_grab_add(w);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr, nullptr);
    // The button may already be up (a click shorter than the way here).
    GdkModifierType mask;
    gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), nullptr, nullptr, &mask);
    // The loop runs only while a button is still held.
    if (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) state.loop.Run();
    {
        int x = 0, y = 0;
        gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), &x, &y, nullptr);
        // When no event ended the tracking, the pointer position read now is the release point;
        // otherwise the event's coordinates stand.
        if (!state.done) {
            state.x = x;
            state.y = y;
        }
    }
    // The grabs and handlers are undone before the results are written and the reference is
    // dropped.
    gdk_seat_ungrab(seat);
    gtk_grab_remove(w);
    g_signal_handler_disconnect(w, motion);
    g_signal_handler_disconnect(w, release);
    g_signal_handler_disconnect(w, broken);
    releaseX = state.x;
    releaseY = state.y;
    g_object_unref(w);
}

}  // namespace Platform::Ui
