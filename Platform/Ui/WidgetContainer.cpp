// Our view: a container with a window of its own that places each child at its frame and,
// when it is resized, moves or stretches the children bound to its right and bottom edges.
// Instances of registered classes derive from it and hand their signals to the program.

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/WidgetPrivate.h"

#include <algorithm>
#include <cmath>

namespace Platform::Ui::Private {
namespace {

// The GtkContainer must stay the first member so the pointer casts in AsView hold. `children`
// keeps add order; width and height are the last allocation and count only once `sized` is set;
// adjustments and changedIds pair by axis, 0 horizontal and 1 vertical. `updating` is raised while
// UpdateScrollInfoOf configures the adjustments, so their value-changed signals are not reported
// back as ScrollTo.
struct QxView {
    GtkContainer parent;
    GList* children;
    int width;
    int height;
    bool sized;
    GtkAdjustment* adjustments[2];  // horizontal, vertical
    gulong changedIds[2];
    bool updating;
};
struct QxViewClass {
    GtkContainerClass parent;
};

// The scrollable interface needs no methods here; its adjustment and policy properties are
// overridden in qx_view_class_init and served by ViewSetProperty and ViewGetProperty.
void ScrollableInit(GtkScrollableInterface*) {}

// A container subclass that is also scrollable, so a scroller hands it adjustments instead of
// wrapping it in a viewport.
G_DEFINE_TYPE_WITH_CODE(QxView, qx_view, GTK_TYPE_CONTAINER,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_SCROLLABLE, ScrollableInit))

enum { kPropHAdjustment = 1, kPropVAdjustment, kPropHPolicy, kPropVPolicy };

// A plain cast with no type check; every caller in this file passes a view.
QxView* AsView(GtkWidget* w) { return reinterpret_cast<QxView*>(w); }
// Declared ahead because SetAdjustment and ViewSizeAllocate call it before its definition at the
// end of the anonymous namespace.
void UpdateScrollInfoOf(GtkWidget* widget);

// Gives a child its stored frame: the origin rounded down, the size truncated and kept at least 1
// pixel. Example: frame (10.7, 3.2, 0.5, 40.9) becomes x 10, y 3, width 1, height 40. The
// preferred size is asked for first because GTK 3 warns when a widget is allocated without a size
// request.
void AllocateChild(GtkWidget* child) {
    const SWidgetData& data = DataOf(child);
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(child, &minimum, nullptr);
    GtkAllocation a;
    a.x = static_cast<int>(std::floor(data.frame.x));
    a.y = static_cast<int>(std::floor(data.frame.y));
    a.width = std::max(1, static_cast<int>(data.frame.width));
    a.height = std::max(1, static_cast<int>(data.frame.height));
    gtk_widget_size_allocate(child, &a);
}

QxView* AsView(GtkWidget* w);

// Reports a scroll bar move as ScrollTo carrying both axes, so the class always gets the whole new
// origin; a missing adjustment counts as 0. Values set by UpdateScrollInfoOf are skipped through
// `updating`, and a view whose data has no hooks gets nothing.
void AdjustmentChanged(GtkAdjustment*, gpointer data) {
    GtkWidget* widget = GTK_WIDGET(data);
    QxView* view = AsView(widget);
    if (view->updating) return;
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::ScrollTo;
    signal.x = view->adjustments[0] ? gtk_adjustment_get_value(view->adjustments[0]) : 0;
    signal.y = view->adjustments[1] ? gtk_adjustment_get_value(view->adjustments[1]) : 0;
    SWidgetData* data2 = FindData(widget);
    if (data2 && data2->hooks) DeliverSignal(R(widget), signal);
}

// Replaces one axis's adjustment. The old one loses this view's handler and reference; a null one
// is swapped for an empty adjustment, so the slot is filled after any set; the new one is sunk and
// referenced, so the view holds it until a later set or ViewDispose. Setting the same adjustment
// again returns early, which also keeps its handler from being connected twice. The new adjustment
// is then configured from the class's scroll information.
void SetAdjustment(GtkWidget* widget, int axis, GtkAdjustment* adjustment) {
    QxView* view = AsView(widget);
    if (view->adjustments[axis] == adjustment) return;
    if (view->adjustments[axis]) {
        g_signal_handler_disconnect(view->adjustments[axis], view->changedIds[axis]);
        g_object_unref(view->adjustments[axis]);
    }
    if (!adjustment) adjustment = gtk_adjustment_new(0, 0, 0, 0, 0, 0);
    view->adjustments[axis] = GTK_ADJUSTMENT(g_object_ref_sink(adjustment));
    view->changedIds[axis] = g_signal_connect(adjustment, "value-changed", G_CALLBACK(AdjustmentChanged), widget);
    UpdateScrollInfoOf(widget);
}

// The policies are accepted and ignored; ViewGetProperty reports the minimum policy whatever was
// set.
void ViewSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    switch (id) {
    case kPropHAdjustment: SetAdjustment(GTK_WIDGET(object), 0, GTK_ADJUSTMENT(g_value_get_object(value))); break;
    case kPropVAdjustment: SetAdjustment(GTK_WIDGET(object), 1, GTK_ADJUSTMENT(g_value_get_object(value))); break;
    case kPropHPolicy:
    case kPropVPolicy: break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void ViewGetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    QxView* view = AsView(GTK_WIDGET(object));
    switch (id) {
    case kPropHAdjustment: g_value_set_object(value, view->adjustments[0]); break;
    case kPropVAdjustment: g_value_set_object(value, view->adjustments[1]); break;
    case kPropHPolicy:
    case kPropVPolicy: g_value_set_enum(value, GTK_SCROLL_MINIMUM); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

// The view has a window of its own (see qx_view_init) placed at its allocation. The event mask
// selects the exposure, button, motion, key, focus, crossing and scroll events; without it the
// handlers below would not be called. Registering the window makes its events go to this widget.
void ViewRealize(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    gtk_widget_set_realized(widget, TRUE);
    GdkWindowAttr attributes{};
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                            GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK |
                            GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_ENTER_NOTIFY_MASK |
                            GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(widget, window);
    gtk_widget_register_window(widget, window);
}

// When the size differs from a previous allocation, bound children follow the change: one bound
// left and right grows by it (never below 0), one bound right only moves by it; likewise
// vertically. Example: from 200 to 260 wide, dw is 60, so a right-bound child at x 150 moves to
// 210 and a left-and-right-bound child 100 wide becomes 160. The first allocation moves nothing,
// as there is no earlier size to compare.
void ViewSizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    QxView* view = AsView(widget);
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                               allocation->width, allocation->height);
    if (view->sized && (view->width != allocation->width || view->height != allocation->height)) {
        const double dw = allocation->width - view->width;
        const double dh = allocation->height - view->height;
        for (GList* l = view->children; l; l = l->next) {
            SWidgetData& d = DataOf(GTK_WIDGET(l->data));
            if (d.bindRight && d.bindLeft) d.frame.width = std::max(0.0, d.frame.width + dw);
            else if (d.bindRight) d.frame.x += dw;
            if (d.bindBottom && d.bindTop) d.frame.height = std::max(0.0, d.frame.height + dh);
            else if (d.bindBottom) d.frame.y += dh;
        }
    }
    // A view inside another view keeps the frame its parent placed it at; any other view takes its
    // allocation as its frame, at origin 0, 0.
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!IsView(parent)) {
        // A window's content or a scrolled child: its frame is what the toolkit gives it.
        SWidgetData& own = DataOf(widget);
        own.frame = {0, 0, double(allocation->width), double(allocation->height)};
    }
    // Taken before the stored size is overwritten; it gates both the scroll update and Resized, so
    // neither repeats for an allocation of unchanged size.
    const bool changed = !view->sized || view->width != allocation->width || view->height != allocation->height;
    view->sized = true;
    view->width = allocation->width;
    view->height = allocation->height;
    // Children are allocated after the bound frames were adjusted above, so they land at their new
    // places.
    for (GList* l = view->children; l; l = l->next) AllocateChild(GTK_WIDGET(l->data));
    // The scroll bars are set before Resized goes out, so a Resized handler already sees them
    // matching the new size.
    if (changed) UpdateScrollInfoOf(widget);
    if (changed) {
        SWidgetSignal signal;
        signal.kind = SWidgetSignal::Resized;
        signal.width = allocation->width;
        signal.height = allocation->height;
        if (FindData(widget) && FindData(widget)->hooks) DeliverSignal(R(widget), signal);
    }
}

