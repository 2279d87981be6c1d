#include "Platform/Ui/MenuBar.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/Window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace Platform::Ui {
namespace {

void DestroyAction(gpointer data, GClosure*)
{
    delete static_cast<std::function<void()>*>(data);
}

void OnActivate(GtkMenuItem*, gpointer data)
{
    auto* action = static_cast<std::function<void()>*>(data);
    RunGuarded([action] {
        // The menu has closed by the time this runs, so the action may run loops of its own.
        const std::function<void()> copy = *action;
        AddIdle([copy] {
            copy();
            return false;
        });
    });
}

// The toolkit's window behind one of ours, found by its X window id.
GtkWidget* ToplevelOf(const CWindow& window)
{
    const unsigned long id = window.NativeId();
    if (id == 0)
        return nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* t = toplevels; t && !found; t = t->next) {
        GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(t->data));
        if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow) && gdk_x11_window_get_xid(gdkWindow) == id)
            found = GTK_WIDGET(t->data);
    }
    g_list_free(toplevels);
    return found;
}

GtkWidget* FindItem(GtkWidget* shell, const std::string& text)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) {
        GtkWidget* item = GTK_WIDGET(c->data);
        if (!GTK_IS_MENU_ITEM(item))
            continue;
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
        if (sub)
            found = FindItem(sub, text);
        else if (label && text == label)
            found = item;
    }
    g_list_free(children);
    return found;
}

}  // namespace

bool AttachMenuBar(CWindow& window, const std::vector<SMenuBarMenu>& menus)
{
    GtkWidget* toplevel = ToplevelOf(window);
    GtkWidget* content = toplevel ? gtk_bin_get_child(GTK_BIN(toplevel)) : nullptr;
    if (!content || g_object_get_data(G_OBJECT(toplevel), "qx-menu-bar"))
        return false;
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(toplevel), accelerators);
    GtkWidget* bar = gtk_menu_bar_new();
    for (const SMenuBarMenu& menu : menus) {
        GtkWidget* title = gtk_menu_item_new_with_label(menu.title.c_str());
        GtkWidget* shell = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(shell), accelerators);
        for (const SMenuBarItem& entry : menu.items) {
            GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
            g_signal_connect_data(item, "activate", G_CALLBACK(OnActivate), new std::function<void()>(entry.action),
                                  DestroyAction, GConnectFlags(0));
            guint key = 0;
            GdkModifierType modifiers = GdkModifierType(0);
            if (!entry.shortcut.empty())
                gtk_accelerator_parse(entry.shortcut.c_str(), &key, &modifiers);
            if (key != 0)
                gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), shell);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    g_object_unref(accelerators);

    // The content keeps its place on the screen: once the bar is laid out above it, the
    // window is placed again by the content's position.
    int x = 0;
    int y = 0;
    const bool shown = window.Origin(x, y);
    g_object_ref(content);
    gtk_container_remove(GTK_CONTAINER(toplevel), content);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(toplevel), box);
    gtk_widget_show_all(box);
    gtk_widget_grab_focus(content);
    g_object_set_data(G_OBJECT(toplevel), "qx-menu-bar", bar);
    for (int i = 0; shown && i < 100; ++i) {
        ProcessPending(100);
        gdk_display_sync(gdk_display_get_default());
        int nowX = 0;
        int nowY = 0;
        int dx = 0;
        int dy = 0;
        if (gtk_widget_get_allocated_height(bar) <= 1 || !window.Origin(nowX, nowY) ||
            !gtk_widget_translate_coordinates(content, toplevel, 0, 0, &dx, &dy))
            continue;
        if (nowX == x && nowY == y)
            break;
        gtk_window_move(GTK_WINDOW(toplevel), x - dx, y - dy);
    }
    // The bar may have pushed the window's top off the screen.
    if (shown)
        window.KeepOnScreen();
    return true;
}

bool ChooseMenuItem(CWindow& window, const std::string& text)
{
    GtkWidget* toplevel = ToplevelOf(window);
    auto* bar = toplevel ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(toplevel), "qx-menu-bar")) : nullptr;
    GtkWidget* item = bar ? FindItem(bar, text) : nullptr;
    if (!item)
        return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    return true;
}

}  // namespace Platform::Ui
