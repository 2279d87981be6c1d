#pragma once
// Interface files (GtkBuilder `.ui`) from a resource folder: each CreateWindow builds a new
// window from the file. A widget named "SIGN:number" (four characters, a colon, a number)
// gets that id, one named "id:number" that number with signature 0; the window's view named "cont:0" is its content. Our own view classes and
// panes are used in a file by their type names once registered.

#include "Platform/Ui/WidgetHandle.h"

#include <functional>
#include <string>

namespace Platform::Ui {

// The folder `.ui` files are looked up in; the application's resource folder by default.
void SetInterfaceFolder(const std::string& folder);
const std::string& InterfaceFolder();

// True when `<folder>/<name>.ui` exists and parses.
bool InterfaceExists(const std::string& name);
// A new top-level window (one reference, the caller's) from the object `windowName` of the
// file, or null when the file or the object is missing or is no window.
WidgetRef BuildWindow(const std::string& name, const std::string& windowName);
// Any widget of the file (a stand-alone view, say), built anew.
WidgetRef BuildWidget(const std::string& name, const std::string& objectName);

// Watches a window's keys (before its widgets), activation and close requests. The handler
// returns true when it took the signal. Unwatch before the handler's owner goes.
using WatchId = unsigned long;
WatchId WatchWindow(WidgetRef window, std::function<bool(const struct SWidgetSignal&)> handler);
void UnwatchWindow(WidgetRef window, WatchId id);

}  // namespace Platform::Ui
