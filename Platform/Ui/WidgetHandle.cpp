/*
 * Implements the widget interface on top of GTK, with each WidgetRef standing for a GtkWidget
 * converted by W and R. State that GTK has no place for (kind, frame, bindings, value range, id,
 * properties, image drawing options) lives in an SWidgetData attached to the GObject. DataOf
 * creates it on first write and GObject deletes it with the object; FindData only reads. Creation
 * functions sink the floating reference so the caller owns exactly one, and CWidgetHandle counts
 * those references. Frames are stored first and then applied either by the parent view's layout
 * after queue_resize or at once by PlaceNow, and GetFrame merges the stored frame with GTK's
 * allocation.
 */
#include "Platform/Ui/WidgetHandle.h"

#include "Platform/Draw/Image.h"
#include "Platform/Ui/WidgetList.h"
#include "Platform/Ui/WidgetPrivate.h"

#include <algorithm>
#include <cmath>

namespace Platform::Ui {

using namespace Private;

namespace Private {

// Returns null both for a null widget and for one that never had data attached, so read-only
// queries use this to avoid attaching data.
SWidgetData* FindData(GtkWidget* widget) {
    if (!widget) return nullptr;
    return static_cast<SWidgetData*>(g_object_get_data(G_OBJECT(widget), "qx-widget-data"));
}

// Creates the data on first use; the destroy notify deletes it when the object is finalized, so no
// caller frees it. Unlike FindData there is no null check, so the widget must be non-null.
SWidgetData& DataOf(GtkWidget* widget) {
    if (SWidgetData* data = FindData(widget)) return *data;
    auto* data = new SWidgetData;
    g_object_set_data_full(G_OBJECT(widget), "qx-widget-data", data,
                           [](gpointer p) { delete static_cast<SWidgetData*>(p); });
    return *data;
}

// Mod1 is taken as Alt. For example, a state of Shift plus Control gives kWidgetShift |
// kWidgetControl.
std::uint32_t Modifiers(guint state) {
    std::uint32_t m = 0;
    if (state & GDK_SHIFT_MASK) m |= kWidgetShift;
    if (state & GDK_CONTROL_MASK) m |= kWidgetControl;
    if (state & GDK_MOD1_MASK) m |= kWidgetAlt;
    if (state & GDK_LOCK_MASK) m |= kWidgetCapsLock;
    return m;
}

// Named keys get fixed control codes in `character` and no text, with main and keypad variants
// mapped alike. Any other key goes through its Unicode value.
SWidgetSignal KeySignal(const GdkEventKey* event) {
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::Key;
    signal.keyval = event->keyval;
    signal.modifiers = Modifiers(event->state);
    switch (event->keyval) {
    case GDK_KEY_Return: signal.character = 13; break;
    case GDK_KEY_KP_Enter: signal.character = 3; break;
    case GDK_KEY_Escape: signal.character = 27; break;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: signal.character = 9; break;
    case GDK_KEY_BackSpace: signal.character = 8; break;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: signal.character = 127; break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: signal.character = 1; break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: signal.character = 4; break;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: signal.character = 28; break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: signal.character = 29; break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: signal.character = 30; break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: signal.character = 31; break;
    default: {
        const gunichar c = gdk_keyval_to_unicode(event->keyval);
        // Only printable ASCII sets `character`; for example, U+00E9 leaves it at its default but
        // still gets text below.
        if (c >= 0x20 && c < 0x7F) signal.character = static_cast<unsigned char>(c);
        // Keys with no Unicode value give 0 here and so get neither a character nor text.
        if (c >= 0x20 && c != 0x7F) {
            char buffer[8];
            // g_unichar_to_utf8 writes no terminator, so the returned byte count bounds the
            // assign; 8 bytes covers its longest output.
            const int n = g_unichar_to_utf8(c, buffer);
            signal.text.assign(buffer, n);
        }
    }
    }
    return signal;
}

}  // namespace Private

void WidgetRetain(WidgetRef widget) {
    if (widget) g_object_ref(W(widget));
}
void WidgetRelease(WidgetRef widget) {
    if (widget) g_object_unref(W(widget));
}
// A null reference is invalid; otherwise this checks that the pointer is a GtkWidget instance.
bool WidgetIsValid(WidgetRef widget) { return widget && GTK_IS_WIDGET(W(widget)); }

// Does not add a reference, so the handle's destructor releases the one the caller passed in.
CWidgetHandle CWidgetHandle::Adopt(WidgetRef widget) {
    CWidgetHandle h;
    h.mWidget = widget;
    return h;
}
CWidgetHandle CWidgetHandle::Share(WidgetRef widget) {
    WidgetRetain(widget);
    return Adopt(widget);
}
CWidgetHandle::CWidgetHandle(const CWidgetHandle& other) : mWidget(other.mWidget) { WidgetRetain(mWidget); }
// Retains the new widget before releasing the old one, so self-assignment cannot drop the last
// reference.
CWidgetHandle& CWidgetHandle::operator=(const CWidgetHandle& other) {
    WidgetRef old = mWidget;
    mWidget = other.mWidget;
    WidgetRetain(mWidget);
    WidgetRelease(old);
    return *this;
}
CWidgetHandle::CWidgetHandle(CWidgetHandle&& other) noexcept : mWidget(other.mWidget) { other.mWidget = nullptr; }
// The self check keeps a self-move from releasing and then nulling its own widget.
CWidgetHandle& CWidgetHandle::operator=(CWidgetHandle&& other) noexcept {
    if (this != &other) {
        WidgetRelease(mWidget);
        mWidget = other.mWidget;
        other.mWidget = nullptr;
    }
    return *this;
}
CWidgetHandle::~CWidgetHandle() { WidgetRelease(mWidget); }
// After this the caller owns the reference and the handle is empty.
WidgetRef CWidgetHandle::Release() {
    WidgetRef w = mWidget;
    mWidget = nullptr;
    return w;
}

// A kind recorded at creation wins over type checks. Otherwise the GTK type decides in this order,
// with IsView tested before GtkWindow.
EWidgetKind KindOf(WidgetRef widget) {
    GtkWidget* w = W(widget);
    if (!WidgetIsValid(widget)) return EWidgetKind::Other;
    if (SWidgetData* d = FindData(w); d && d->kind != EWidgetKind::Other) return d->kind;
    if (IsView(w)) return EWidgetKind::View;
    if (GTK_IS_WINDOW(w)) return EWidgetKind::Window;
    if (GTK_IS_LABEL(w)) return EWidgetKind::Label;
    if (GTK_IS_ENTRY(w)) return EWidgetKind::Entry;
    if (GTK_IS_IMAGE(w)) return EWidgetKind::Image;
    if (GTK_IS_COMBO_BOX_TEXT(w)) return EWidgetKind::PopupButton;
    if (GTK_IS_TREE_VIEW(w)) return EWidgetKind::List;
    if (GTK_IS_SCROLLED_WINDOW(w)) return EWidgetKind::Scroller;
    return EWidgetKind::Other;
}

namespace {

// Turns GTK's floating reference into the caller's, so a container that later adds the widget
// holds a second reference of its own.
GtkWidget* Sink(GtkWidget* w, EWidgetKind kind) {
    g_object_ref_sink(w);
    DataOf(w).kind = kind;
    return w;
}

}  // namespace

WidgetRef CreateView() {
    // Shown at once, so it appears as soon as it is added to a visible parent.
    GtkWidget* view = Sink(GTK_WIDGET(g_object_new(ViewGetType(), nullptr)), EWidgetKind::View);
    gtk_widget_show(view);
    return R(view);
}

WidgetRef CreateStock(EWidgetKind kind) {
    GtkWidget* w = nullptr;
    switch (kind) {
    case EWidgetKind::View: return CreateView();
    case EWidgetKind::Label:
        w = gtk_label_new("");
        // Left-aligns the label text, which GTK centres by default.
        gtk_label_set_xalign(GTK_LABEL(w), 0);
        break;
    case EWidgetKind::Entry: w = gtk_entry_new(); break;
    case EWidgetKind::Image: w = gtk_image_new(); break;
    case EWidgetKind::PopupButton: w = gtk_combo_box_text_new(); break;
    case EWidgetKind::List: {
        // Items may hold items; columns are added by the program.
        GtkTreeStore* store = gtk_tree_store_new(1, G_TYPE_UINT);
        // The tree view takes its own reference on the model, so the unref below leaves the view
        // as the store's only owner.
        w = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
        g_object_unref(store);
        break;
    }
    case EWidgetKind::Scroller: w = gtk_scrolled_window_new(nullptr, nullptr); break;
    // A window made here gets an empty title and a 100×100 default size.
    case EWidgetKind::Window: return CreateWindow("", 100, 100);
    case EWidgetKind::Other: return nullptr;
    }
    // Shown before sinking so that it is visible once placed; a window is not shown here.
    gtk_widget_show(w);
    return R(Sink(w, kind));
}

// GTK owns a toplevel window until it is destroyed, and its reference is not floating, so the
// extra ref gives the caller its own. The window stays hidden until ShowWindow.
WidgetRef CreateWindow(const std::string& titleUtf8, int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref(window);  // the caller's reference; the toolkit keeps its own until destroyed
    DataOf(window).kind = EWidgetKind::Window;
    gtk_window_set_title(GTK_WINDOW(window), titleUtf8.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* content = GTK_WIDGET(g_object_new(ViewGetType(), nullptr));
    DataOf(content).kind = EWidgetKind::View;
    // The content view's stored frame starts at the requested window size.
    DataOf(content).frame = {0, 0, double(width), double(height)};
    // Gives the content view an id with number 0 under this signature, so FindById can find it
    // from the window.
    SetId(R(content), 0x636F6E74 /* 'cont' */, 0);
    gtk_widget_show(content);
    gtk_container_add(GTK_CONTAINER(window), content);
    // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK.
    g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer) {
                         GtkWindow* win = GTK_WINDOW(object);
                         SWidgetSignal signal;
                         signal.kind = gtk_window_is_active(win) ? SWidgetSignal::Activated
                                                                 : SWidgetSignal::Deactivated;
                         // Every registered instance of the window learns of it.
                         std::vector<GtkWidget*> stack{GTK_WIDGET(win)};
                         // Gathers every widget in the window's subtree that has hooks before
                         // delivering anything, so handlers that change the hierarchy do not
                         // disturb the walk.
                         std::vector<GtkWidget*> instances;
                         while (!stack.empty()) {
                             GtkWidget* w = stack.back();
                             stack.pop_back();
                             if (SWidgetData* d = FindData(w); d && d->hooks) instances.push_back(w);
                             if (GTK_IS_CONTAINER(w)) {
                                 GList* children = gtk_container_get_children(GTK_CONTAINER(w));
                                 for (GList* l = children; l; l = l->next) stack.push_back(GTK_WIDGET(l->data));
                                 g_list_free(children);
                             }
                         }
                         for (GtkWidget* w : instances) {
                             // The extra reference keeps the widget alive if its handler drops the
                             // last reference during delivery.
                             g_object_ref(w);
                             DeliverSignal(R(w), signal);
                             g_object_unref(w);
                         }
                     }),
                     nullptr);
    return R(window);
}

