/*
 * Runs a modal one-line GTK entry in a popup window over a caller's rectangle, blocking in a
 * CNestedLoop until End records the outcome and quits the loop. The key, button, grab-broken and
 * insert-text handlers all receive the stack-held SEdit and lead into End, which ignores every
 * ending after the first. While RunLineEditor is running, the global sEdit points at that record,
 * so CancelLineEditor, LineEditorFrame and IsLineEditorShown can reach it. Insertions are filtered
 * through the caller's accepts predicate, and an optional keepOpen predicate is polled to cancel
 * the edit.
 */
#include "Platform/Ui/LineEditor.h"

#include "Platform/Draw/TextLayout.h"
#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace Platform::Ui {

namespace {

// Everything one edit shares between RunLineEditor and its handlers; it lives on RunLineEditor's
// stack, so every handler must be disconnected before that frame returns.
struct SEdit {
    const SLineEditorOptions* options = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* entry = nullptr;
    CNestedLoop loop;
    // Stays Cancelled unless End is called with accept true, so every ending other than Return or
    // Enter reports Cancelled.
    EEditResult result = EEditResult::Cancelled;
    // Copied from the entry at the moment of acceptance, because the entry is destroyed before
    // RunLineEditor hands the text back.
    std::string text;
    // Set by the first End; a second ending, such as a key and a grab break arriving together, is
    // ignored.
    bool ended = false;
    // Records whether the seat grab succeeded, so that only a grab actually taken is released.
    bool grabbed = false;
};

// Null when no edit runs; otherwise a second RunLineEditor is refused, and the free functions
// below reach the running edit through it.
SEdit* sEdit = nullptr;

void End(SEdit* edit, bool accept)
{
    if (edit->ended)
        return;
    edit->ended = true;
    if (accept) {
        edit->result = EEditResult::Accepted;
        edit->text = gtk_entry_get_text(GTK_ENTRY(edit->entry));
    }
    edit->loop.Quit();
}

// Return and both Enter keys accept and Escape cancels; returning TRUE keeps the entry from
// handling those keys as well, and every other key goes on to the entry.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* edit = static_cast<SEdit*>(data);
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        RunGuarded([edit] { End(edit, true); });
        return TRUE;
    case GDK_KEY_Escape:
        RunGuarded([edit] { End(edit, false); });
        return TRUE;
    default:
        return FALSE;
    }
}

// A press outside the editor (the grab reports it here) cancels.
gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* edit = static_cast<SEdit*>(data);
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    // Compares root coordinates with the window's screen origin and allocated size: for a window
    // at (100, 50) sized 200×24, a press at root (310, 60) is outside and cancels.
    const bool inside = event->x_root >= x && event->x_root < x + area.width && event->y_root >= y
                        && event->y_root < y + area.height;
    if (!inside) {
        RunGuarded([edit] { End(edit, false); });
        return TRUE;
    }
    return FALSE;
}

// Losing the grab cancels the edit; returning FALSE lets the default handling go on.
gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* edit = static_cast<SEdit*>(data);
    RunGuarded([edit] { End(edit, false); });
    return FALSE;
}