// Every view asks for 1 by 1 pixel whatever its children hold, so its size comes wholly from what
// its parent allocates.
void ViewPreferred(GtkWidget*, gint* minimum, gint* natural) {
    *minimum = 1;
    *natural = 1;
}

// The class draws first, between save and restore so state it sets on the context (clip,
// transform, source) does not reach the children, which the container's default handler then
// paints on top.
gboolean ViewDraw(GtkWidget* widget, cairo_t* cr) {
    SWidgetData* data = FindData(widget);
    if (data && data->hooks) {
        SWidgetSignal signal;
        signal.kind = SWidgetSignal::Draw;
        signal.context = cr;
        cairo_save(cr);
        DeliverSignal(R(widget), signal);
        cairo_restore(cr);
    }
    return GTK_WIDGET_CLASS(qx_view_parent_class)->draw(widget, cr);
}

// True only when the view has hooks and DeliverSignal reports the signal handled; false lets the
// toolkit's default handling go on.
bool Deliver(GtkWidget* widget, const SWidgetSignal& signal) {
    SWidgetData* data = FindData(widget);
    return data && data->hooks && DeliverSignal(R(widget), signal);
}

gboolean ViewButtonPress(GtkWidget* widget, GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_2BUTTON_PRESS &&
        event->type != GDK_3BUTTON_PRESS)
        return FALSE;
    // The toolkit reports a double click as a second press followed by a 2BUTTON event;
    // the second press already carries the count, so the extra event is dropped.
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::ButtonPress;
    signal.x = event->x;
    signal.y = event->y;
    signal.rootX = event->x_root;
    signal.rootY = event->y_root;
    signal.button = event->button;
    signal.modifiers = Modifiers(event->state);
    signal.clickCount = 1;
    // Click counts are kept here in statics shared by all views: a press counts as the next click
    // when it lands on the same widget within the double-click time and less than 5 pixels from
    // the previous press on each axis. Example: three presses 200 ms apart at one spot give 1, 2,
    // 3; a fourth 6 pixels away starts over at 1.
    static guint32 lastTime = 0;
    static GtkWidget* lastWidget = nullptr;
    static unsigned lastCount = 0;
    static double lastX = 0, lastY = 0;
    // 400 ms stays only if the settings lookup does not fill it.
    gint doubleTime = 400;
    g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &doubleTime, nullptr);
    if (lastWidget == widget && event->time - lastTime <= static_cast<guint32>(doubleTime) &&
        std::fabs(event->x - lastX) < 5 && std::fabs(event->y - lastY) < 5)
        signal.clickCount = lastCount + 1;
    lastWidget = widget;
    lastTime = event->time;
    lastCount = signal.clickCount;
    lastX = event->x;
    lastY = event->y;
    // Focus moves to the view before the class sees the press, so its handler already finds the
    // view focused.
    if (gtk_widget_get_can_focus(widget) && gtk_widget_get_focus_on_click(widget) &&
        !gtk_widget_has_focus(widget))
        gtk_widget_grab_focus(widget);
    return Deliver(widget, signal);
}

