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
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!monitor)
        monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    if (!monitor)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    left = area.x;
    top = area.y;
    right = area.x + area.width;
    bottom = area.y + area.height;
}

std::string PreferredLanguage()
{
    const gchar* const* names = g_get_language_names();
    return names && names[0] ? names[0] : "C";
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
    return G_SOURCE_CONTINUE;
}

}  // namespace

void WatchQuitSignals(std::function<void(int signal)> handler)
{
    static bool watching = false;
    QuitSignalHandler() = std::move(handler);
    if (watching)
        return;
    watching = true;
    g_unix_signal_add(SIGINT, OnSignal, GINT_TO_POINTER(SIGINT));
    g_unix_signal_add(SIGTERM, OnSignal, GINT_TO_POINTER(SIGTERM));
}

}  // namespace Platform::Ui
