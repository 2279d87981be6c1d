/*
 * Loads a window from a GtkBuilder file and gives access to its items by their builder ids:
 * labels, images, combo boxes, check buttons, progress bars, event boxes drawn as a resize grip,
 * and the window itself. The window must have the id "dialog". Its response and delete signals
 * become numeric messages that Post hands to a listener. Each item signal the class connects is
 * recorded in SImpl::handlers together with its object, and the destructor disconnects them before
 * it destroys the window, since their user data is owned here. Popup items are counted from 1,
 * with 0 meaning none.
 */
#include "Platform/Ui/DialogWindow.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <gtk/gtk.h>

#include <map>

namespace Platform::Ui {

// `icon` is owned here and released by the destructor; `shown` records whether the last draw
// painted the grip.
struct SGrowBox {
    GdkPixbuf* icon = nullptr;
    bool shown = false;
};

struct CDialogWindow::SImpl {
    // The builder holds the items; `window` is one of its objects and has no reference of its own.
    GtkBuilder* builder = nullptr;
    GtkWidget* window = nullptr;
    gulong responseId = 0;
    gulong deleteId = 0;
    // Signal handlers on items, disconnected before the window goes.
    std::vector<std::pair<GObject*, gulong>> handlers;
    // Each function is boxed so that its address, which is the signal's user data, stays the same
    // when the vector grows.
    std::vector<std::unique_ptr<std::function<void()>>> checkWatchers;
    // Also boxed for stable addresses; keying by id lets MakeGrowBox refuse a second grip on the
    // same item.
    std::map<std::string, std::unique_ptr<SGrowBox>> growBoxes;
    GObject* Item(const std::string& id) const { return gtk_builder_get_object(builder, id.c_str()); }
};

namespace {

void OnDialogResponse(GtkDialog*, gint response, gpointer data)
{
    auto* dialog = static_cast<CDialogWindow*>(data);
    RunGuarded([&] {
        // Only positive responses are posted; the toolkit's own ids are negative. A close arrives
        // through OnDialogDelete instead.
        if (response > 0)
            dialog->Post(response);
    });
}

gboolean OnDialogDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* dialog = static_cast<CDialogWindow*>(data);
    RunGuarded([&] {
        // A CloseMessage of 0 means a close does nothing. Returning TRUE keeps the toolkit from
        // destroying the window, which only the destructor does.
        if (dialog->CloseMessage() != 0)
            dialog->Post(dialog->CloseMessage());
    });
    return TRUE;
}

void OnCheckToggled(GtkToggleButton*, gpointer data)
{
    auto* changed = static_cast<std::function<void()>*>(data);
    RunGuarded([&] { (*changed)(); });
}

gboolean OnGrowDraw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto* box = static_cast<SGrowBox*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // The grip is painted only when its icon loaded, the top-level window is active and the item
    // is enabled; the 16x16 rectangle matches the size the icon is loaded at in MakeGrowBox.
    box->shown = box->icon != nullptr && GTK_IS_WINDOW(top) && gtk_window_is_active(GTK_WINDOW(top)) &&
                 gtk_widget_is_sensitive(widget);
    if (box->shown) {
        gdk_cairo_set_source_pixbuf(cr, box->icon, 0, 0);
        cairo_rectangle(cr, 0, 0, 16, 16);
        cairo_fill(cr);
    }
    // FALSE lets the rest of the drawing go on.
    return FALSE;
}

gboolean OnGrowPress(GtkWidget* widget, GdkEventButton* event, gpointer)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // Only a single press of the first button begins a drag; double-click events fall through.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !GTK_IS_WINDOW(top))
        return FALSE;
    // Resizes from the bottom-right corner, starting at the pointer's screen position.
    gtk_window_begin_resize_drag(GTK_WINDOW(top), GDK_WINDOW_EDGE_SOUTH_EAST, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

void OnActiveChanged(GObject*, GParamSpec*, gpointer data)
{
    // Redraws the grip so it appears and disappears as the window gains and loses activity.
    gtk_widget_queue_draw(GTK_WIDGET(data));
}

}  // namespace