gboolean ViewButtonRelease(GtkWidget* widget, GdkEventButton* event) {
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::ButtonRelease;
    signal.x = event->x;
    signal.y = event->y;
    signal.button = event->button;
    signal.modifiers = Modifiers(event->state);
    return Deliver(widget, signal);
}

gboolean ViewMotion(GtkWidget* widget, GdkEventMotion* event) {
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::Motion;
    signal.x = event->x;
    signal.y = event->y;
    signal.modifiers = Modifiers(event->state);
    return Deliver(widget, signal);
}

// A key the class handles stops here; otherwise the parent class's handler runs.
gboolean ViewKeyPress(GtkWidget* widget, GdkEventKey* event) {
    if (Deliver(widget, KeySignal(event))) return TRUE;
    return GTK_WIDGET_CLASS(qx_view_parent_class)->key_press_event(widget, event);
}

// Focus changes are only reported; FALSE lets the toolkit's own focus handling go on.
gboolean ViewFocus(GtkWidget* widget, GdkEventFocus* event) {
    SWidgetSignal signal;
    signal.kind = event->in ? SWidgetSignal::FocusIn : SWidgetSignal::FocusOut;
    Deliver(widget, signal);
    return FALSE;
}

// Children are kept in add order, which is the order forall visits them and so the order the
// default draw paints them.
void ViewAdd(GtkContainer* container, GtkWidget* child) {
    QxView* view = AsView(GTK_WIDGET(container));
    view->children = g_list_append(view->children, child);
    gtk_widget_set_parent(child, GTK_WIDGET(container));
}