// Runs before the entry inserts anything. It builds the whole text as it would read after the
// insertion and lets the insertion through if accepts agrees; otherwise it replaces the insertion
// with its longest accepted start.
void OnInsert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer data)
{
    auto* edit = static_cast<SEdit*>(data);
    if (!edit->options->accepts)
        return;
    // A negative length means the text is NUL-terminated.
    const std::string inserted = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    const std::string current = gtk_entry_get_text(GTK_ENTRY(editable));
    gint start = 0, end = 0;
    gtk_editable_get_selection_bounds(editable, &start, &end);
    // GTK positions count characters, so they are turned into byte offsets in the UTF-8 text: in
    // "é1", position 1 is byte 2.
    const auto byteAt = [&current](gint chars) {
        return static_cast<std::size_t>(g_utf8_offset_to_pointer(current.c_str(), chars) - current.c_str());
    };
    const std::size_t at = byteAt(*position);
    const auto candidate = [&](const std::string& piece) {
        return current.substr(0, at) + piece + current.substr(at);
    };
    bool ok = false;
    RunGuarded([&] { ok = edit->options->accepts(candidate(inserted)); });
    if (ok)
        return;
    // The longest start of the insertion that may stand, whole characters only.
    std::string fits;
    // Each round adds one whole UTF-8 character and stops at the first start that accepts rejects:
    // inserting "12a" where only digits are allowed keeps "12".
    for (const char* c = inserted.c_str(); *c != '\0'; c = g_utf8_next_char(c)) {
        const std::string next = fits + std::string(c, static_cast<std::size_t>(g_utf8_next_char(c) - c));
        bool nextOk = false;
        RunGuarded([&] { nextOk = edit->options->accepts(candidate(next)); });
        if (!nextOk)
            break;
        fits = next;
    }
    // Stops the original insertion; any accepted start is inserted anew below.
    g_signal_stop_emission_by_name(editable, "insert-text");
    if (!fits.empty()) {
        // The handler is blocked so that this second insertion is not filtered again; the call
        // also moves position past the inserted text.
        g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnInsert), data);
        gtk_editable_insert_text(editable, fits.c_str(), static_cast<gint>(fits.size()), position);
        g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnInsert), data);
    } else {
        // Nothing of the insertion fits, so the text stays unchanged and the bell sounds.
        gtk_widget_error_bell(GTK_WIDGET(editable));
    }
    (void)start;
    (void)end;
}

std::string Css(const SLineEditorOptions& options)
{
    // Uses Draw::DefaultFace for "DEFAULT" or for a family that is not installed; the pixel size
    // is raised to at least 1.
    const std::string face = options.face != "DEFAULT" && Draw::IsFaceInstalled(options.face) ? options.face
                                                                                              : Draw::DefaultFace();
    return "entry { font-family: \"" + face + "\"; font-size: " + std::to_string(std::max(options.pixelSize, 1)) +
           "px; color: #000000; background: #ffffff; border: 1px solid #000000; border-radius: 0;"
           " padding: 1px; min-height: 0; box-shadow: none; }";
}

}  // namespace

