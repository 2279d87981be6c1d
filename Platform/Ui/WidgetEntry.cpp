// The entry our in-place field types into: every insertion goes to the field's class first,
// which says what goes in.

#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetPrivate.h"
#include "Platform/Ui/WidgetTheme.h"

#include <algorithm>
#include <cstring>

namespace Platform::Ui {

using namespace Private;

namespace {

// The owner is the view AttachEntry added the entry to.
GtkWidget* OwnerOf(GtkWidget* entry) { return gtk_widget_get_parent(entry); }

// Offers each insertion to the owner's class. If the class does not handle it, the toolkit inserts
// the text as it came; if it does, that insertion is stopped and `replacement` goes in at the same
// position, or nothing when it is empty. Example: typed "a" with replacement "A" inserts "A". The
// handler is blocked around the second insert so the replacement is not offered again, and
// `position` is advanced by it so the cursor follows.
void OnEntryInsert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer) {
    GtkWidget* entry = GTK_WIDGET(editable);
    std::string replacement;
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::Insert;
    // A negative length means the text ends at its NUL.
    signal.text.assign(text, length < 0 ? std::strlen(text) : std::size_t(length));
    signal.replacement = &replacement;
    if (!DeliverToInstance(OwnerOf(entry), signal)) return;
    // What the class allows goes in instead, without coming back here.
    g_signal_stop_emission_by_name(editable, "insert-text");
    if (replacement.empty()) return;
    g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnEntryInsert), nullptr);
    gtk_editable_insert_text(editable, replacement.c_str(), int(replacement.size()), position);
    g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnEntryInsert), nullptr);
}

gboolean OnEntryKey(GtkWidget* entry, GdkEventKey* event, gpointer) {
    // True from the class stops the entry's own key handling.
    return DeliverToInstance(OwnerOf(entry), KeySignal(event));
}

gboolean OnFocus(GtkWidget* entry, GdkEventFocus* event, gpointer) {
    SWidgetSignal signal;
    signal.kind = event->in ? SWidgetSignal::FocusIn : SWidgetSignal::FocusOut;
    DeliverToInstance(OwnerOf(entry), signal);
    // Only reported; FALSE lets the entry go on with its own focus handling.
    return FALSE;
}

// Sent for every change, including replacements inserted by OnEntryInsert and selections deleted
// by InsertEntryText.
void OnChanged(GtkEditable* editable, gpointer) {
    SWidgetSignal signal;
    signal.kind = SWidgetSignal::Changed;
    DeliverToInstance(OwnerOf(GTK_WIDGET(editable)), signal);
}

// Swallows right-button presses, so the entry never opens its context menu; other buttons reach
// the entry.
gboolean OnEntryButton(GtkWidget*, GdkEventButton* event, gpointer) { return event->button == 3; }

GtkCssProvider* EntryCss() {
    // Made once on first use and shared by every entry; it strips the entry's padding, border and
    // rounding so it sits closely within its inset.
    static GtkCssProvider* css = [] {
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider,
                                        "entry { min-height: 0; padding: 0 1px; border: none; border-radius: 0;"
                                        " box-shadow: none; background: #ffffff; color: #000000; }",
                                        -1, nullptr);
        return provider;
    }();
    return css;
}

}  // namespace

WidgetRef AttachEntry(WidgetRef view, int inset) {
    // Anything but a valid view yields null.
    if (!WidgetIsValid(view) || !IsView(W(view))) return nullptr;
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(EntryCss()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    SWidgetData& data = DataOf(entry);
    data.kind = EWidgetKind::Entry;
    g_signal_connect(entry, "insert-text", G_CALLBACK(OnEntryInsert), nullptr);
    g_signal_connect(entry, "key-press-event", G_CALLBACK(OnEntryKey), nullptr);
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(OnFocus), nullptr);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(OnFocus), nullptr);
    g_signal_connect(entry, "changed", G_CALLBACK(OnChanged), nullptr);
    g_signal_connect(entry, "button-press-event", G_CALLBACK(OnEntryButton), nullptr);
    gtk_widget_show(entry);
    // Adding through the container goes to ViewAdd, so the view owns and places the entry.
    gtk_container_add(GTK_CONTAINER(W(view)), entry);
    SetEntryInset(R(entry), inset);
    // Right and bottom bindings make ViewSizeAllocate adjust the entry's frame when the view is
    // resized.
    data.bindRight = data.bindBottom = true;
    return R(entry);
}

// Frames the entry `inset` in from every edge of its parent's frame, the size never below 0.
// Example: parent 120 by 24 with inset 2 gives (2, 2, 116, 20). An entry without a parent is left
// as it is.
void SetEntryInset(WidgetRef entry, int inset) {
    if (!WidgetIsValid(entry)) return;
    GtkWidget* parent = gtk_widget_get_parent(W(entry));
    if (!parent) return;
    const SFrame f = DataOf(parent).frame;
    SetFrame(entry, {double(inset), double(inset), std::max(0.0, f.width - 2 * inset), std::max(0.0, f.height - 2 * inset)});
}

void SelectEntryRegion(WidgetRef entry, int start, int end) {
    if (WidgetIsValid(entry) && GTK_IS_EDITABLE(W(entry))) gtk_editable_select_region(GTK_EDITABLE(W(entry)), start, end);
}

// With no selection both bounds are the cursor position; false only when the widget is invalid or
// not editable.
bool GetEntrySelection(WidgetRef entry, int& start, int& end) {
    start = end = 0;
    if (!WidgetIsValid(entry) || !GTK_IS_EDITABLE(W(entry))) return false;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(W(entry)), &start, &end))
        start = end = gtk_editable_get_position(GTK_EDITABLE(W(entry)));
    return true;
}