// Widgets that are not children are ignored. A resize is queued only when a visible child left,
// since a hidden one took no space.
void ViewRemove(GtkContainer* container, GtkWidget* child) {
    QxView* view = AsView(GTK_WIDGET(container));
    if (!g_list_find(view->children, child)) return;
    const bool visible = gtk_widget_get_visible(child);
    gtk_widget_unparent(child);
    view->children = g_list_remove(view->children, child);
    if (visible) gtk_widget_queue_resize(GTK_WIDGET(container));
}

// Walks a copy so a callback may remove children, as destroying the view does, without breaking
// the walk.
void ViewForall(GtkContainer* container, gboolean, GtkCallback callback, gpointer data) {
    QxView* view = AsView(GTK_WIDGET(container));
    GList* copy = g_list_copy(view->children);
    for (GList* l = copy; l; l = l->next) callback(GTK_WIDGET(l->data), data);
    g_list_free(copy);
}

// Dispose may run more than once: adjustments are set to null and `destructed` is raised so each
// is released, and the destruct hook called, only once. The object pointer is cleared from the
// data before the hook gets it.
void ViewDispose(GObject* object) {
    GtkWidget* widget = GTK_WIDGET(object);
    QxView* view = AsView(widget);
    for (int axis = 0; axis < 2; ++axis)
        if (view->adjustments[axis]) {
            g_signal_handler_disconnect(view->adjustments[axis], view->changedIds[axis]);
            g_object_unref(view->adjustments[axis]);
            view->adjustments[axis] = nullptr;
        }
    SWidgetData* data = FindData(widget);
    if (data && data->hooks && !data->destructed) {
        data->destructed = true;
        void* instanceObject = data->object;
        data->object = nullptr;
        const SWidgetClassHooks* hooks = data->hooks;
        RunGuarded([&] {
            if (hooks->destruct) hooks->destruct(R(widget), instanceObject);
        });
    }
    G_OBJECT_CLASS(qx_view_parent_class)->dispose(object);
}

// Child property ids start at 1 because 0 is not a valid property id; qx_view_class_init installs
// them in this order.
enum { kChildX = 1, kChildY, kChildWidth, kChildHeight };

// The int value goes into the double frame; a resize is queued so the child is placed at its new
// frame, even for an id that changed nothing.
void ViewSetChildProperty(GtkContainer* container, GtkWidget* child, guint id, const GValue* value, GParamSpec*) {
    SFrame& f = DataOf(child).frame;
    const double v = g_value_get_int(value);
    if (id == kChildX) f.x = v;
    else if (id == kChildY) f.y = v;
    else if (id == kChildWidth) f.width = v;
    else if (id == kChildHeight) f.height = v;
    gtk_widget_queue_resize(GTK_WIDGET(container));
}

// The frame is reported truncated to int; any id other than the first three reads the height.
void ViewGetChildProperty(GtkContainer*, GtkWidget* child, guint id, GValue* value, GParamSpec*) {
    const SFrame& f = DataOf(child).frame;
    const double v = id == kChildX ? f.x : id == kChildY ? f.y : id == kChildWidth ? f.width : f.height;
    g_value_set_int(value, int(v));
}

