#pragma once
// Interface files (GtkBuilder `.ui`) from a resource folder: each CreateWindow builds a new
// window from the file. A widget named "SIGN:number" (four characters, a colon, a number)
// gets that id, one named "id:number" that number with signature 0; the window's view named "cont:0" is its content. Our own view classes and
// panes are used in a file by their type names once registered.

#include "Platform/Ui/MenuBar.h"
#include "Platform/Ui/WidgetHandle.h"

#include <functional>
#include <string>
#include <vector>

namespace Platform::Ui {

// The folder `.ui` files are looked up in; the application's resource folder by default.
void SetInterfaceFolder(const std::string& folder);
const std::string& InterfaceFolder();

// True when `<folder>/<name>.ui` exists and parses. Each of these takes the file from
// `folder` when one is given, from the interface folder otherwise.
bool InterfaceExists(const std::string& name, const std::string& folder = std::string());
// A new top-level window (one reference, the caller's) from the object `windowName` of the
// file, or null when the file or the object is missing or is no window.
WidgetRef BuildWindow(const std::string& name, const std::string& windowName,
                      const std::string& folder = std::string());
// Any widget of the file (a stand-alone view, say), built anew.
WidgetRef BuildWidget(const std::string& name, const std::string& objectName,
                      const std::string& folder = std::string());

// Menus of a file: the `<menu>` object `objectName` holds titled submenus (the attributes
// "label" and "menu-id"), each holding items ("label", "command" as a number, "accel") and
// sections; a submenu inside one of them becomes a hierarchical menu its item opens. False
// when the file or the object is missing or a number is no number.
struct SMenuDefinition {
    std::vector<SMenuBarMenu> menus;
    std::vector<SMenuBarMenu> hierarchical;
};
bool BuildMenus(const std::string& name, const std::string& objectName, SMenuDefinition& menus,
                const std::string& folder = std::string());

// Pane types: views of ours whose settings are named properties, so that interface files
// hold them (<property name="table-id">3</property>). Registered once per type name.
bool RegisterPaneType(const std::string& typeName, const std::vector<std::string>& propertyNames);
// The type name of a pane widget, or empty.
std::string PaneTypeOf(WidgetRef widget);
// A property's text as the file gave it; false when it was not given.
bool GetPaneProperty(WidgetRef widget, const std::string& name, std::string& value);

// Watches a window's keys (before its widgets), activation and close requests. The handler
// returns true when it took the signal. Unwatch before the handler's owner goes.
using WatchId = unsigned long;
WatchId WatchWindow(WidgetRef window, std::function<bool(const struct SWidgetSignal&)> handler);
void UnwatchWindow(WidgetRef window, WatchId id);

}  // namespace Platform::Ui
