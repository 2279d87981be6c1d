/*
 * Loads GtkBuilder `.ui` files from a folder and turns their objects into widgets, windows and
 * menu-bar definitions. Ids are assigned from the widgets' builder names. Pane types are
 * registered as subclasses of the view type, and their string properties are kept per object in an
 * attached map. Window watches connect three signal handlers to one SWatch, kept in a static map
 * under an increasing id. Each builder is released after use, and a built widget survives it
 * through an extra reference.
 */
#include "Platform/Ui/WidgetBuilder.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/WidgetPrivate.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace Platform::Ui {

using namespace Private;

namespace {

// Empty until SetInterfaceFolder is called; with it empty and no folder argument, Load finds
// nothing.
std::string& Folder() {
    static std::string folder;
    return folder;
}

// Gives every named widget below `widget` its id.
void ApplyIds(GtkWidget* widget) {
    // The buildable name is the object's id in the file.
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget));
    // "id:N": an id of signature 0.
    if (name && std::strncmp(name, "id:", 3) == 0 && name[3] != '\0') {
        char* end = nullptr;
        const long id = std::strtol(name + 3, &end, 10);
        if (end && *end == '\0') SetId(R(widget), 0, std::int32_t(id));
    } else if (name && std::strlen(name) > 5 && name[4] == ':') {
        char* end = nullptr;
        const long id = std::strtol(name + 5, &end, 10);
        if (end && *end == '\0') {
            const std::uint32_t signature = (std::uint32_t(std::uint8_t(name[0])) << 24) |
                                            (std::uint32_t(std::uint8_t(name[1])) << 16) |
                                            (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint8_t(name[3]);
            SetId(R(widget), signature, std::int32_t(id));
        }
    }
    // Recurses only into containers. The list from gtk_container_get_children is a new list and is
    // freed after the walk.
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* l = children; l; l = l->next) ApplyIds(GTK_WIDGET(l->data));
        g_list_free(children);
    }
}

GtkBuilder* Load(const std::string& name, const std::string& folder = std::string()) {
    ViewGetType();  // so that files can name our view
    const std::string& from = folder.empty() ? Folder() : folder;
    const std::string path = from + "/" + name + ".ui";
    // A missing folder or file returns null without creating a builder.
    if (from.empty() || !std::filesystem::is_regular_file(path)) return nullptr;
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    // A parse error discards the builder and the error, so the caller only sees null.
    if (!gtk_builder_add_from_file(builder, path.c_str(), &error)) {
        if (error) g_error_free(error);
        g_object_unref(builder);
        return nullptr;
    }
    return builder;
}

// The user handler plus the three handler ids UnwatchWindow needs to disconnect.
struct SWatch {
    std::function<bool(const SWidgetSignal&)> handler;
    gulong key = 0, active = 0, close = 0;
};

std::map<WatchId, std::unique_ptr<SWatch>>& Watches() {
    static std::map<WatchId, std::unique_ptr<SWatch>> watches;
    return watches;
}

bool Call(SWatch* watch, const SWidgetSignal& signal) {
    return RunGuardedFor(false, [&] { return watch->handler(signal); });
}

// Property ids are index + 1 into `properties`.
struct SPaneType {
    std::string name;
    std::vector<std::string> properties;
};

std::map<GType, std::unique_ptr<SPaneType>>& PaneTypes() {
    static std::map<GType, std::unique_ptr<SPaneType>> types;
    return types;
}

// Unknown ids are ignored. The value map is created on the first set and freed with the object,
// and a null string is stored as empty.
void PaneSetProperty(GObject* object, guint id, const GValue* value, GParamSpec*) {
    auto it = PaneTypes().find(G_OBJECT_TYPE(object));
    if (it == PaneTypes().end() || id == 0 || id > it->second->properties.size()) return;
    const gchar* text = g_value_get_string(value);
    auto* values = static_cast<std::map<std::string, std::string>*>(g_object_get_data(object, "qx-pane-values"));
    if (!values) {
        values = new std::map<std::string, std::string>;
        g_object_set_data_full(object, "qx-pane-values", values,
                               [](gpointer p) { delete static_cast<std::map<std::string, std::string>*>(p); });
    }
    (*values)[it->second->properties[id - 1]] = text ? text : "";
}