void qx_view_class_init(QxViewClass* klass) {
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    objectClass->dispose = ViewDispose;
    objectClass->set_property = ViewSetProperty;
    objectClass->get_property = ViewGetProperty;
    g_object_class_override_property(objectClass, kPropHAdjustment, "hadjustment");
    g_object_class_override_property(objectClass, kPropVAdjustment, "vadjustment");
    g_object_class_override_property(objectClass, kPropHPolicy, "hscroll-policy");
    g_object_class_override_property(objectClass, kPropVPolicy, "vscroll-policy");
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->realize = ViewRealize;
    widgetClass->size_allocate = ViewSizeAllocate;
    widgetClass->get_preferred_width = ViewPreferred;
    widgetClass->get_preferred_height = ViewPreferred;
    widgetClass->draw = ViewDraw;
    widgetClass->button_press_event = ViewButtonPress;
    widgetClass->button_release_event = ViewButtonRelease;
    widgetClass->motion_notify_event = ViewMotion;
    widgetClass->key_press_event = ViewKeyPress;
    widgetClass->focus_in_event = ViewFocus;
    widgetClass->focus_out_event = ViewFocus;
    GtkContainerClass* containerClass = GTK_CONTAINER_CLASS(klass);
    containerClass->add = ViewAdd;
    containerClass->remove = ViewRemove;
    containerClass->forall = ViewForall;
    // The frame of a child, so that interface files place the children of a view.
    containerClass->set_child_property = ViewSetChildProperty;
    containerClass->get_child_property = ViewGetChildProperty;
    // Index plus 1 gives kChildX to kChildHeight, so the names must stay in this order.
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i)
        gtk_container_class_install_child_property(
            containerClass, guint(i + 1),
            g_param_spec_int(names[i], names[i], names[i], -32768, 32767, 0, G_PARAM_READWRITE));
}

// A window of its own must be declared before realize, which ViewRealize relies on.
void qx_view_init(QxView* view) {
    gtk_widget_set_has_window(GTK_WIDGET(view), TRUE);
    view->children = nullptr;
    view->adjustments[0] = view->adjustments[1] = nullptr;
    view->changedIds[0] = view->changedIds[1] = 0;
    view->updating = false;
    view->sized = false;
    view->width = 0;
    view->height = 0;
}

// Sets the scroll bars from what the view's class reports; a view of no class, or one that
// does not answer, does not scroll.
void UpdateScrollInfoOf(GtkWidget* widget) {
    QxView* view = AsView(widget);
    // A view no scroller has given adjustments has nothing to update.
    if (!view->adjustments[0] && !view->adjustments[1]) return;
    SScrollInfo info;
    // The class starts from the view's own size as image size, with zero line sizes and origin,
    // and may change any of them in its ScrollInfo handler.
    info.imageWidth = view->width;
    info.imageHeight = view->height;
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::ScrollInfo;
    signal.scroll = &info;
    SWidgetData* data = FindData(widget);
    if (data && data->hooks) DeliverSignal(R(widget), signal);
    // Keeps AdjustmentChanged from reporting the values set below as ScrollTo.
    view->updating = true;
    const double sizes[2] = {double(view->width), double(view->height)};
    const double images[2] = {info.imageWidth, info.imageHeight};
    const double lines[2] = {info.lineWidth, info.lineHeight};
    const double origins[2] = {info.originX, info.originY};
    for (int axis = 0; axis < 2; ++axis) {
        GtkAdjustment* a = view->adjustments[axis];
        if (!a) continue;
        const double page = sizes[axis];
        const double upper = std::max(images[axis], page);
        gtk_adjustment_configure(a, std::clamp(origins[axis], 0.0, std::max(0.0, upper - page)), 0, upper,
                                 std::max(1.0, lines[axis]), std::max(1.0, page * 0.9), page);
    }
    view->updating = false;
}

}  // namespace

void UpdateScrollInfo(GtkWidget* widget) {
    // Any widget other than a view is ignored.
    if (IsView(widget)) UpdateScrollInfoOf(widget);
}

GType ViewGetType() { return qx_view_get_type(); }

// False for null, so a missing parent may be passed.
bool IsView(GtkWidget* widget) { return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, qx_view_get_type()); }

void RelayoutView(GtkWidget* view) {
    // The queued resize leads to ViewSizeAllocate placing the children at their frames again.
    if (IsView(view)) gtk_widget_queue_resize(view);
}

}  // namespace Platform::Ui::Private
