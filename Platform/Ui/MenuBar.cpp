/*
 * Keeps one process-wide menu description and turns it into GTK menus. AttachMenuBar wraps a
 * window's content in a vertical box with a menu bar above it, and FillBar rebuilds every item
 * from the stored menus whenever they change. A chosen item is queued as an idle callback, which
 * runs the item's action or hands the menu id, item number and command to the command handler.
 * Hierarchical menus live only in the state and are built as submenus wherever an item names their
 * id. The toplevel keeps the bar under "qx-menu-bar", where the test helpers look items up by
 * label.
 */
#include "Platform/Ui/MenuBar.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/Window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace Platform::Ui {
namespace {

// The single bar's data, shared by every function here; menus can be set before any window shows a
// bar, and FillBar does nothing until bar exists.
struct SBarState {
    std::vector<SMenuBarMenu> menus;
    std::vector<SMenuBarMenu> hierarchical;
    // True once menus are set or attached, false after ClearMenuBar; FindMenuBarMenu and
    // InsertHierarchicalMenu refuse to work without it.
    bool present = false;
    GtkWidget* bar = nullptr;  // the shown bar; one reference of ours
    // Created by AttachMenuBar and released with the bar; every item's shortcut is registered in
    // it.
    GtkAccelGroup* accelerators = nullptr;
    std::function<void(short, int, long)> commandHandler;
};

// A function-local static, built on first use.
SBarState& Bar()
{
    static SBarState state;
    return state;
}

// What an activated item needs, copied when the item is built, so each item owns its own copy.
struct SChoice {
    std::function<void()> action;
    short menuId = 0;
    int item = 0;
    long command = 0;
};

// Frees an item's SChoice when its activate handler goes away, which happens when FillBar destroys
// the item.
void DestroyChoice(gpointer data, GClosure*)
{
    delete static_cast<SChoice*>(data);
}

void OnActivate(GtkMenuItem*, gpointer data)
{
    auto* choice = static_cast<SChoice*>(data);
    RunGuarded([choice] {
        // The menu has closed by the time this runs, so the action may run loops of its own.
        const SChoice copy = *choice;
        // Returning false makes the idle run once. An item that has an action never reaches the
        // command handler.
        AddIdle([copy] {
            if (copy.action)
                copy.action();
            else if (Bar().commandHandler)
                Bar().commandHandler(copy.menuId, copy.item, copy.command);
            return false;
        });
    });
}

const SMenuBarMenu* Hierarchical(short id)
{
    for (const SMenuBarMenu& menu : Bar().hierarchical)
        if (menu.id == id)
            return &menu;
    return nullptr;
}

// The items of one menu into a shell; `depth` stops a menu that opens itself.
void FillShell(GtkWidget* shell, const SMenuBarMenu& menu, int depth)
{
    // Attaching the group lets the shortcuts of this shell's items fire.
    gtk_menu_set_accel_group(GTK_MENU(shell), Bar().accelerators);
    int number = 0;
    for (const SMenuBarItem& entry : menu.items) {
        ++number;
        GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
        // Nesting stops at depth 8: a menu that opens itself is built, at that depth, as a plain
        // item that sends its choice.
        const SMenuBarMenu* sub = entry.submenu != 0 && depth < 8 ? Hierarchical(entry.submenu) : nullptr;
        if (sub != nullptr) {
            GtkWidget* subShell = gtk_menu_new();
            FillShell(subShell, *sub, depth + 1);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), subShell);
        } else {
            // number counts every entry from 1, so the third entry reports 3 whether or not
            // earlier entries open submenus.
            g_signal_connect_data(item, "activate", G_CALLBACK(OnActivate),
                                  new SChoice{entry.action, menu.id, number, entry.command}, DestroyChoice,
                                  GConnectFlags(0));
            guint key = 0;
            GdkModifierType modifiers = GdkModifierType(0);
            if (!entry.shortcut.empty())
                gtk_accelerator_parse(entry.shortcut.c_str(), &key, &modifiers);
            // "<Control>q" gives key q with the Control modifier; a shortcut that cannot be parsed
            // leaves key at 0 and is skipped.
            if (key != 0 && Bar().accelerators)
                gtk_widget_add_accelerator(item, "activate", Bar().accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
        }
        gtk_widget_set_sensitive(item, entry.enabled);
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
}

// Destroys every title of the bar and builds them again from the stored menus; with no bar
// attached it only returns.
void FillBar()
{
    GtkWidget* bar = Bar().bar;
    if (bar == nullptr)
        return;
    GList* old = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* c = old; c; c = c->next)
        gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(old);
    for (const SMenuBarMenu& menu : Bar().menus) {
        GtkWidget* title = gtk_menu_item_new_with_label(menu.title.c_str());
        GtkWidget* shell = gtk_menu_new();
        FillShell(shell, menu, 0);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), shell);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    gtk_widget_show_all(bar);
}

// Releases our reference and the accelerator group when the bar widget is destroyed, for example
// with its window, so a later AttachMenuBar is no longer refused.
void OnBarDestroyed(GtkWidget* bar, gpointer)
{
    if (Bar().bar == bar) {
        g_object_unref(bar);
        Bar().bar = nullptr;
        if (Bar().accelerators)
            g_object_unref(Bar().accelerators);
        Bar().accelerators = nullptr;
    }
}

// The toolkit's window behind one of ours, found by its X window id.
GtkWidget* ToplevelOf(const CWindow& window)
{
    // An id of 0 means there is no native window, so no toplevel could match.
    const unsigned long id = window.NativeId();
    if (id == 0)
        return nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* t = toplevels; t && !found; t = t->next) {
        GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(t->data));
        // Only X11 windows carry an XID; all others are skipped.
        if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow) && gdk_x11_window_get_xid(gdkWindow) == id)
            found = GTK_WIDGET(t->data);
    }
    g_list_free(toplevels);
    return found;
}