// Returns the window's bin child without adding a reference.
WidgetRef ContentOf(WidgetRef window) {
    if (!WidgetIsValid(window) || !GTK_IS_WINDOW(W(window))) return nullptr;
    return R(gtk_bin_get_child(GTK_BIN(W(window))));
}

// Drops GTK's own reference; the caller's reference from CreateWindow still has to be released.
void DestroyWindow(WidgetRef window) {
    if (WidgetIsValid(window)) gtk_widget_destroy(W(window));
}

void ShowWindow(WidgetRef window) {
    if (!WidgetIsValid(window)) return;
    gtk_widget_show(W(window));
    // Present raises the window and asks for focus as well as showing it.
    gtk_window_present(GTK_WINDOW(W(window)));
}

void ResizeWindow(WidgetRef window, int width, int height) {
    if (WidgetIsValid(window) && GTK_IS_WINDOW(W(window))) gtk_window_resize(GTK_WINDOW(W(window)), width, height);
}

void SetModal(WidgetRef window, bool modal) {
    if (WidgetIsValid(window) && GTK_IS_WINDOW(W(window))) gtk_window_set_modal(GTK_WINDOW(W(window)), modal);
}

bool WindowIsActive(WidgetRef window) {
    return WidgetIsValid(window) && GTK_IS_WINDOW(W(window)) && gtk_window_is_active(GTK_WINDOW(W(window)));
}

