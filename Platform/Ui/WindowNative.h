#pragma once
// Inside Platform/Ui only: the toolkit widgets behind a CWindow, for the pieces that add to
// its window (the menu bar).

#include "Platform/Ui/Window.h"

#include <gtk/gtk.h>

namespace Platform::Ui {

void* NativeToplevel(const CWindow& window);
void* NativeContent(const CWindow& window);

inline GtkWidget* ToplevelWidget(const CWindow& window) { return static_cast<GtkWidget*>(NativeToplevel(window)); }
inline GtkWidget* ContentWidget(const CWindow& window) { return static_cast<GtkWidget*>(NativeContent(window)); }

}  // namespace Platform::Ui
