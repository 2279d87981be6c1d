#pragma once
// What the widget files of Platform/Ui share: the record every widget of ours carries and
// the container type. Not for use outside Platform/Ui.

#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetHandle.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace Platform::Ui::Private {

struct SWidgetData {
    EWidgetKind kind = EWidgetKind::Other;
    SFrame frame;
    bool bindLeft = true;
    bool bindTop = true;
    bool bindRight = false;
    bool bindBottom = false;
    bool active = true;
    std::int32_t value = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::string text;
    bool hasId = false;
    std::uint32_t idSignature = 0;
    std::int32_t id = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> properties;
    std::vector<std::string> menuItems;
    // How an image draws its picture, once the program has said (imageDrawing).
    bool imageDrawing = false;
    bool imageOpaque = true;
    double imageAlpha = 1;
    bool imageScaleToFit = false;
    // Instances of registered classes.
    const SWidgetClassHooks* hooks = nullptr;
    void* object = nullptr;
    bool destructed = false;
    // A view that is no instance (a pane of an interface file) watched by the program.
    std::function<bool(const SWidgetSignal&)> watcher;
    // A scroll bar's parts and thumb, for whoever watches it.
    std::function<void(int part, double value)> scrollWatcher;
};

inline GtkWidget* W(WidgetRef widget) { return reinterpret_cast<GtkWidget*>(widget); }
inline WidgetRef R(GtkWidget* widget) { return reinterpret_cast<WidgetRef>(widget); }

// The record of a widget, made on first use.
SWidgetData& DataOf(GtkWidget* widget);
SWidgetData* FindData(GtkWidget* widget);

GType ViewGetType();
bool IsView(GtkWidget* widget);
// Places the children of a view at their frames again.
void RelayoutView(GtkWidget* view);
void UpdateScrollInfo(GtkWidget* view);

// Hands a signal to the nearest registered instance at or above `widget`.
bool DeliverToInstance(GtkWidget* widget, const SWidgetSignal& signal);
SWidgetSignal KeySignal(const GdkEventKey* event);
std::uint32_t Modifiers(guint state);

}  // namespace Platform::Ui::Private
