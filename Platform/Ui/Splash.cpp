/*
 * Shows a splash window with no frame, no resizing, centred, and with the splash type hint,
 * holding either the picture or a padded title label. The constructor pumps events until the
 * window is mapped and drawn, and the destructor destroys the window. When the toolkit is not
 * initialized, the window stays null and both steps do nothing.
 */
#include "Platform/Ui/Splash.h"

#include "Platform/Ui/Loop.h"

#include <gtk/gtk.h>

namespace Platform::Ui {

struct CSplashWindow::SImpl {
    GtkWidget* window = nullptr;
};

CSplashWindow::CSplashWindow(const std::string& picturePath, const std::string& title) : mImpl(std::make_unique<SImpl>())
{
    if (!IsInitialized())
        return;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    mImpl->window = window;
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_role(GTK_WINDOW(window), "splash");
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    // The load error is ignored; a null picture selects the title label instead.
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(picturePath.c_str(), nullptr);
    GtkWidget* content = nullptr;
    if (picture) {
        content = gtk_image_new_from_pixbuf(picture);
        // The image widget holds its own reference to the pixbuf, so this one is dropped.
        g_object_unref(picture);
    } else {
        content = gtk_label_new(title.c_str());
        gtk_widget_set_margin_start(content, 48);
        gtk_widget_set_margin_end(content, 48);
        gtk_widget_set_margin_top(content, 32);
        gtk_widget_set_margin_bottom(content, 32);
    }
    gtk_container_add(GTK_CONTAINER(window), content);
    gtk_widget_show_all(window);
    // Map and draw it now: start-up holds the loop until the splash goes.
    for (int i = 0; i < 200 && !gtk_widget_get_mapped(window); ++i)
        ProcessPending(100);
    ProcessPending(100);
    gdk_display_sync(gdk_display_get_default());
}

CSplashWindow::~CSplashWindow()
{
    if (mImpl->window)
        gtk_widget_destroy(mImpl->window);
}

}  // namespace Platform::Ui
