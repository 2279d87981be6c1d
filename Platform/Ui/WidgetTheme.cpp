/*
 * Draws list-like pieces with cairo and the GTK theme, measures and draws text with Pango, and
 * reads theme fonts, cursors and the beep. Theme colours come from the style contexts of one
 * hidden tree view and its header button, made once and shared. Each drawing call saves the
 * context, sets the state it needs, reads or renders, and restores it, so calls do not see one
 * another's state. Text goes through MakeLayout, which fills in the theme font wherever the style
 * leaves family or size unset.
 */
#include "Platform/Ui/WidgetTheme.h"

#include "Platform/Ui/WidgetPrivate.h"
#include "Platform/Ui/Window.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace Platform::Ui {

using namespace Private;

namespace {

// The style contexts of a real list and of its header button, kept for the process: themes
// style them by their widget nodes, which a hand-made path does not always match.
GtkWidget* ListWidget() {
    // Made once per process and never destroyed; the offscreen window is shown so the view is
    // realized and its style context sits in a real widget tree.
    static GtkWidget* list = [] {
        GtkWidget* window = gtk_offscreen_window_new();
        GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
        GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
        g_object_unref(store);
        gtk_tree_view_append_column(GTK_TREE_VIEW(view),
                                    gtk_tree_view_column_new_with_attributes("x", gtk_cell_renderer_text_new(), nullptr));
        gtk_container_add(GTK_CONTAINER(window), view);
        gtk_widget_show_all(window);
        return view;
    }();
    return list;
}

GtkStyleContext* ListContext() { return gtk_widget_get_style_context(ListWidget()); }

GtkStyleContext* HeaderContext() {
    // The first column's header button, whose context stays usable as long as the hidden list
    // lives.
    static GtkStyleContext* context = [] {
        GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(ListWidget()), 0);
        GtkWidget* button = gtk_tree_view_column_get_button(column);
        return gtk_widget_get_style_context(button);
    }();
    return context;
}

void SetRgba(cairo_t* cr, const GdkRGBA& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

GdkRGBA SelectionColour(bool backdrop) {
    GtkStyleContext* c = ListContext();
    // Saved and restored around the state change because the context is shared with every other
    // drawing call.
    gtk_style_context_save(c);
    const GtkStateFlags state = GtkStateFlags(GTK_STATE_FLAG_SELECTED | (backdrop ? GTK_STATE_FLAG_BACKDROP : 0));
    gtk_style_context_set_state(c, state);
    // Fallbacks for a theme that gives the selection no colour of its own.
    GdkRGBA colour = backdrop ? GdkRGBA{0.55, 0.6, 0.7, 1} : GdkRGBA{0.2, 0.4, 0.8, 1};
    GdkRGBA* bg = nullptr;
    // The colour comes back as a copy, freed here; a fully transparent one counts as none and
    // keeps the fallback.
    gtk_style_context_get(c, state, "background-color", &bg, nullptr);
    if (bg) {
        if (bg->alpha > 0) colour = *bg;
        gdk_rgba_free(bg);
    }
    gtk_style_context_restore(c);
    return colour;
}

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void FillBrush(cairo_t* cr, const SFrame& r, EBrush brush) {
    if (!cr) return;
    cairo_save(cr);
    // Clipped to the rectangle so cairo_paint and the theme background fill only it.
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    switch (brush) {
    case EBrush::ListBackground:
        gtk_render_background(ListContext(), cr, r.x, r.y, r.width, r.height);
        break;
    case EBrush::SelectionActive: SetRgba(cr, SelectionColour(false)); cairo_paint(cr); break;
    case EBrush::SelectionBackdrop: SetRgba(cr, SelectionColour(true)); cairo_paint(cr); break;
    case EBrush::White: cairo_set_source_rgb(cr, 1, 1, 1); cairo_paint(cr); break;
    case EBrush::Black: cairo_set_source_rgb(cr, 0, 0, 0); cairo_paint(cr); break;
    case EBrush::WindowBackground: cairo_set_source_rgb(cr, 0.93, 0.93, 0.92); cairo_paint(cr); break;
    }
    cairo_restore(cr);
}

void FrameBrush(cairo_t* cr, const SFrame& r, EBrush brush) {
    if (!cr) return;
    cairo_save(cr);
    if (brush == EBrush::Black) cairo_set_source_rgb(cr, 0, 0, 0);
    else cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, 1);
    // Half-pixel offsets put the 1-pixel stroke on pixel centres inside the rectangle: {0, 0, 10,
    // 5} strokes 0.5, 0.5, 9, 4, covering pixels 0 to 9 across and 0 to 4 down.
    cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, std::max(0.0, r.width - 1), std::max(0.0, r.height - 1));
    cairo_stroke(cr);
    cairo_restore(cr);
}