// A property never set reads back as null.
void PaneGetProperty(GObject* object, guint id, GValue* value, GParamSpec*) {
    auto it = PaneTypes().find(G_OBJECT_TYPE(object));
    if (it == PaneTypes().end() || id == 0 || id > it->second->properties.size()) return;
    auto* values = static_cast<std::map<std::string, std::string>*>(g_object_get_data(object, "qx-pane-values"));
    const std::string* found = nullptr;
    if (values) {
        auto v = values->find(it->second->properties[id - 1]);
        if (v != values->end()) found = &v->second;
    }
    g_value_set_string(value, found ? found->c_str() : nullptr);
}

// Runs when the class is first initialized, with class_data pointing at the SPaneType. Ids start
// at 1 because GObject reserves 0, so {"table-id", "mode"} become properties 1 and 2.
void PaneClassInit(gpointer klass, gpointer data) {
    auto* type = static_cast<SPaneType*>(data);
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = PaneSetProperty;
    objectClass->get_property = PaneGetProperty;
    for (std::size_t i = 0; i < type->properties.size(); ++i) {
        const char* name = g_intern_string(type->properties[i].c_str());
        g_object_class_install_property(objectClass, guint(i + 1),
                                        g_param_spec_string(name, name, name, nullptr, G_PARAM_READWRITE));
    }
}

}  // namespace

bool RegisterPaneType(const std::string& typeName, const std::vector<std::string>& propertyNames) {
    // Any type already known by this name counts as success, and its properties are not touched.
    if (g_type_from_name(typeName.c_str())) return true;
    auto type = std::make_unique<SPaneType>();
    type->name = typeName;
    type->properties = propertyNames;
    GTypeQuery query;
    // The subtype adds no fields, so it copies the view type's class and instance sizes.
    g_type_query(ViewGetType(), &query);
    GTypeInfo info{};
    info.class_size = guint16(query.class_size);
    info.class_init = PaneClassInit;
    // The pointer stays valid after the unique_ptr moves into PaneTypes(), because the move does
    // not change the object's address.
    info.class_data = type.get();
    info.instance_size = guint16(query.instance_size);
    const GType g = g_type_register_static(ViewGetType(), g_intern_string(typeName.c_str()), &info, GTypeFlags(0));
    // On failure, `type` and its SPaneType are freed here.
    if (!g) return false;
    PaneTypes()[g] = std::move(type);
    return true;
}

std::string PaneTypeOf(WidgetRef widget) {
    if (!WidgetIsValid(widget)) return {};
    auto it = PaneTypes().find(G_OBJECT_TYPE(W(widget)));
    return it == PaneTypes().end() ? std::string() : it->second->name;
}

bool GetPaneProperty(WidgetRef widget, const std::string& name, std::string& value) {
    if (!WidgetIsValid(widget)) return false;
    // Reads the map PaneSetProperty fills, so only properties set by the file or by a later set
    // are found.
    auto* values = static_cast<std::map<std::string, std::string>*>(g_object_get_data(G_OBJECT(W(widget)), "qx-pane-values"));
    if (!values) return false;
    auto it = values->find(name);
    if (it == values->end()) return false;
    value = it->second;
    return true;
}