// Returns false instead of letting GTK warn: the child already has a parent, or the parent is a
// bin (a window or scroller) that already holds its one child.
bool AddChild(WidgetRef parent, WidgetRef child) {
    if (!WidgetIsValid(parent) || !WidgetIsValid(child) || !GTK_IS_CONTAINER(W(parent))) return false;
    if (gtk_widget_get_parent(W(child))) return false;
    if (GTK_IS_BIN(W(parent)) && gtk_bin_get_child(GTK_BIN(W(parent)))) return false;
    gtk_container_add(GTK_CONTAINER(W(parent)), W(child));
    return true;
}

bool RemoveFromParent(WidgetRef child) {
    if (!WidgetIsValid(child)) return false;
    GtkWidget* parent = gtk_widget_get_parent(W(child));
    if (!parent || !GTK_IS_CONTAINER(parent)) return false;
    // The container drops its reference here, so a child the caller holds no reference to may be
    // destroyed.
    gtk_container_remove(GTK_CONTAINER(parent), W(child));
    return true;
}

WidgetRef ParentOf(WidgetRef widget) {
    // The parent comes back without an added reference.
    return WidgetIsValid(widget) ? R(gtk_widget_get_parent(W(widget))) : nullptr;
}

WidgetRef WindowOf(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return nullptr;
    // GTK returns the widget itself when it has no toplevel ancestor, hence the window type check;
    // a window yields itself.
    GtkWidget* top = gtk_widget_get_toplevel(W(widget));
    return top && GTK_IS_WINDOW(top) ? R(top) : nullptr;
}

