/*
 * Wraps a few desktop services of GTK and GLib as plain functions; most of them do nothing, or
 * answer empty, when the toolkit is not initialized. Two watchers keep process-wide state in
 * function-local statics. WatchQuitSignals turns SIGINT and SIGTERM into calls of one replaceable
 * handler from the main loop. WatchApplicationActive hooks the focus and unmap signals of every
 * widget once, and gathers each burst of them into one idle source that compares "is any window
 * active" with the state last reported. Calling either watcher again replaces its handler, but the
 * signal sources and hooks are added only on the first call.
 */
#include "Platform/Ui/Desktop.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

namespace Platform::Ui {

void SetApplicationName(const std::string& name)
{
    g_set_application_name(name.c_str());
}

bool IsControlKeyDown()
{
    if (!IsInitialized())
        return false;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    // Reads the keymap's current modifier state, not the state of a past event.
    return keymap && (gdk_keymap_get_modifier_state(keymap) & GDK_CONTROL_MASK) != 0;
}

void SetClipboardText(const std::string& text)
{
    if (!IsInitialized())
        return;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
}

std::string GetClipboardText()
{
    if (!IsInitialized())
        return std::string();
    // gtk_clipboard_wait_for_text runs a nested main loop until the clipboard's owner answers, so
    // other events may be dispatched during this call.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

void GetScreenBounds(int& left, int& top, int& right, int& bottom)
{
    left = top = right = bottom = 0;
    if (!IsInitialized())
        return;
    // Without a primary monitor the first one is used; with no monitor at all, the bounds stay
    // zero.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!monitor)
        monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    if (!monitor)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    left = area.x;
    top = area.y;
    // Right and bottom lie just past the area: x 0 with width 1920 gives right 1920.
    right = area.x + area.width;
    bottom = area.y + area.height;
}

std::string PreferredLanguage()
{
    const gchar* const* names = g_get_language_names();
    // Falls back to "C" when the list is empty.
    return names && names[0] ? names[0] : "C";
}

bool PrefersJapanese()
{
    return PreferredLanguage().compare(0, 2, "ja") == 0;
}

void FlushDisplay()
{
    if (IsInitialized())
        gdk_display_flush(gdk_display_get_default());
}

namespace {

std::function<void(int)>& QuitSignalHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

gboolean OnSignal(gpointer data)
{
    const int signal = GPOINTER_TO_INT(data);
    RunGuarded([signal] {
        if (QuitSignalHandler())
            QuitSignalHandler()(signal);
    });
    // G_SOURCE_CONTINUE keeps the watch in place after each signal.
    return G_SOURCE_CONTINUE;
}

}  // namespace

void WatchQuitSignals(std::function<void(int signal)> handler)
{
    // The sources are added once; later calls only swap the handler, and an empty handler makes
    // the signals do nothing.
    static bool watching = false;
    QuitSignalHandler() = std::move(handler);
    if (watching)
        return;
    watching = true;
    g_unix_signal_add(SIGINT, OnSignal, GINT_TO_POINTER(SIGINT));
    g_unix_signal_add(SIGTERM, OnSignal, GINT_TO_POINTER(SIGTERM));
}

namespace {

// Holds the handler, the state last reported, whether the hooks are installed, and the id of the
// idle check that is waiting, 0 when none is.
struct SApplicationActivity {
    std::function<void(bool)> handler;
    bool active = false; // as last reported
    bool hooked = false;
    SourceId pending = 0;
};

SApplicationActivity& Activity()
{
    static SApplicationActivity activity;
    return activity;
}

bool AnyWindowActive()
{
    GList* windows = gtk_window_list_toplevels();
    bool any = false;
    // A window taken off the screen may still call itself active.
    for (GList* w = windows; w != nullptr && !any; w = w->next)
        any = gtk_widget_get_mapped(GTK_WIDGET(w->data)) && gtk_window_is_active(GTK_WINDOW(w->data));
    g_list_free(windows);
    return any;
}

// Every window's gain or loss of the keyboard, and its going off the screen, comes here; the
// verdict waits for the loop, so that one window's losing the keyboard to another of ours is seen
// as the pair it is.
gboolean OnAnyWindowFocusChanged(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    // Emission hooks see every widget, so only windows go on. Returning TRUE keeps the hook
    // installed.
    if (count == 0 || !GTK_IS_WINDOW(g_value_get_object(&values[0])))
        return TRUE;
    SApplicationActivity& activity = Activity();
    // At most one check waits at a time, so a focus-out followed by a focus-in between two of our
    // windows is judged once, after both.
    if (activity.pending == 0) {
        activity.pending = AddIdle([] {
            SApplicationActivity& a = Activity();
            a.pending = 0;
            const bool now = AnyWindowActive();
            // Only a change is reported.
            if (now != a.active) {
                a.active = now;
                if (a.handler)
                    a.handler(now);
            }
            return false;
        });
    }
    return TRUE;
}

}  // namespace

void WatchApplicationActive(std::function<void(bool active)> handler)
{
    SApplicationActivity& activity = Activity();
    activity.handler = std::move(handler);
    // The handler is always replaced; the hooks are installed once, and only after the toolkit is
    // initialized.
    if (activity.hooked || !IsInitialized())
        return;
    activity.hooked = true;
    // The starting state, so that the first report is a real change.
    activity.active = AnyWindowActive();
    // Initializes the window class, and with it the widget signals looked up below.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
    // Hooks on GtkWidget's signals fire for widgets of every type, which is why
    // OnAnyWindowFocusChanged keeps only windows.
    for (const char* signal : {"focus-in-event", "focus-out-event", "unmap"})
        g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, OnAnyWindowFocusChanged, nullptr,
                                   nullptr);
}

}  // namespace Platform::Ui