// A depth-first search by label. An item that opens a submenu is never returned itself, only items
// inside it, and the first match wins.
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

// Fails when the window has no toplevel or content, when this toplevel already shows a bar, or
// when a bar already exists anywhere.
bool AttachMenuBar(CWindow& window, const std::vector<SMenuBarMenu>& menus)
{
    GtkWidget* toplevel = ToplevelOf(window);
    GtkWidget* content = toplevel ? gtk_bin_get_child(GTK_BIN(toplevel)) : nullptr;
    if (!content || g_object_get_data(G_OBJECT(toplevel), "qx-menu-bar") || Bar().bar)
        return false;
    Bar().menus = menus;
    Bar().hierarchical.clear();
    Bar().present = true;
    // A new group for each attach, added to the toplevel so that shortcuts fire in that window.
    Bar().accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(toplevel), Bar().accelerators);
    GtkWidget* bar = gtk_menu_bar_new();
    // Our own reference keeps the widget in Bar().bar valid until OnBarDestroyed releases it.
    Bar().bar = GTK_WIDGET(g_object_ref(bar));
    g_signal_connect(bar, "destroy", G_CALLBACK(OnBarDestroyed), nullptr);
    FillBar();

    // The content keeps its place on the screen: once the bar is laid out above it, the
    // window is placed again by the content's position.
    int x = 0;
    int y = 0;
    const bool shown = window.Origin(x, y);
    // Held across the removal so the content survives being unparented; it is released once the
    // box holds it.
    g_object_ref(content);
    gtk_container_remove(GTK_CONTAINER(toplevel), content);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(toplevel), box);
    gtk_widget_show_all(box);
    gtk_widget_grab_focus(content);
    // Marks the toplevel, so a second attach to it fails and the test helpers can find the bar.
    g_object_set_data(G_OBJECT(toplevel), "qx-menu-bar", bar);
    // Up to 100 rounds: let the layout settle, then move the toplevel by the content's offset
    // within it. For an old origin of (200, 300) and a 24-pixel bar, dx is 0 and dy is 24, so the
    // window moves to (200, 276).
    for (int i = 0; shown && i < 100; ++i) {
        ProcessPending(100);
        gdk_display_sync(gdk_display_get_default());
        int nowX = 0;
        int nowY = 0;
        int dx = 0;
        int dy = 0;
        // Rounds in which the bar is not laid out yet (1 pixel high or less) or positions cannot
        // be read are skipped, but they still count toward the 100.
        if (gtk_widget_get_allocated_height(bar) <= 1 || !window.Origin(nowX, nowY) ||
            !gtk_widget_translate_coordinates(content, toplevel, 0, 0, &dx, &dy))
            continue;
        // Done once the window's origin is back where it was before the bar.
        if (nowX == x && nowY == y)
            break;
        gtk_window_move(GTK_WINDOW(toplevel), x - dx, y - dy);
    }
    // The bar may have pushed the window's top off the screen.
    if (shown)
        window.KeepOnScreen();
    return true;
}

// Drops the hierarchical menus too; FillBar shows the change only if a bar is attached.
void SetMenuBar(const std::vector<SMenuBarMenu>& menus)
{
    Bar().menus = menus;
    Bar().hierarchical.clear();
    Bar().present = true;
    FillBar();
}

bool HasMenuBar()
{
    return Bar().present;
}

void ClearMenuBar()
{
    Bar().menus.clear();
    Bar().hierarchical.clear();
    Bar().present = false;
    FillBar();
}

// Points into the state's vectors, so the pointer lasts only until the menus are replaced or
// cleared or a hierarchical menu is added.
SMenuBarMenu* FindMenuBarMenu(short id)
{
    if (!Bar().present)
        return nullptr;
    for (SMenuBarMenu& menu : Bar().menus)
        if (menu.id == id)
            return &menu;
    for (SMenuBarMenu& menu : Bar().hierarchical)
        if (menu.id == id)
            return &menu;
    return nullptr;
}

bool InsertHierarchicalMenu(const SMenuBarMenu& menu)
{
    // Ids are unique across bar menus and hierarchical menus together, so a duplicate is refused.
    if (!Bar().present || FindMenuBarMenu(menu.id) != nullptr)
        return false;
    Bar().hierarchical.push_back(menu);
    return true;
}

void UpdateMenuBar()
{
    FillBar();
}

void SetMenuCommandHandler(std::function<void(short menuId, int item, long command)> handler)
{
    Bar().commandHandler = std::move(handler);
}

// Reads the widget's sensitivity, which FillShell set from the item's enabled flag.
bool IsMenuItemShownEnabled(CWindow& window, const std::string& text)
{
    GtkWidget* toplevel = ToplevelOf(window);
    auto* bar = toplevel ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(toplevel), "qx-menu-bar")) : nullptr;
    GtkWidget* item = bar ? FindItem(bar, text) : nullptr;
    return item != nullptr && gtk_widget_get_sensitive(item);
}

bool ChooseMenuItem(CWindow& window, const std::string& text)
{
    GtkWidget* toplevel = ToplevelOf(window);
    auto* bar = toplevel ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(toplevel), "qx-menu-bar")) : nullptr;
    GtkWidget* item = bar ? FindItem(bar, text) : nullptr;
    if (!item)
        return false;
    // Emits activate as a click would, so the choice still runs later from an idle, not before
    // this returns.
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    return true;
}

}  // namespace Platform::Ui