namespace {

// The attribute must exist with string type "s"; otherwise the result is false and `value` is
// untouched.
bool StringAttribute(GMenuModel* model, int index, const char* name, std::string& value) {
    gchar* text = nullptr;
    if (!g_menu_model_get_item_attribute(model, index, name, "s", &text)) return false;
    value = text ? text : "";
    g_free(text);
    return true;
}

// An absent attribute returns true with `value` unchanged. Text that is empty, has trailing
// characters or lies outside [low, high] returns false, so "12x" fails and "40000" fails as a
// menu-id.
bool NumberAttribute(GMenuModel* model, int index, const char* name, long low, long high, long& value) {
    std::string text;
    if (!StringAttribute(model, index, name, text)) return true;  // not given: stays as it is
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < low || number > high) return false;
    value = number;
    return true;
}

// Declared ahead because ReadItems and ReadMenu call each other.
bool ReadItems(GMenuModel* model, SMenuBarMenu& menu, SMenuDefinition& all, int depth);

// A titled submenu of the model's item `index`.
bool ReadMenu(GMenuModel* model, int index, GMenuModel* link, SMenuBarMenu& menu, SMenuDefinition& all, int depth) {
    // The label is optional; the menu-id defaults to 0 and must fit a short.
    StringAttribute(model, index, "label", menu.title);
    long id = 0;
    if (!NumberAttribute(model, index, "menu-id", -32768, 32767, id)) return false;
    menu.id = static_cast<short>(id);
    return ReadItems(link, menu, all, depth + 1);
}

bool ReadItems(GMenuModel* model, SMenuBarMenu& menu, SMenuDefinition& all, int depth) {
    // More than 8 levels of sections and submenus make the whole build fail; top-level menus read
    // their items at depth 1.
    if (depth > 8) return false;
    const int count = g_menu_model_get_n_items(model);
    for (int i = 0; i < count; ++i) {
        // A section's items are appended to the same menu, with nothing added to mark the section.
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            const bool ok = ReadItems(section, menu, all, depth + 1);
            g_object_unref(section);
            if (!ok) return false;
            continue;
        }
        SMenuBarItem item;
        StringAttribute(model, i, "label", item.text);
        StringAttribute(model, i, "accel", item.shortcut);
        // An item without a "command" keeps the command SMenuBarItem starts with.
        if (!NumberAttribute(model, i, "command", LONG_MIN, LONG_MAX, item.command)) return false;
        // The submenu is stored in all.hierarchical, and the item refers to it only by its id.
        // Because the push happens after ReadMenu returns, deeper menus come before their parents.
        if (GMenuModel* link = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
            SMenuBarMenu sub;
            const bool ok = ReadMenu(model, i, link, sub, all, depth);
            g_object_unref(link);
            if (!ok) return false;
            item.submenu = sub.id;
            all.hierarchical.push_back(std::move(sub));
        }
        menu.items.push_back(std::move(item));
    }
    return true;
}

}  // namespace

bool BuildMenus(const std::string& name, const std::string& objectName, SMenuDefinition& menus,
                const std::string& folder) {
    // Reset on entry and again on failure, so the caller never sees a partial definition.
    menus = SMenuDefinition();
    GtkBuilder* builder = Load(name, folder);
    if (!builder) return false;
    GObject* object = gtk_builder_get_object(builder, objectName.c_str());
    bool ok = object && G_IS_MENU_MODEL(object);
    if (ok) {
        GMenuModel* model = G_MENU_MODEL(object);
        const int count = g_menu_model_get_n_items(model);
        for (int i = 0; i < count && ok; ++i) {
            GMenuModel* link = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU);
            if (!link) continue;  // only titled menus stand in a bar
            SMenuBarMenu menu;
            ok = ReadMenu(model, i, link, menu, menus, 0);
            g_object_unref(link);
            // Pushed even when ReadMenu failed; the reset below removes it.
            menus.menus.push_back(std::move(menu));
        }
    }
    g_object_unref(builder);
    if (!ok) menus = SMenuDefinition();
    return ok;
}

void SetInterfaceFolder(const std::string& folder) { Folder() = folder; }
const std::string& InterfaceFolder() { return Folder(); }