std::unique_ptr<CDialogWindow> CDialogWindow::Load(const std::string& uiFile)
{
    if (!IsInitialized())
        return nullptr;
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    // A missing or malformed file gives null; the error text is thrown away.
    if (!gtk_builder_add_from_file(builder, uiFile.c_str(), &error)) {
        if (error)
            g_error_free(error);
        g_object_unref(builder);
        return nullptr;
    }
    GObject* object = gtk_builder_get_object(builder, "dialog");
    // The top-level item must be a window with the id "dialog".
    if (!object || !GTK_IS_WINDOW(object)) {
        g_object_unref(builder);
        return nullptr;
    }
    std::unique_ptr<CDialogWindow> dialog(new CDialogWindow);
    dialog->mImpl = std::make_unique<SImpl>();
    dialog->mImpl->builder = builder;
    dialog->mImpl->window = GTK_WIDGET(object);
    // Only a GtkDialog has responses; for a plain window responseId stays 0, which the destructor
    // checks.
    if (GTK_IS_DIALOG(object))
        dialog->mImpl->responseId = g_signal_connect(object, "response", G_CALLBACK(OnDialogResponse), dialog.get());
    dialog->mImpl->deleteId = g_signal_connect(object, "delete-event", G_CALLBACK(OnDialogDelete), dialog.get());
    return dialog;
}

CDialogWindow::~CDialogWindow()
{
    if (!mImpl)
        return;
    // Item handlers go first, then the icons they draw, then the window's own handlers, then the
    // window; the builder goes last, since it holds the items.
    for (const auto& [object, handler] : mImpl->handlers)
        g_signal_handler_disconnect(object, handler);
    for (auto& [id, box] : mImpl->growBoxes)
        if (box->icon)
            g_object_unref(box->icon);
    if (mImpl->responseId)
        g_signal_handler_disconnect(mImpl->window, mImpl->responseId);
    g_signal_handler_disconnect(mImpl->window, mImpl->deleteId);
    gtk_widget_destroy(mImpl->window);
    g_object_unref(mImpl->builder);
}

void CDialogWindow::Post(long message)
{
    // Without a listener the message is dropped.
    if (mListener)
        mListener(message);
}

bool CDialogWindow::HasItem(const std::string& id) const
{
    return gtk_builder_get_object(mImpl->builder, id.c_str()) != nullptr;
}

bool CDialogWindow::SetText(const std::string& id, const std::string& text)
{
    GObject* object = gtk_builder_get_object(mImpl->builder, id.c_str());
    if (!object || !GTK_IS_LABEL(object))
        return false;
    // Turning off markup and mnemonics makes the text appear exactly as given.
    gtk_label_set_use_markup(GTK_LABEL(object), FALSE);
    gtk_label_set_use_underline(GTK_LABEL(object), FALSE);
    gtk_label_set_text(GTK_LABEL(object), text.c_str());
    return true;
}

bool CDialogWindow::GetText(const std::string& id, std::string& text) const
{
    GObject* object = gtk_builder_get_object(mImpl->builder, id.c_str());
    if (!object || !GTK_IS_LABEL(object))
        return false;
    // Gives the text without any markup.
    text = gtk_label_get_text(GTK_LABEL(object));
    return true;
}

bool CDialogWindow::SetImageFile(const std::string& id, const std::string& path)
{
    GObject* object = gtk_builder_get_object(mImpl->builder, id.c_str());
    if (!object || !GTK_IS_IMAGE(object))
        return false;
    // An empty path or a file that fails to load clears the image and answers false.
    GdkPixbuf* pixbuf = path.empty() ? nullptr : gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!pixbuf) {
        gtk_image_clear(GTK_IMAGE(object));
        return false;
    }
    gtk_image_set_from_pixbuf(GTK_IMAGE(object), pixbuf);
    g_object_unref(pixbuf);
    return true;
}

bool CDialogWindow::SetImageFileScaled(const std::string& id, const std::string& path, int& width, int& height)
{
    width = height = 0;
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_IMAGE(object))
        return false;
    GdkPixbuf* pixbuf = path.empty() ? nullptr : gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!pixbuf) {
        gtk_image_clear(GTK_IMAGE(object));
        return false;
    }
    // The outputs give the file's own size, not the size shown.
    width = gdk_pixbuf_get_width(pixbuf);
    height = gdk_pixbuf_get_height(pixbuf);
    int itemWidth = -1;
    int itemHeight = -1;
    gtk_widget_get_size_request(GTK_WIDGET(object), &itemWidth, &itemHeight);
    // Scaling happens only when both requested sizes are set and differ from the file's, and the
    // aspect ratio is not kept: a 64x48 file in an item that requests 32x32 is shown at 32x32 and
    // reports 64 and 48.
    if (itemWidth > 0 && itemHeight > 0 && (itemWidth != width || itemHeight != height)) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, itemWidth, itemHeight, GDK_INTERP_BILINEAR);
        g_object_unref(pixbuf);
        pixbuf = scaled;
    }
    // The scaling call may return null; the image is then cleared and the sizes set back to 0.
    if (!pixbuf) {
        gtk_image_clear(GTK_IMAGE(object));
        width = height = 0;
        return false;
    }
    gtk_image_set_from_pixbuf(GTK_IMAGE(object), pixbuf);
    g_object_unref(pixbuf);
    return true;
}