// Returns Refused while another edit runs. Otherwise it builds and shows the popup, takes the
// grabs and blocks in the loop. Once Run returns, it removes the timeout, the grabs and the
// handlers before destroying the window, and only after that clears sEdit.
EEditResult RunLineEditor(const SLineEditorOptions& options, std::string& result)
{
    if (sEdit != nullptr)
        return EEditResult::Refused;
    SEdit edit;
    edit.options = &options;
    sEdit = &edit;

    edit.window = gtk_window_new(GTK_WINDOW_POPUP);
    // Sinks the floating reference, so the window stays owned here until the unref after it is
    // destroyed.
    g_object_ref_sink(edit.window);
    gtk_window_set_type_hint(GTK_WINDOW(edit.window), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
    edit.entry = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(edit.entry), TRUE);
    // A justification of -1 gives 1.0 (right), 1 gives 0.5 (centre), and 0 or any other value in
    // between gives 0.0 (left).
    gtk_entry_set_alignment(GTK_ENTRY(edit.entry),
                            options.justification < 0 ? 1.0f : options.justification > 0 ? 0.5f : 0.0f);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, Css(options).c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(edit.entry), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_entry_set_text(GTK_ENTRY(edit.entry), options.text.c_str());
    gtk_entry_set_width_chars(GTK_ENTRY(edit.entry), 1);
    gtk_container_add(GTK_CONTAINER(edit.window), edit.entry);

    // As wide as the rectangle, or the text plus its frame when that is wider; one line high.
    const Draw::STextMetrics metrics = Draw::MeasureText(options.text, {options.face, options.pixelSize});
    // Text 150 pixels wide in a 100-pixel rectangle gives a width of 154; in a 200-pixel rectangle
    // it gives 200. The height is ascent plus descent plus 4, and at least 8.
    const int width = std::max(metrics.width + 4, options.rect.width);
    const int height = std::max(metrics.ascent + metrics.descent + 4, 8);
    gtk_widget_set_size_request(edit.entry, std::max(width, 8), height);
    gtk_window_move(GTK_WINDOW(edit.window), options.rect.x, options.rect.y);

    g_signal_connect(edit.entry, "key-press-event", G_CALLBACK(OnKey), &edit);
    g_signal_connect(edit.entry, "insert-text", G_CALLBACK(OnInsert), &edit);
    g_signal_connect(edit.window, "button-press-event", G_CALLBACK(OnButton), &edit);
    g_signal_connect(edit.window, "grab-broken-event", G_CALLBACK(OnGrabBroken), &edit);
    gtk_widget_add_events(edit.window, GDK_BUTTON_PRESS_MASK);
    gtk_widget_show_all(edit.window);
    gtk_widget_grab_focus(edit.entry);
    // The whole initial text is selected, so typing replaces it.
    gtk_editable_select_region(GTK_EDITABLE(edit.entry), 0, -1);

    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // Owner events are on, so presses anywhere reach this window, where OnButton decides whether
    // they are inside. A failed grab is only recorded.
    edit.grabbed = seat != nullptr && gdk_seat_grab(seat, gtk_widget_get_window(edit.window), GDK_SEAT_CAPABILITY_ALL,
                                                    TRUE, nullptr, nullptr, nullptr, nullptr)
                                          == GDK_GRAB_SUCCESS;
    gtk_grab_add(edit.window);
    SourceId watch = 0;
    if (options.keepOpen) {
        // Polls keepOpen every 50 ms; once the edit has ended the callback returns false, which
        // removes the source.
        watch = AddTimeout(50, [&edit] {
            if (!edit.ended && !edit.options->keepOpen())
                End(&edit, false);
            return !edit.ended;
        });
    }
    edit.loop.Run();
    // RemoveSource ignores 0 and ids that have already ended, so this call is harmless when
    // keepOpen was unset or the timeout has already stopped.
    RemoveSource(watch);
    gtk_grab_remove(edit.window);
    if (edit.grabbed)
        gdk_seat_ungrab(seat);
    // The handlers point at the stack-held SEdit, so they are cut before destruction could send
    // them more events.
    g_signal_handlers_disconnect_by_data(edit.entry, &edit);
    g_signal_handlers_disconnect_by_data(edit.window, &edit);
    gtk_widget_destroy(edit.window);
    g_object_unref(edit.window);
    // Cleared only after teardown, so a new edit cannot start while this one's window still
    // exists.
    sEdit = nullptr;
    if (edit.result == EEditResult::Accepted)
        result = edit.text;
    return edit.result;
}

// Only quits the loop; the running RunLineEditor returns Cancelled as it unwinds.
bool CancelLineEditor()
{
    if (sEdit == nullptr || sEdit->ended)
        return false;
    End(sEdit, false);
    return true;
}

// False when no edit runs, when it has ended, or when the window is not mapped yet.
bool LineEditorFrame(Draw::SRect& frame)
{
    GdkWindow* window = sEdit != nullptr && !sEdit->ended ? gtk_widget_get_window(sEdit->window) : nullptr;
    if (window == nullptr || !gtk_widget_get_mapped(sEdit->window))
        return false;
    gdk_window_get_origin(window, &frame.x, &frame.y);
    frame.width = gdk_window_get_width(window);
    frame.height = gdk_window_get_height(window);
    return true;
}

// True only while the window is mapped and holds the GTK grab added in RunLineEditor.
bool IsLineEditorShown()
{
    return sEdit != nullptr && !sEdit->ended && gtk_widget_get_mapped(sEdit->window) && gtk_widget_has_grab(sEdit->window);
}

}  // namespace Platform::Ui