bool ThemeFont(int id, std::string& family, double& size) {
    GtkSettings* settings = gtk_settings_get_default();
    gchar* name = nullptr;
    if (settings) g_object_get(settings, "gtk-font-name", &name, nullptr);
    // Without settings or a font name, the description falls back to Sans 10.
    PangoFontDescription* d = pango_font_description_from_string(name ? name : "Sans 10");
    g_free(name);
    family = pango_font_description_get_family(d) ? pango_font_description_get_family(d) : "Sans";
    // Pango sizes are in PANGO_SCALE units; a description without a size gives 0, which becomes
    // 10.
    size = pango_font_description_get_size(d) / double(PANGO_SCALE);
    if (size <= 0) size = 10;
    pango_font_description_free(d);
    // Id 1 is one point smaller but no less than 6: Sans 10 gives 9.
    if (id == 1) size = std::max(6.0, size - 1);
    // Family and size are filled in for any id, yet only ids 0, 1 and 200 report true.
    return id == 0 || id == 1 || id == 200;
}

const std::vector<std::string>& FontFamilies() {
    // Listed and sorted once; families installed later are not seen.
    static std::vector<std::string> families = [] {
        std::vector<std::string> names;
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoFontFamily** list = nullptr;
        int n = 0;
        pango_font_map_list_families(map, &list, &n);
        for (int i = 0; i < n; ++i) names.push_back(pango_font_family_get_name(list[i]));
        g_free(list);
        std::sort(names.begin(), names.end());
        return names;
    }();
    return families;
}

int FontFamilyIndex(const std::string& family) {
    const auto& f = FontFamilies();
    auto it = std::find(f.begin(), f.end(), family);
    // Exact, case-sensitive match; -1 when the family is absent.
    return it == f.end() ? -1 : int(it - f.begin());
}