bool CDialogWindow::SetPopupItems(const std::string& id, const std::vector<std::string>& items)
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_COMBO_BOX_TEXT(object))
        return false;
    // Replaces every item; the selection is cleared with them.
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(object));
    for (const std::string& item : items)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(object), item.c_str());
    return true;
}

int CDialogWindow::CountPopupItems(const std::string& id) const
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_COMBO_BOX(object))
        return 0;
    return gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(object)), nullptr);
}

bool CDialogWindow::SetPopupValue(const std::string& id, int item)
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_COMBO_BOX(object))
        return false;
    // Item 1..count selects index item - 1; anything else, such as 0 or 4 with three items,
    // selects nothing.
    gtk_combo_box_set_active(GTK_COMBO_BOX(object), item >= 1 && item <= CountPopupItems(id) ? item - 1 : -1);
    return true;
}

int CDialogWindow::GetPopupValue(const std::string& id) const
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_COMBO_BOX(object))
        return 0;
    // No selection (-1) answers 0.
    return gtk_combo_box_get_active(GTK_COMBO_BOX(object)) + 1;
}

bool CDialogWindow::SetPopupItemText(const std::string& id, int item, const std::string& text)
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_COMBO_BOX_TEXT(object) || item < 1 || item > CountPopupItems(id))
        return false;
    // Removing and inserting at the same index keeps the order; the saved index then puts the
    // selection back. With item 2 active and item 2 replaced, index 1 is restored.
    const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(object));
    gtk_combo_box_text_remove(GTK_COMBO_BOX_TEXT(object), item - 1);
    gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(object), item - 1, text.c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(object), active);
    return true;
}

std::string CDialogWindow::GetPopupItemText(const std::string& id, int item) const
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_COMBO_BOX_TEXT(object) || item < 1)
        return std::string();
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(object));
    GtkTreeIter iter;
    // An item past the end answers an empty string.
    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, item - 1))
        return std::string();
    gchar* text = nullptr;
    // The entry-text column is the model column that holds the text.
    gtk_tree_model_get(model, &iter, gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(object)), &text, -1);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

bool CDialogWindow::SetCheckValue(const std::string& id, int value)
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_CHECK_BUTTON(object))
        return false;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object), value != 0);
    return true;
}

int CDialogWindow::GetCheckValue(const std::string& id) const
{
    GObject* object = mImpl->Item(id);
    // A missing item, or one that is not a check button, reads as 0.
    return object && GTK_IS_CHECK_BUTTON(object) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(object)) ? 1 : 0;
}

unsigned long CDialogWindow::WatchCheck(const std::string& id, std::function<void()> changed)
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_CHECK_BUTTON(object))
        return 0;
    // The function is stored before the signal is connected, so the pointer handed to GTK is
    // already in its final place.
    mImpl->checkWatchers.push_back(std::make_unique<std::function<void()>>(std::move(changed)));
    const gulong handler
        = g_signal_connect(object, "toggled", G_CALLBACK(OnCheckToggled), mImpl->checkWatchers.back().get());
    mImpl->handlers.emplace_back(object, handler);
    // The handler id is the watch UnwatchCheck takes; 0 means the item was refused.
    return handler;
}

void CDialogWindow::UnwatchCheck(unsigned long watch)
{
    // An unknown watch, or one already removed, does nothing.
    for (auto it = mImpl->handlers.begin(); it != mImpl->handlers.end(); ++it) {
        if (it->second == watch) {
            g_signal_handler_disconnect(it->first, watch);
            mImpl->handlers.erase(it);
            return;
        }
    }
}

bool CDialogWindow::MakeGrowBox(const std::string& id, const std::string& iconPath)
{
    GObject* object = mImpl->Item(id);
    if (!object || !GTK_IS_EVENT_BOX(object) || mImpl->growBoxes.count(id))
        return false;
    auto box = std::make_unique<SGrowBox>();
    // The icon is loaded at 16x16 without keeping its aspect ratio. With an empty path or a failed
    // load the icon is null, so the grip is never painted but still starts resizes.
    box->icon = iconPath.empty() ? nullptr : gdk_pixbuf_new_from_file_at_scale(iconPath.c_str(), 16, 16, FALSE, nullptr);
    // App-paintable keeps GTK from painting the event box's background, so OnGrowDraw decides what
    // shows.
    gtk_widget_set_app_paintable(GTK_WIDGET(object), TRUE);
    // An event box gets press events only when it asks for them.
    gtk_widget_add_events(GTK_WIDGET(object), GDK_BUTTON_PRESS_MASK);
    mImpl->handlers.emplace_back(object, g_signal_connect(object, "draw", G_CALLBACK(OnGrowDraw), box.get()));
    mImpl->handlers.emplace_back(object,
                                 g_signal_connect(object, "button-press-event", G_CALLBACK(OnGrowPress), nullptr));
    // Connected on the window with the item as its data, and recorded with the window as its
    // object so the destructor disconnects it there.
    mImpl->handlers.emplace_back(G_OBJECT(mImpl->window), g_signal_connect(mImpl->window, "notify::is-active",
                                                                          G_CALLBACK(OnActiveChanged), object));
    mImpl->growBoxes[id] = std::move(box);
    gtk_widget_queue_draw(GTK_WIDGET(object));
    return true;
}