std::vector<WidgetRef> ChildrenOf(WidgetRef widget) {
    std::vector<WidgetRef> result;
    if (!WidgetIsValid(widget) || !GTK_IS_CONTAINER(W(widget))) return result;
    GList* children = gtk_container_get_children(GTK_CONTAINER(W(widget)));
    // The references are borrowed; only the GList is freed, not the children.
    for (GList* l = children; l; l = l->next) result.push_back(R(GTK_WIDGET(l->data)));
    g_list_free(children);
    return result;
}

// A window reports its size at origin 0,0. A widget that is unparented or inside a view reports
// its stored frame. A non-view child of a parent with its own GdkWindow reports GTK's allocation.
// Any other widget keeps its stored origin but takes the allocated size once GTK has allocated
// more than its initial 1×1. For example, stored {10,20,0,0} and an 80×24 allocation give
// {10,20,80,24}.
SFrame GetFrame(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return {};
    if (GTK_IS_WINDOW(W(widget))) {
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(W(widget)), &w, &h);
        return {0, 0, double(w), double(h)};
    }
    GtkWidget* parent = gtk_widget_get_parent(W(widget));
    // DataOf attaches data even though this is a read.
    if (!parent || IsView(parent)) return DataOf(W(widget)).frame;
    GtkAllocation a;
    gtk_widget_get_allocation(W(widget), &a);
    if (gtk_widget_get_has_window(parent) && !IsView(W(widget))) return {double(a.x), double(a.y), double(a.width), double(a.height)};
    SFrame f = DataOf(W(widget)).frame;
    if (a.width > 1 || a.height > 1) f = {f.x, f.y, double(a.width), double(a.height)};
    return f;
}

namespace {

// Places a shown child of a laid-out view at its frame now rather than at the next layout,
// so that it is where it belongs as soon as it is on the screen.
void PlaceNow(GtkWidget* widget) {
    // Skips the immediate placement unless the parent is a view, both are visible, and the parent
    // has had a real allocation wider than 1; otherwise the next layout places it.
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!IsView(parent) || !gtk_widget_get_visible(widget) || !gtk_widget_get_visible(parent) ||
        gtk_widget_get_allocated_width(parent) <= 1)
        return;
    const SFrame& frame = DataOf(widget).frame;
    // Truncates to whole pixels with a minimum size of 1; for example, frame {5.7, 3, 0.4, 20}
    // becomes {5, 3, 1, 20}.
    GtkAllocation a{int(frame.x), int(frame.y), std::max(1, int(frame.width)), std::max(1, int(frame.height))};
    GtkRequisition r;
    // GTK expects a size request before size_allocate, so the preferred size is asked for and then
    // discarded.
    gtk_widget_get_preferred_size(widget, &r, nullptr);
    gtk_widget_size_allocate(widget, &a);
}

}  // namespace

// Always stores the frame. Under a view it queues the view's layout and places the child now; when
// unparented it sets a size request of at least 1×1; under any other parent the stored frame is
// all that changes.
bool SetFrame(WidgetRef widget, const SFrame& frame) {
    if (!WidgetIsValid(widget)) return false;
    SWidgetData& data = DataOf(W(widget));
    data.frame = frame;
    GtkWidget* parent = gtk_widget_get_parent(W(widget));
    if (IsView(parent)) {
        gtk_widget_queue_resize(parent);
        PlaceNow(W(widget));
    } else if (!parent) {
        gtk_widget_set_size_request(W(widget), std::max(1, int(frame.width)), std::max(1, int(frame.height)));
    }
    return true;
}

// Only stored here; nothing in this function moves the widget.
void SetBindings(WidgetRef widget, bool left, bool top, bool right, bool bottom) {
    if (!WidgetIsValid(widget)) return;
    SWidgetData& d = DataOf(W(widget));
    d.bindLeft = left;
    d.bindTop = top;
    d.bindRight = right;
    d.bindBottom = bottom;
}

void GetBindings(WidgetRef widget, bool& left, bool& top, bool& right, bool& bottom) {
    // Cleared first so an invalid widget reads as bound to no edge.
    left = top = right = bottom = false;
    if (!WidgetIsValid(widget)) return;
    const SWidgetData& d = DataOf(W(widget));
    left = d.bindLeft;
    top = d.bindTop;
    right = d.bindRight;
    bottom = d.bindBottom;
}

