/*
 * Adds scroll bars, watched views and a drag line, all built on the shared widget record. A scroll
 * bar's change-value signal goes through ChangeValue to the scrollWatcher held in the bar's
 * record, and WatchView stores a view's handler in the same record. The split line is one view
 * made on demand for each outermost view and kept on it as object data. ShowSplitLine places it in
 * that view's coordinates and GetSplitLine reads it back in the caller's.
 */
#include "Platform/Ui/WidgetPane.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/WidgetPrivate.h"
#include "Platform/Ui/WidgetTheme.h"

#include <algorithm>

namespace Platform::Ui {

using namespace Private;

namespace {

// Arrow steps map to line parts and page steps to page parts, in either direction; every other
// scroll type is reported as the thumb.
int PartOf(GtkScrollType scroll) {
    switch (scroll) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT: return kScrollLineUp;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT: return kScrollLineDown;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT: return kScrollPageUp;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT: return kScrollPageDown;
    default: return kScrollThumb;
    }
}

// Returns FALSE without a watcher so GTK moves the bar itself; otherwise TRUE keeps GTK from
// applying the value, leaving the move to the handler. The watcher is copied first so a handler
// that replaces it does not destroy the function while it runs.
gboolean ChangeValue(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer) {
    SWidgetData* data = FindData(GTK_WIDGET(range));
    if (!data || !data->scrollWatcher) return FALSE;
    const auto watcher = data->scrollWatcher;
    RunGuarded([&] { watcher(PartOf(scroll), value); });
    return TRUE;
}

// The outermost view of the window: the line goes over all of it.
GtkWidget* TopView(GtkWidget* widget) {
    // The widget itself counts when it is a view; the loop keeps the last view met going up, the
    // outermost one, or null when none is found.
    GtkWidget* top = IsView(widget) ? widget : nullptr;
    for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w))
        if (IsView(w)) top = w;
    return top;
}

GtkWidget* LineOf(GtkWidget* top) { return top ? GTK_WIDGET(g_object_get_data(G_OBJECT(top), "qx-split-line")) : nullptr; }

}  // namespace

void WatchView(WidgetRef view, std::function<bool(const SWidgetSignal&)> handler) {
    if (!WidgetIsValid(view) || !IsView(W(view))) return;
    DataOf(W(view)).watcher = std::move(handler);
}

WidgetRef CreateScrollBar(bool horizontal) {
    GtkWidget* bar = gtk_scrollbar_new(horizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL, nullptr);
    // Sinks the floating reference so the caller owns exactly one.
    g_object_ref_sink(bar);
    DataOf(bar).kind = EWidgetKind::Other;
    g_signal_connect(bar, "change-value", G_CALLBACK(ChangeValue), nullptr);
    gtk_widget_show(bar);
    return R(bar);
}

void SetScrollBarRange(WidgetRef bar, double value, double maximum, double page) {
    if (!WidgetIsValid(bar) || !GTK_IS_RANGE(W(bar))) return;
    maximum = std::max(0.0, maximum);
    page = std::max(1.0, page);
    GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(W(bar)));
    // Upper is maximum + page so the value can reach maximum: maximum 100 and page 20 give upper
    // 120 and a 20-unit thumb, the value clamped to 0..100, with an arrow step of 1.
    gtk_adjustment_configure(a, std::clamp(value, 0.0, maximum), 0, maximum + page, 1, page, page);
}

double GetScrollBarValue(WidgetRef bar) {
    if (!WidgetIsValid(bar) || !GTK_IS_RANGE(W(bar))) return 0;
    return gtk_range_get_value(GTK_RANGE(W(bar)));
}

void WatchScrollBar(WidgetRef bar, std::function<void(int part, double value)> handler) {
    if (!WidgetIsValid(bar) || !GTK_IS_RANGE(W(bar))) return;
    DataOf(W(bar)).scrollWatcher = std::move(handler);
}

void ShowSplitLine(WidgetRef origin, bool vertical, double at, double from, double to) {
    if (!WidgetIsValid(origin)) return;
    GtkWidget* top = TopView(W(origin));
    if (!top) return;
    GtkWidget* line = LineOf(top);
    if (!line) {
        line = W(CreateView());
        // The line paints itself black over its whole allocated size.
        DataOf(line).watcher = [line](const SWidgetSignal& s) {
            if (s.kind != SWidgetSignal::Draw) return false;
            FillBrush(s.context, {0, 0, double(gtk_widget_get_allocated_width(line)),
                                  double(gtk_widget_get_allocated_height(line))}, EBrush::Black);
            return true;
        };
        gtk_container_add(GTK_CONTAINER(top), line);
        g_object_set_data_full(G_OBJECT(top), "qx-split-line", line, g_object_unref);
    }
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(W(origin), top, 0, 0, &x, &y);
    // `from` and `to` may come in either order and the length is at least 1: vertical, `at` 10,
    // `from` 50, `to` 20, with `origin` at 100,30 in the top view, give the frame 110, 50, 1, 30.
    const double lo = std::min(from, to), length = std::max(1.0, std::abs(to - from));
    const SFrame frame = vertical ? SFrame{x + at, y + lo, 1, length} : SFrame{x + lo, y + at, length, 1};
    SetFrame(R(line), frame);
    gtk_widget_show(line);
    // Realized so it has a GdkWindow whose input shape can be emptied and which can be raised
    // above its siblings.
    gtk_widget_realize(line);
    if (GdkWindow* w = gtk_widget_get_window(line)) {
        // Under the pointer it must not take the events of the drag it shows.
        cairo_region_t* none = cairo_region_create();
        gdk_window_input_shape_combine_region(w, none, 0, 0);
        cairo_region_destroy(none);
        gdk_window_raise(w);
    }
    gtk_widget_queue_resize(top);
}

void HideSplitLine(WidgetRef origin) {
    if (!WidgetIsValid(origin)) return;
    // Hidden, not destroyed, so the next ShowSplitLine reuses it.
    if (GtkWidget* line = LineOf(TopView(W(origin)))) gtk_widget_hide(line);
}

bool GetSplitLine(WidgetRef origin, SFrame& frame) {
    if (!WidgetIsValid(origin)) return false;
    GtkWidget* top = TopView(W(origin));
    GtkWidget* line = LineOf(top);
    if (!line || !gtk_widget_get_visible(line)) return false;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(W(origin), top, 0, 0, &x, &y);
    // Subtracting the origin's offset in the top view undoes the translation ShowSplitLine added.
    frame = DataOf(line).frame;
    frame.x -= x;
    frame.y -= y;
    return true;
}

}  // namespace Platform::Ui