// Parses the whole file only to answer whether it loads.
bool InterfaceExists(const std::string& name, const std::string& folder) {
    GtkBuilder* builder = Load(name, folder);
    if (!builder) return false;
    g_object_unref(builder);
    return true;
}

// The builder owns its objects, so the extra reference keeps the widget once the builder is
// released. A non-window is taken out of its parent so it stands alone, and ids are applied to its
// whole subtree.
WidgetRef BuildWidget(const std::string& name, const std::string& objectName, const std::string& folder) {
    GtkBuilder* builder = Load(name, folder);
    if (!builder) return nullptr;
    GObject* object = gtk_builder_get_object(builder, objectName.c_str());
    GtkWidget* widget = object && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
    if (widget) {
        g_object_ref(widget);
        if (!GTK_IS_WINDOW(widget)) {
            if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
        }
        ApplyIds(widget);
    }
    g_object_unref(builder);
    return R(widget);
}

WidgetRef BuildWindow(const std::string& name, const std::string& windowName, const std::string& folder) {
    WidgetRef widget = BuildWidget(name, windowName, folder);
    // An object that is not a window is released and null is returned.
    if (widget && !GTK_IS_WINDOW(W(widget))) {
        WidgetRelease(widget);
        return nullptr;
    }
    if (widget) {
        DataOf(W(widget)).kind = EWidgetKind::Window;
        GtkWidget* content = gtk_bin_get_child(GTK_BIN(W(widget)));
        // A view directly inside the window that got no id from its name receives signature
        // 0x636F6E74 with id 0; a view already named keeps its own id.
        if (content && IsView(content)) {
            std::uint32_t s;
            std::int32_t i;
            if (!GetId(R(content), s, i)) SetId(R(content), 0x636F6E74, 0);
        }
    }
    return widget;
}

// Invalid or non-window widgets return 0. Ids start at 1, so 0 never names a watch.
WatchId WatchWindow(WidgetRef window, std::function<bool(const SWidgetSignal&)> handler) {
    if (!WidgetIsValid(window) || !GTK_IS_WINDOW(W(window))) return 0;
    static WatchId next = 0;
    auto watch = std::make_unique<SWatch>();
    watch->handler = std::move(handler);
    SWatch* w = watch.get();
    GtkWidget* gw = W(window);
    // Connected handlers run before the window's default handler passes the key to the focus
    // widget, and returning true stops the key there.
    w->key = g_signal_connect(gw, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer data) -> gboolean {
                                  return Call(static_cast<SWatch*>(data), KeySignal(e));
                              }),
                              w);
    // Fires on both gaining and losing activity; the handler's result is ignored.
    w->active = g_signal_connect(gw, "notify::is-active", G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer data) {
                                     SWidgetSignal s;
                                     s.kind = gtk_window_is_active(GTK_WINDOW(o)) ? SWidgetSignal::Activated
                                                                                  : SWidgetSignal::Deactivated;
                                     Call(static_cast<SWatch*>(data), s);
                                 }),
                                 w);
    // Returning true keeps the window open.
    w->close = g_signal_connect(gw, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                                    SWidgetSignal s;
                                    s.kind = SWidgetSignal::Closed;
                                    return Call(static_cast<SWatch*>(data), s);
                                }),
                                w);
    // The SWatch the handlers point at lives in the map until UnwatchWindow erases it.
    const WatchId id = ++next;
    Watches()[id] = std::move(watch);
    return id;
}

void UnwatchWindow(WidgetRef window, WatchId id) {
    auto it = Watches().find(id);
    // An unknown id does nothing.
    if (it == Watches().end()) return;
    if (WidgetIsValid(window)) {
        g_signal_handler_disconnect(W(window), it->second->key);
        g_signal_handler_disconnect(W(window), it->second->active);
        g_signal_handler_disconnect(W(window), it->second->close);
    }
    Watches().erase(it);
}

}  // namespace Platform::Ui
