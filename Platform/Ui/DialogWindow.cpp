#include "Platform/Ui/DialogWindow.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <gtk/gtk.h>

namespace Platform::Ui {

struct CDialogWindow::SImpl {
    GtkBuilder* builder = nullptr;
    GtkWidget* window = nullptr;
    gulong responseId = 0;
    gulong deleteId = 0;
};

namespace {

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    auto* dialog = static_cast<CDialogWindow*>(data);
    RunGuarded([&] {
        if (response > 0)
            dialog->Post(response);
    });
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* dialog = static_cast<CDialogWindow*>(data);
    RunGuarded([&] {
        if (dialog->CloseMessage() != 0)
            dialog->Post(dialog->CloseMessage());
    });
    return TRUE;
}

}  // namespace

std::unique_ptr<CDialogWindow> CDialogWindow::Load(const std::string& uiFile)
{
    if (!IsInitialized())
        return nullptr;
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    if (!gtk_builder_add_from_file(builder, uiFile.c_str(), &error)) {
        if (error)
            g_error_free(error);
        g_object_unref(builder);
        return nullptr;
    }
    GObject* object = gtk_builder_get_object(builder, "dialog");
    if (!object || !GTK_IS_WINDOW(object)) {
        g_object_unref(builder);
        return nullptr;
    }
    std::unique_ptr<CDialogWindow> dialog(new CDialogWindow);
    dialog->mImpl = std::make_unique<SImpl>();
    dialog->mImpl->builder = builder;
    dialog->mImpl->window = GTK_WIDGET(object);
    if (GTK_IS_DIALOG(object))
        dialog->mImpl->responseId = g_signal_connect(object, "response", G_CALLBACK(OnResponse), dialog.get());
    dialog->mImpl->deleteId = g_signal_connect(object, "delete-event", G_CALLBACK(OnDelete), dialog.get());
    return dialog;
}

CDialogWindow::~CDialogWindow()
{
    if (!mImpl)
        return;
    if (mImpl->responseId)
        g_signal_handler_disconnect(mImpl->window, mImpl->responseId);
    g_signal_handler_disconnect(mImpl->window, mImpl->deleteId);
    gtk_widget_destroy(mImpl->window);
    g_object_unref(mImpl->builder);
}

void CDialogWindow::Post(long message)
{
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
    text = gtk_label_get_text(GTK_LABEL(object));
    return true;
}

bool CDialogWindow::SetImageFile(const std::string& id, const std::string& path)
{
    GObject* object = gtk_builder_get_object(mImpl->builder, id.c_str());
    if (!object || !GTK_IS_IMAGE(object))
        return false;
    GdkPixbuf* pixbuf = path.empty() ? nullptr : gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!pixbuf) {
        gtk_image_clear(GTK_IMAGE(object));
        return false;
    }
    gtk_image_set_from_pixbuf(GTK_IMAGE(object), pixbuf);
    g_object_unref(pixbuf);
    return true;
}

bool CDialogWindow::SetFraction(const std::string& id, double fraction)
{
    GObject* object = gtk_builder_get_object(mImpl->builder, id.c_str());
    if (!object || !GTK_IS_PROGRESS_BAR(object))
        return false;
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
    gtk_window_present(GTK_WINDOW(mImpl->window));
}

void CDialogWindow::Redraw()
{
    GdkWindow* window = gtk_widget_get_window(mImpl->window);
    if (window)
        gdk_window_invalidate_rect(window, nullptr, TRUE);
    ProcessPending(50);
    gdk_display_flush(gdk_display_get_default());
}

void CDialogWindow::RequestClose()
{
    gtk_window_close(GTK_WINDOW(mImpl->window));
}

void CDialogWindow::SetModal(bool modal)
{
    gtk_window_set_modal(GTK_WINDOW(mImpl->window), modal);
}

void RunEventsFor(unsigned milliseconds)
{
    CNestedLoop loop;
    const SourceId timer = AddTimeout(milliseconds, [&loop] {
        loop.Quit();
        return false;
    });
    loop.Run();
    RemoveSource(timer);
}

}  // namespace Platform::Ui