namespace {

// The widget's origin in the coordinates of its window's content, from the frames.
bool OriginInContent(GtkWidget* widget, double& x, double& y) {
    // Adds up the frame origins from the widget up to, but not including, the window's content
    // view. For example, a widget at {10,5} inside a view at {20,30} in the content gives 30,35.
    // Returns false when the widget has no window or the walk reaches the toplevel without passing
    // the content.
    x = y = 0;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (!top || !GTK_IS_WINDOW(top)) return false;
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(top));
    for (GtkWidget* w = widget; w && w != content; w = gtk_widget_get_parent(w)) {
        if (w == top) return false;
        const SFrame f = GetFrame(R(w));
        x += f.x;
        y += f.y;
    }
    return true;
}

}  // namespace

bool TranslatePoint(WidgetRef from, WidgetRef to, double& x, double& y) {
    if (!WidgetIsValid(from) || !WidgetIsValid(to)) return false;
    // Both widgets must share one toplevel window, and it must exist.
    if (WindowOf(from) != WindowOf(to) || !WindowOf(from)) return false;
    if (gtk_widget_get_realized(W(from)) && gtk_widget_get_realized(W(to))) {
        int ix = 0, iy = 0;
        // Whole pixels from the toolkit, the fraction kept.
        const double fracX = x - std::floor(x), fracY = y - std::floor(y);
        if (gtk_widget_translate_coordinates(W(from), W(to), int(std::floor(x)), int(std::floor(y)), &ix, &iy)) {
            x = ix + fracX;
            y = iy + fracY;
            return true;
        }
    }
    // Falls back to frame arithmetic when either widget is unrealized or GTK cannot translate,
    // shifting by the difference of the two content origins.
    double fx, fy, tx, ty;
    if (!OriginInContent(W(from), fx, fy) || !OriginInContent(W(to), tx, ty)) return false;
    x += fx - tx;
    y += fy - ty;
    return true;
}

bool WindowOrigin(WidgetRef window, double& x, double& y) {
    x = y = 0;
    if (!WidgetIsValid(window) || !GTK_IS_WINDOW(W(window))) return false;
    // Uses the content's GdkWindow for the screen origin once it is realized; before that it falls
    // back to the window position GTK reports. Returns true for any valid window.
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(W(window)));
    GdkWindow* gdk = content ? gtk_widget_get_window(content) : nullptr;
    if (!gdk) {
        int wx = 0, wy = 0;
        gtk_window_get_position(GTK_WINDOW(W(window)), &wx, &wy);
        x = wx;
        y = wy;
        return true;
    }
    int ox = 0, oy = 0;
    gdk_window_get_origin(gdk, &ox, &oy);
    x = ox;
    y = oy;
    return true;
}