namespace {

PangoLayout* MakeLayout(cairo_t* cr, const std::string& utf8, const STextStyle& style) {
    PangoLayout* layout = nullptr;
    if (cr) layout = pango_cairo_create_layout(cr);
    else layout = pango_layout_new(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    std::string family;
    double size = 0;
    ThemeFont(0, family, size);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, style.family.empty() ? family.c_str() : style.family.c_str());
    // A positive style size wins; otherwise the theme size, turned into Pango units.
    pango_font_description_set_size(d, int((style.size > 0 ? style.size : size) * PANGO_SCALE));
    if (style.bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    if (style.italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    // One paragraph, so line breaks in the text do not start new lines.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
    return layout;
}

}  // namespace

void MeasureText(const std::string& utf8, const STextStyle& style, double& width, double& height) {
    PangoLayout* layout = MakeLayout(nullptr, utf8, style);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    PangoContext* context = pango_layout_get_context(layout);
    g_object_unref(layout);
    // The layout's own reference goes with the layout; this drops the one created in MakeLayout.
    g_object_unref(context);
    width = w;
    height = h;
}

void DrawText(cairo_t* cr, const SFrame& box, const std::string& utf8, const STextStyle& style, ETextState state,
              bool alignRight) {
    if (!cr || box.width <= 0 || box.height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    PangoLayout* layout = MakeLayout(cr, utf8, style);
    // Bounded to the box width so overlong text ends in an ellipsis instead of running past.
    pango_layout_set_width(layout, int(box.width * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    if (alignRight) pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (style.colour >= 0) {
        // A non-negative colour is read as 0xRRGGBB: 0xFF8000 gives red 1, green about 0.5, blue
        // 0.
        cairo_set_source_rgb(cr, ((style.colour >> 16) & 0xFF) / 255.0, ((style.colour >> 8) & 0xFF) / 255.0,
                             (style.colour & 0xFF) / 255.0);
    } else {
        GtkStyleContext* c = ListContext();
        gtk_style_context_save(c);
        // A negative colour takes the theme's text colour for the state: backdrop for inactive
        // text, selected for selected text, normal otherwise.
        GtkStateFlags flags = GTK_STATE_FLAG_NORMAL;
        if (state == ETextState::Inactive) flags = GTK_STATE_FLAG_BACKDROP;
        if (state == ETextState::Selected) flags = GTK_STATE_FLAG_SELECTED;
        gtk_style_context_set_state(c, flags);
        GdkRGBA colour;
        gtk_style_context_get_color(c, flags, &colour);
        gtk_style_context_restore(c);
        SetRgba(cr, colour);
    }
    // Centred vertically: a 20-pixel box and 14-pixel text start 3 pixels down.
    cairo_move_to(cr, box.x, box.y + (box.height - h) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

void DrawHeaderButton(cairo_t* cr, const SFrame& r, bool active, bool pressed, bool sortColumn, bool sortUp) {
    if (!cr || r.width <= 0 || r.height <= 0) return;
    GtkStyleContext* c = HeaderContext();
    gtk_style_context_save(c);
    int flags = GTK_STATE_FLAG_NORMAL;
    if (!active) flags |= GTK_STATE_FLAG_BACKDROP;
    if (pressed) flags |= GTK_STATE_FLAG_ACTIVE;
    if (sortColumn) flags |= GTK_STATE_FLAG_CHECKED;
    gtk_style_context_set_state(c, GtkStateFlags(flags));
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    // A fill of our own under the theme's, so a theme without header backgrounds still
    // shows buttons apart from the list.
    cairo_set_source_rgb(cr, pressed ? 0.80 : 0.94, pressed ? 0.80 : 0.94, pressed ? 0.80 : 0.94);
    cairo_paint(cr);
    gtk_render_background(c, cr, r.x, r.y, r.width, r.height);
    gtk_render_frame(c, cr, r.x, r.y, r.width, r.height);
    // Right and bottom separators at half-pixel offsets, so each covers exactly one pixel column
    // or row.
    cairo_set_source_rgb(cr, 0.70, 0.70, 0.70);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, r.x + r.width - 0.5, r.y);
    cairo_line_to(cr, r.x + r.width - 0.5, r.y + r.height);
    cairo_move_to(cr, r.x, r.y + r.height - 0.5);
    cairo_line_to(cr, r.x + r.width, r.y + r.height - 0.5);
    cairo_stroke(cr);
    // The 8-pixel arrow sits 5 pixels from the right edge; narrower headers show none.
    if (sortColumn && r.width > 14) {
        const double size = 8;
        GdkRGBA colour;
        gtk_style_context_get_color(c, gtk_style_context_get_state(c), &colour);
        SetRgba(cr, colour);
        const double x = r.x + r.width - size - 5;
        const double y = r.y + (r.height - size) / 2;
        // Angle 0 points the arrow up and G_PI points it down.
        gtk_render_arrow(c, cr, sortUp ? 0 : G_PI, x, y, size);
    }
    cairo_restore(cr);
    gtk_style_context_restore(c);
}

void DrawPopupArrow(cairo_t* cr, const SFrame& r) {
    if (!cr) return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    // A filled triangle pointing down, from a quarter of the height to 85 percent of it.
    cairo_move_to(cr, r.x, r.y + r.height * 0.25);
    cairo_line_to(cr, r.x + r.width, r.y + r.height * 0.25);
    cairo_line_to(cr, r.x + r.width / 2, r.y + r.height * 0.85);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

int HeaderHeight() {
    // The height a tree view's header button takes in the theme, with our small font.
    GtkWidget* button = gtk_button_new_with_label("Xg");
    // Sunk so the unref below frees the button.
    g_object_ref_sink(button);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(button, &minimum, &natural);
    g_object_unref(button);
    // The natural height clamped to 20..28: 34 gives 28, 16 gives 20.
    return std::max(20, std::min(natural, 28));
}

void SetCursor(WidgetRef widget, ECursor cursor) {
    if (!WidgetIsValid(widget)) return;
    GtkWidget* w = W(widget);
    // Stored as cursor + 1 so absent data, read as 0, means none was set; CurrentCursor undoes the
    // offset.
    g_object_set_data(G_OBJECT(w), "qx-cursor", GINT_TO_POINTER(int(cursor) + 1));
    GdkWindow* window = gtk_widget_get_window(w);
    // Without a GdkWindow, as before realization, the cursor is only recorded.
    if (!window) return;
    const char* name = cursor == ECursor::IBeam ? "text" : cursor == ECursor::ResizeLeftRight ? "col-resize" : "default";
    GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(window), name);
    gdk_window_set_cursor(window, c);
    if (c) g_object_unref(c);
}

ECursor CurrentCursor(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return ECursor::Arrow;
    const int v = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(W(widget)), "qx-cursor"));
    return v ? ECursor(v - 1) : ECursor::Arrow;
}

void WidgetBeep() {
    // A hook, when set, replaces the platform beep.
    if (BeepHook()) {
        BeepHook()();
        return;
    }
    Beep();
}

// An empty function brings back the platform beep.
void SetBeepForTesting(std::function<void()> beep) { BeepHook() = std::move(beep); }

}  // namespace Platform::Ui