bool CDialogWindow::GrowBoxShown(const std::string& id) const
{
    const auto found = mImpl->growBoxes.find(id);
    // Reflects the last draw; an unknown id answers false.
    return found != mImpl->growBoxes.end() && found->second->shown;
}

void CDialogWindow::SetItemEnabled(const std::string& id, bool enabled)
{
    GObject* object = mImpl->Item(id);
    if (object && GTK_IS_WIDGET(object))
        gtk_widget_set_sensitive(GTK_WIDGET(object), enabled);
}

bool CDialogWindow::GetItemScreenFrame(const std::string& id, int& x, int& y, int& width, int& height) const
{
    x = y = width = height = 0;
    GObject* object = mImpl->Item(id);
    // An unmapped item has no place on screen, so the answer is false with all outputs 0.
    if (!object || !GTK_IS_WIDGET(object) || !gtk_widget_get_mapped(GTK_WIDGET(object)))
        return false;
    GtkWidget* widget = GTK_WIDGET(object);
    GdkWindow* top = gtk_widget_get_window(mImpl->window);
    int topX = 0, topY = 0, inX = 0, inY = 0;
    if (!top || !gtk_widget_translate_coordinates(widget, mImpl->window, 0, 0, &inX, &inY))
        return false;
    gdk_window_get_origin(top, &topX, &topY);
    // The item's position inside the window plus the window's origin on screen: origin (100, 200)
    // and offset (10, 30) give (110, 230).
    x = topX + inX;
    y = topY + inY;
    width = gtk_widget_get_allocated_width(widget);
    height = gtk_widget_get_allocated_height(widget);
    return true;
}

void CDialogWindow::GetSize(int& width, int& height) const
{
    gtk_window_get_size(GTK_WINDOW(mImpl->window), &width, &height);
}

bool CDialogWindow::SetFraction(const std::string& id, double fraction)
{
    GObject* object = gtk_builder_get_object(mImpl->builder, id.c_str());
    if (!object || !GTK_IS_PROGRESS_BAR(object))
        return false;
    // Clamped to 0..1: 1.5 becomes 1 and -0.2 becomes 0.
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(object), fraction < 0 ? 0 : fraction > 1 ? 1 : fraction);
    return true;
}

void CDialogWindow::SetTitle(const std::string& title)
{
    gtk_window_set_title(GTK_WINDOW(mImpl->window), title.c_str());
}

void CDialogWindow::Show()
{
    gtk_widget_show(mImpl->window);
    // Present raises the window and asks for the keyboard, beyond making it visible.
    gtk_window_present(GTK_WINDOW(mImpl->window));
}

void CDialogWindow::Redraw()
{
    GdkWindow* window = gtk_widget_get_window(mImpl->window);
    // Invalidates the whole window, children included, so everything is redrawn while pending
    // events are processed; the flush then sends the drawing out.
    if (window)
        gdk_window_invalidate_rect(window, nullptr, TRUE);
    ProcessPending(50);
    gdk_display_flush(gdk_display_get_default());
}

void CDialogWindow::RequestClose()
{
    // Goes the way of a window-manager close: a delete event that OnDialogDelete answers.
    gtk_window_close(GTK_WINDOW(mImpl->window));
}

void CDialogWindow::SetModal(bool modal)
{
    gtk_window_set_modal(GTK_WINDOW(mImpl->window), modal);
}

void RunEventsFor(unsigned milliseconds)
{
    CNestedLoop loop;
    // The nested loop dispatches every other event until the timeout quits it; the callback's
    // false ends the timer after its first firing.
    const SourceId timer = AddTimeout(milliseconds, [&loop] {
        loop.Quit();
        return false;
    });
    loop.Run();
    RemoveSource(timer);
}

}  // namespace Platform::Ui