void SetVisible(WidgetRef widget, bool visible) {
    if (!WidgetIsValid(widget)) return;
    gtk_widget_set_visible(W(widget), visible);
    // Showing also places the widget at its frame at once, if its parent view allows it.
    if (visible) PlaceNow(W(widget));
}
bool IsVisible(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return false;
    // Visible only if the widget and every ancestor are visible; one hidden ancestor makes it
    // false.
    for (GtkWidget* w = W(widget); w; w = gtk_widget_get_parent(w))
        if (!gtk_widget_get_visible(w)) return false;
    return true;
}
bool IsLatentlyVisible(WidgetRef widget) { return WidgetIsValid(widget) && gtk_widget_get_visible(W(widget)); }
bool IsOnScreen(WidgetRef widget) {
    // Requires both GTK's mapped flag and a viewable GdkWindow.
    if (!WidgetIsValid(widget) || !gtk_widget_get_mapped(W(widget))) return false;
    GdkWindow* window = gtk_widget_get_window(W(widget));
    return window && gdk_window_is_viewable(window);
}
void SyncWithServer() {
    // A round trip to the display server; without a default display it does nothing.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}
void SetEnabled(WidgetRef widget, bool enabled) {
    if (WidgetIsValid(widget)) gtk_widget_set_sensitive(W(widget), enabled);
}
// Effective sensitivity, which an insensitive ancestor turns off; the latent form reads only the
// widget's own flag.
bool IsEnabled(WidgetRef widget) { return WidgetIsValid(widget) && gtk_widget_is_sensitive(W(widget)); }
bool IsLatentlyEnabled(WidgetRef widget) { return WidgetIsValid(widget) && gtk_widget_get_sensitive(W(widget)); }
void SetActive(WidgetRef widget, bool active) {
    if (!WidgetIsValid(widget)) return;
    // Stored in the widget data only; the redraw lets the drawing reflect it.
    DataOf(W(widget)).active = active;
    gtk_widget_queue_draw(W(widget));
}
bool IsLatentlyActive(WidgetRef widget) { return WidgetIsValid(widget) && DataOf(W(widget)).active; }
bool IsActive(WidgetRef widget) {
    if (!IsLatentlyActive(widget)) return false;
    // Out of any window a view counts as active; in one, it follows the window.
    WidgetRef window = WindowOf(widget);
    // A widget in no window, or in one not yet realized, counts as active when its own flag is
    // set.
    if (!window || !gtk_widget_get_realized(W(window))) return true;
    // GTK sets the backdrop flag while the window is not the focused one.
    return !(gtk_widget_get_state_flags(W(widget)) & GTK_STATE_FLAG_BACKDROP);
}

// The value is stored for every widget. A combo box is also set, mapping the 1-based value to
// GTK's 0-based index; for example, 3 selects index 2, and 0 gives -1, which clears the selection.
void SetValue(WidgetRef widget, std::int32_t value) {
    if (!WidgetIsValid(widget)) return;
    SWidgetData& d = DataOf(W(widget));
    d.value = value;
    if (GTK_IS_COMBO_BOX(W(widget))) gtk_combo_box_set_active(GTK_COMBO_BOX(W(widget)), value - 1);
}
std::int32_t GetValue(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return 0;
    // Combo boxes report GTK's selection rather than the stored value, so a user's choice is seen;
    // no selection (-1) reads as 0.
    if (GTK_IS_COMBO_BOX(W(widget))) return gtk_combo_box_get_active(GTK_COMBO_BOX(W(widget))) + 1;
    return DataOf(W(widget)).value;
}
// Minimum and maximum are stored only, and no value is clamped to them.
void SetMinimum(WidgetRef widget, std::int32_t value) {
    if (WidgetIsValid(widget)) DataOf(W(widget)).minimum = value;
}
std::int32_t GetMinimum(WidgetRef widget) { return WidgetIsValid(widget) ? DataOf(W(widget)).minimum : 0; }
void SetMaximum(WidgetRef widget, std::int32_t value) {
    if (WidgetIsValid(widget)) DataOf(W(widget)).maximum = value;
}
std::int32_t GetMaximum(WidgetRef widget) { return WidgetIsValid(widget) ? DataOf(W(widget)).maximum : 0; }

// Labels, entries, windows and buttons get the text in GTK; any other widget keeps it in its data.
void SetText(WidgetRef widget, const std::string& utf8) {
    if (!WidgetIsValid(widget)) return;
    GtkWidget* w = W(widget);
    if (GTK_IS_LABEL(w)) gtk_label_set_text(GTK_LABEL(w), utf8.c_str());
    else if (GTK_IS_ENTRY(w)) gtk_entry_set_text(GTK_ENTRY(w), utf8.c_str());
    else if (GTK_IS_WINDOW(w)) gtk_window_set_title(GTK_WINDOW(w), utf8.c_str());
    else if (GTK_IS_BUTTON(w)) gtk_button_set_label(GTK_BUTTON(w), utf8.c_str());
    else DataOf(w).text = utf8;
}
std::string GetText(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return {};
    GtkWidget* w = W(widget);
    if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
    if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
    // A window title and a button label can be null in GTK, so null reads as an empty string.
    if (GTK_IS_WINDOW(w)) {
        const char* t = gtk_window_get_title(GTK_WINDOW(w));
        return t ? t : "";
    }
    if (GTK_IS_BUTTON(w)) {
        const char* t = gtk_button_get_label(GTK_BUTTON(w));
        return t ? t : "";
    }
    return DataOf(w).text;
}

void SetId(WidgetRef widget, std::uint32_t signature, std::int32_t id) {
    if (!WidgetIsValid(widget)) return;
    SWidgetData& d = DataOf(W(widget));
    // hasId separates an id of 0 from having no id.
    d.hasId = true;
    d.idSignature = signature;
    d.id = id;
}
// Reads through FindData so a query attaches no data; both outputs stay untouched when it returns
// false.
bool GetId(WidgetRef widget, std::uint32_t& signature, std::int32_t& id) {
    if (!WidgetIsValid(widget)) return false;
    SWidgetData* d = FindData(W(widget));
    if (!d || !d->hasId) return false;
    signature = d->idSignature;
    id = d->id;
    return true;
}
// Checks `start` before its children and goes depth first, one recursion level per level of the
// hierarchy.
WidgetRef FindById(WidgetRef start, std::uint32_t signature, std::int32_t id) {
    if (!WidgetIsValid(start)) return nullptr;
    std::uint32_t s;
    std::int32_t i;
    if (GetId(start, s, i) && s == signature && i == id) return start;
    for (WidgetRef child : ChildrenOf(start))
        if (WidgetRef found = FindById(child, signature, id)) return found;
    return nullptr;
}

bool SetProperty(WidgetRef widget, std::uint32_t creator, std::uint32_t tag, const void* data, std::size_t size) {
    // A size of zero with null data is accepted and stores an empty value; a nonzero size needs
    // data.
    if (!WidgetIsValid(widget) || (size && !data)) return false;
    // The bytes are copied, and a value already under the same creator and tag is replaced.
    DataOf(W(widget)).properties[{creator, tag}] = std::string(static_cast<const char*>(data), size);
    return true;
}
bool GetProperty(WidgetRef widget, std::uint32_t creator, std::uint32_t tag, std::string& data) {
    if (!WidgetIsValid(widget)) return false;
    SWidgetData* d = FindData(W(widget));
    if (!d) return false;
    auto it = d->properties.find({creator, tag});
    if (it == d->properties.end()) return false;
    data = it->second;
    return true;
}

// The items are stored for any widget, so GetMenuItems returns them, but only a GtkComboBoxText
// shows them. Its list is rebuilt from scratch, which also clears its selection.
void SetMenuItems(WidgetRef popupButton, const std::vector<std::string>& items) {
    if (!WidgetIsValid(popupButton)) return;
    GtkWidget* w = W(popupButton);
    DataOf(w).menuItems = items;
    if (GTK_IS_COMBO_BOX_TEXT(w)) {
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
        for (const auto& item : items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), item.c_str());
    }
}
std::vector<std::string> GetMenuItems(WidgetRef popupButton) {
    if (!WidgetIsValid(popupButton)) return {};
    return DataOf(W(popupButton)).menuItems;
}

