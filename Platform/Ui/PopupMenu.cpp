/*
 * Shows a modal pop-up menu built from a tree of SMenuItem and reports the position path of the
 * leaf that was chosen. BuildMenu gives every enabled or disabled leaf a copy of its path and an
 * "activate" handler, and the menu's "deactivate" handler queues an idle that ends the nested
 * loop. Running the loop from RunPopupMenu lets "activate" store the path into the shared
 * SPopupRun before the loop quits. sRunning blocks a second menu while one is running, and
 * sShownMenu lets IsPopupMenuShown look at the menu only while the loop runs.
 */
#include "Platform/Ui/PopupMenu.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <gtk/gtk.h>

#include <memory>

namespace Platform::Ui {

namespace {

// Set for the whole of RunPopupMenu, so a call made from inside the nested loop returns Refused.
bool sRunning = false;
// Non-null only while the nested loop runs, which is the window IsPopupMenuShown reports on.
GtkWidget* sShownMenu = nullptr;

// State shared by the signal handlers and RunPopupMenu: chosen stays empty unless a leaf fires
// "activate", and done records that the deactivate idle has already run.
struct SPopupRun {
    CNestedLoop loop;
    std::vector<long> chosen;
    bool done = false;
};

// Each leaf's path, owned by its menu item.
void SetPath(GtkWidget* item, const std::vector<long>& path)
{
    // The item owns its own copy of the path, and the destroy notify frees that copy with the
    // item.
    g_object_set_data_full(G_OBJECT(item), "qx-path", new std::vector<long>(path),
                           [](gpointer data) { delete static_cast<std::vector<long>*>(data); });
}

void OnPopupActivate(GtkMenuItem* item, gpointer data)
{
    auto* run = static_cast<SPopupRun*>(data);
    // Only leaves carry "qx-path". Copying the path into the run keeps it after the menu and its
    // items are destroyed.
    RunGuarded([item, run] {
        if (auto* path = static_cast<std::vector<long>*>(g_object_get_data(G_OBJECT(item), "qx-path")))
            run->chosen = *path;
    });
}

void OnDeactivate(GtkMenuShell*, gpointer data)
{
    auto* run = static_cast<SPopupRun*>(data);
    // The choice's "activate" comes after "deactivate": the loop ends from an idle.
    AddIdle([run] {
        run->done = true;
        run->loop.Quit();
        return false;
    });
}

// `path` works as a stack: each entry's index is pushed before it is built and popped after, so at
// a leaf it holds the positions from the top list down. For example, the third item of the submenu
// under the second top item gets {1, 2}. Separators and submenu parents get no path and no
// handler, so they can never be the result, and `enabled` applies only to leaves.
GtkWidget* BuildMenu(const std::vector<SMenuItem>& items, std::vector<long>& path, SPopupRun* run)
{
    GtkWidget* menu = gtk_menu_new();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SMenuItem& entry = items[i];
        path.push_back(static_cast<long>(i));
        GtkWidget* item = nullptr;
        if (entry.separator) {
            item = gtk_separator_menu_item_new();
        } else {
            item = gtk_menu_item_new_with_label(entry.text.c_str());
            if (entry.shortcut != 0) {
                GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
                if (GTK_IS_ACCEL_LABEL(label))
                    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_unicode_to_keyval(g_ascii_toupper(entry.shortcut)),
                                              GDK_CONTROL_MASK);
            }
            if (entry.hasSubmenu) {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), BuildMenu(entry.submenu, path, run));
            } else {
                gtk_widget_set_sensitive(item, entry.enabled);
                SetPath(item, path);
                g_signal_connect(item, "activate", G_CALLBACK(OnPopupActivate), run);
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        path.pop_back();
    }
    gtk_widget_show_all(menu);
    return menu;
}

}  // namespace

EMenuResult RunPopupMenu(const std::vector<SMenuItem>& items, int x, int y, std::vector<long>& path)
{
    // Cleared first, so Refused, Dismissed and every other non-Chosen return leave it empty.
    path.clear();
    if (sRunning || items.empty())
        return sRunning ? EMenuResult::Refused : EMenuResult::Dismissed;
    sRunning = true;
    auto run = std::make_unique<SPopupRun>();
    std::vector<long> building;
    GtkWidget* menu = BuildMenu(items, building, run.get());
    // Sinks the floating reference so this function owns the menu until the final unref, after
    // gtk_widget_destroy.
    g_object_ref_sink(menu);
    g_signal_connect(menu, "deactivate", G_CALLBACK(OnDeactivate), run.get());
    // A 1×1 rectangle at the point with north-west gravity on both sides puts the menu's top-left
    // corner at (x, y).
    GdkRectangle at{x, y, 1, 1};
    // The menu takes its grab from the event being handled; outside one, from a press of now.
    GdkEvent* trigger = gtk_get_current_event();
    if (trigger == nullptr) {
        // A synthetic press stands in for the missing current event. The root window gets its own
        // reference because gdk_event_free releases the event's window.
        trigger = gdk_event_new(GDK_BUTTON_PRESS);
        trigger->button.window = GDK_WINDOW(g_object_ref(gdk_get_default_root_window()));
        trigger->button.time = GDK_CURRENT_TIME;
        trigger->button.button = 1;
        if (GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default()))
            gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
    }
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_get_default_root_window(), &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    // Frees either the copy from gtk_get_current_event or the synthetic event.
    gdk_event_free(trigger);
    // When the menu could not be shown, the loop is skipped and the result is Dismissed.
    if (gtk_widget_get_visible(menu)) {
        sShownMenu = menu;
        run->loop.Run();
    }
    sShownMenu = nullptr;
    // Disconnecting first stops the destroy below from queuing another idle through OnDeactivate.
    g_signal_handlers_disconnect_by_data(menu, run.get());
    gtk_widget_destroy(menu);
    g_object_unref(menu);
    sRunning = false;
    // Idles still pending point at the run; it lives until they have gone.
    SPopupRun* finished = run.release();
    // When done is set, the idle has already run and nothing else points at the run. Otherwise an
    // idle from OnDeactivate may still be pending, so deletion is deferred to an idle queued after
    // it.
    if (finished->done) {
        path = finished->chosen;
        delete finished;
    } else {
        path = finished->chosen;
        AddIdle([finished] {
            delete finished;
            return false;
        });
    }
    // Chosen only when a leaf's "activate" recorded its path.
    return path.empty() ? EMenuResult::Dismissed : EMenuResult::Chosen;
}

bool IsPopupMenuShown()
{
    // True only while the loop runs, the menu is mapped, and the menu or its top-level holds the
    // toolkit grab.
    if (sShownMenu == nullptr)
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(sShownMenu);
    return gtk_widget_get_mapped(sShownMenu)
           && (gtk_widget_has_grab(sShownMenu) || (top != nullptr && gtk_widget_has_grab(top)));
}

}  // namespace Platform::Ui