// Works like typing: the selection is deleted, the insert goes through OnEntryInsert so the class
// may change it, and the cursor ends after what actually went in.
void InsertEntryText(WidgetRef entry, const std::string& utf8) {
    if (!WidgetIsValid(entry) || !GTK_IS_EDITABLE(W(entry))) return;
    GtkEditable* editable = GTK_EDITABLE(W(entry));
    gtk_editable_delete_selection(editable);
    int position = gtk_editable_get_position(editable);
    gtk_editable_insert_text(editable, utf8.c_str(), int(utf8.size()), &position);
    gtk_editable_set_position(editable, position);
}

void SetEntryStyle(WidgetRef entry, const STextStyle& style, bool alignRight) {
    if (!WidgetIsValid(entry) || !GTK_IS_ENTRY(W(entry))) return;
    PangoFontDescription* d = pango_font_description_new();
    std::string family;
    double size = 0;
    // An empty family or a size not above 0 falls back to what ThemeFont gives for 0. Sizes are in
    // points scaled by PANGO_SCALE, so 12 becomes 12288.
    ThemeFont(0, family, size);
    pango_font_description_set_family(d, style.family.empty() ? family.c_str() : style.family.c_str());
    pango_font_description_set_size(d, int((style.size > 0 ? style.size : size) * PANGO_SCALE));
    if (style.bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    if (style.italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_override_font(W(entry), d);
    G_GNUC_END_IGNORE_DEPRECATIONS
    pango_font_description_free(d);
    gtk_entry_set_alignment(GTK_ENTRY(W(entry)), alignRight ? 1.0f : 0.0f);
}

}  // namespace Platform::Ui

namespace Platform::Ui {
namespace {

std::function<int(const std::vector<std::string>&, int)>& MenuChooser() {
    // Held in a function-local static so it exists before any first use; empty means the real menu
    // is shown.
    static std::function<int(const std::vector<std::string>&, int)> chooser;
    return chooser;
}
// Set only while PopupMenuSelect's loop runs, so ClosePopupMenu has a menu to close only then.
bool sMenuOpen = false;
GtkWidget* sOpenMenu = nullptr;

}  // namespace

bool IsPopupMenuOpen() { return sMenuOpen; }

void ClosePopupMenu() {
    // Popping down emits deactivate, which ends the loop; chosen stays 0 unless an item was
    // activated.
    if (sOpenMenu) gtk_menu_popdown(GTK_MENU(sOpenMenu));
}

void SetPopupMenuForTesting(std::function<int(const std::vector<std::string>&, int)> chooser) {
    MenuChooser() = std::move(chooser);
}

int PopupMenuSelect(WidgetRef widget, const std::vector<std::string>& items, int current) {
    // An invalid widget or no items give 0 without a menu; a testing chooser answers in place of
    // the menu.
    if (!WidgetIsValid(widget) || items.empty()) return 0;
    if (MenuChooser()) return MenuChooser()(items, current);
    struct SState {
        CNestedLoop loop;
        int chosen = 0;
    } state;
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    GtkWidget* selected = nullptr;
    for (std::size_t i = 0; i < items.size(); ++i) {
        GtkWidget* item = gtk_check_menu_item_new_with_label(items[i].c_str());
        gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), TRUE);
        // An out-of-range `current` checks no item.
        if (int(i) + 1 == current) {
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
            selected = item;
        }
        // Each item carries its 1-based number, which its activate handler copies into
        // state.chosen.
        g_object_set_data(G_OBJECT(item), "qx-item", GINT_TO_POINTER(int(i) + 1));
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer data) {
                             static_cast<SState*>(data)->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "qx-item"));
                         }),
                         &state);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    // The loop ends once the menu has closed and its chosen item (if any) has been reported,
    // which the toolkit does after "deactivate".
    const gulong deactivate = g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                         auto* s = static_cast<SState*>(data);
                         // Quitting from an idle rather than here lets the activation that the
                         // toolkit reports after deactivate set chosen before the loop returns.
                         AddIdle([s] {
                             s->loop.Quit();
                             return false;
                         });
                     }),
                     &state);
    // Attached to the widget's window, so that the menu knows its screen and transient parent.
    gtk_menu_attach_to_widget(GTK_MENU(menu), W(widget), nullptr);
    // The current event, if any, is passed as the trigger and the copy freed after the popup call.
    GdkEvent* trigger = gtk_get_current_event();
    GdkRectangle at{0, 0, 1, 1};
    // A 1 by 1 rectangle at 0, 0 of the widget's window with north-west gravities on both sides
    // puts the menu's top-left there.
    gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(W(widget)), &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    if (trigger) gdk_event_free(trigger);
    // The current item is highlighted once the menu is up.
    if (selected && gtk_widget_get_visible(menu)) gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), selected);
    sMenuOpen = true;
    sOpenMenu = menu;
    // If the menu did not show, the loop is skipped and 0 is returned.
    if (gtk_widget_get_visible(menu)) state.loop.Run();
    sOpenMenu = nullptr;
    sMenuOpen = false;
    // `state` lives on the stack, so the deactivate handler is disconnected before returning.
    g_signal_handler_disconnect(menu, deactivate);
    gtk_menu_detach(GTK_MENU(menu));
    gtk_widget_destroy(menu);
    // The sunk reference kept the menu alive through destroy; this releases it last.
    g_object_unref(menu);
    return state.chosen;
}

}  // namespace Platform::Ui