void SetListItems(WidgetRef list, const std::vector<std::uint32_t>& ids) {
    // Replaces the top-level rows: everything at the root is removed first, then the ids are added
    // in order.
    RemoveListItems(list, kListRoot, {});
    AddListItems(list, kListRoot, ids);
}
std::vector<std::uint32_t> GetListItems(WidgetRef list) {
    std::vector<std::uint32_t> ids;
    GetListItemsIn(list, kListRoot, false, ids);
    return ids;
}

void SetImageFile(WidgetRef image, const std::string& path) {
    if (WidgetIsValid(image) && GTK_IS_IMAGE(W(image))) gtk_image_set_from_file(GTK_IMAGE(W(image)), path.c_str());
}

namespace {

// Draws only pictures stored as a pixbuf; otherwise it returns FALSE so GTK's own drawing runs.
// Returning TRUE after painting stops the default handler from drawing the picture a second time.
gboolean DrawImage(GtkWidget* widget, cairo_t* cr, gpointer) {
    const SWidgetData* data = FindData(widget);
    GdkPixbuf* pixbuf = gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_PIXBUF
                            ? gtk_image_get_pixbuf(GTK_IMAGE(widget))
                            : nullptr;
    if (!data || !pixbuf) return FALSE;
    const double width = gtk_widget_get_allocated_width(widget);
    const double height = gtk_widget_get_allocated_height(widget);
    const double pw = gdk_pixbuf_get_width(pixbuf);
    const double ph = gdk_pixbuf_get_height(pixbuf);
    cairo_save(cr);
    if (data->imageScaleToFit && pw > 0 && ph > 0) {
        // Scaling to fit stretches each axis on its own, so the picture's aspect ratio is not
        // kept.
        cairo_scale(cr, width / pw, height / ph);
        gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    } else {
        // Centring floors to whole pixels; for example, a 30-pixel-wide picture in a 100-wide
        // widget starts at x 35.
        gdk_cairo_set_source_pixbuf(cr, pixbuf, std::floor((width - pw) / 2), std::floor((height - ph) / 2));
    }
    if (data->imageOpaque)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, std::clamp(data->imageAlpha, 0.0, 1.0));
    cairo_restore(cr);
    return TRUE;
}

}  // namespace

void SetImageDrawing(WidgetRef image, bool opaque, double alpha, bool scaleToFit) {
    if (!WidgetIsValid(image) || !GTK_IS_IMAGE(W(image))) return;
    SWidgetData& data = DataOf(W(image));
    // The imageDrawing flag makes sure the draw handler is connected only once, however often this
    // is called.
    if (!data.imageDrawing) g_signal_connect(W(image), "draw", G_CALLBACK(DrawImage), nullptr);
    data.imageDrawing = true;
    data.imageOpaque = opaque;
    data.imageAlpha = alpha;
    data.imageScaleToFit = scaleToFit;
    gtk_widget_queue_draw(W(image));
}

void SetEntryPassword(WidgetRef entry, bool password) {
    if (!WidgetIsValid(entry) || !GTK_IS_ENTRY(W(entry))) return;
    gtk_entry_set_visibility(GTK_ENTRY(W(entry)), !password);
    if (password) gtk_entry_set_input_purpose(GTK_ENTRY(W(entry)), GTK_INPUT_PURPOSE_PASSWORD);
}

// Reported from the entry's visibility flag alone.
bool IsEntryPassword(WidgetRef entry) {
    return WidgetIsValid(entry) && GTK_IS_ENTRY(W(entry)) && !gtk_entry_get_visibility(GTK_ENTRY(W(entry)));
}

void SetScrollBars(WidgetRef scroller, bool horizontal, bool vertical) {
    if (!WidgetIsValid(scroller) || !GTK_IS_SCROLLED_WINDOW(W(scroller))) return;
    // Each bar is either always shown or never shown; GTK's automatic policy is not used.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(W(scroller)), horizontal ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER,
                                   vertical ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER);
}

void SetFocusOnClick(WidgetRef widget, bool focus) {
    if (!WidgetIsValid(widget)) return;
    // Makes the widget focusable whatever `focus` is, so clicks decide only whether focus moves.
    gtk_widget_set_can_focus(W(widget), TRUE);
    gtk_widget_set_focus_on_click(W(widget), focus);
}
bool GetFocusOnClick(WidgetRef widget) {
    return WidgetIsValid(widget) && gtk_widget_get_can_focus(W(widget)) && gtk_widget_get_focus_on_click(W(widget));
}
// Makes the widget focusable if needed, then reports success only if the window's focus widget
// really became this widget.
bool GrabFocus(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return false;
    GtkWidget* w = W(widget);
    if (!gtk_widget_get_can_focus(w)) gtk_widget_set_can_focus(w, TRUE);
    GtkWidget* top = gtk_widget_get_toplevel(w);
    if (!top || !GTK_IS_WINDOW(top)) return false;
    gtk_widget_grab_focus(w);
    return gtk_window_get_focus(GTK_WINDOW(top)) == w;
}
bool HasFocus(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return false;
    GtkWidget* top = gtk_widget_get_toplevel(W(widget));
    return top && GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == W(widget);
}
void AdvanceFocus(WidgetRef window, bool backwards) {
    if (WidgetIsValid(window) && GTK_IS_WINDOW(W(window)))
        g_signal_emit_by_name(W(window), "move-focus", backwards ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
}

void QueueDraw(WidgetRef widget, const SFrame* rect) {
    if (!WidgetIsValid(widget)) return;
    // Truncates the origin and rounds the size up; for example, a width of 10.2 becomes
    // int(11.199), which is 11, and any size gets at least 1.
    if (rect)
        gtk_widget_queue_draw_area(W(widget), int(rect->x), int(rect->y), std::max(1, int(rect->width + 0.999)),
                                   std::max(1, int(rect->height + 0.999)));
    else
        gtk_widget_queue_draw(W(widget));
}

// Renders into a Cairo surface that writes straight into the image's pixel rows, sized from
// GetFrame with a minimum of 1×1, over a white background.
bool RenderToImage(WidgetRef widget, Draw::CImage& image) {
    if (!WidgetIsValid(widget)) return false;
    const SFrame f = GetFrame(widget);
    const int w = std::max(1, int(f.width));
    const int h = std::max(1, int(f.height));
    if (!image.Create(Draw::EPixelFormat::Rgb32, w, h)) return false;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        image.Row(0), CAIRO_FORMAT_RGB24, w, h, static_cast<int>(image.RowBytes()));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    GtkWidget* gw = W(widget);
    GtkAllocation a{0, 0, w, h};
    // An unparented or unmapped widget has no usable allocation, so it is allocated at 0,0 at the
    // frame's size, with the required size request first.
    if (!gtk_widget_get_parent(gw) || !gtk_widget_get_mapped(gw)) {
        GtkRequisition r;
        gtk_widget_get_preferred_size(gw, &r, nullptr);
        gtk_widget_size_allocate(gw, &a);
    }
    // A widget that is not on screen is drawn through its class directly.
    if (gtk_widget_is_drawable(gw)) gtk_widget_draw(gw, cr);
    else GTK_WIDGET_GET_CLASS(gw)->draw(gw, cr);
    // The context is destroyed and the surface flushed before the surface is destroyed, so every
    // pixel is in the image's own buffer, which outlives the surface.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return true;
}

}  // namespace Platform::Ui
