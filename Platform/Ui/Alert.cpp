/*
 * Builds a GTK message dialog from an SAlert, runs it modally in a nested loop, and returns the
 * button position that the signal handlers store in an SRun. Buttons get response ids 1 to 3 in
 * order, so a response id is the position; every other way out ends at 2. When a process-wide hook
 * is set, an idle source calls it once the dialog is shown, with a CDriver that reads the dialog's
 * widgets and presses them. After the loop the dialog is destroyed and the keyboard is handed back
 * to the window that had it, if that window still exists.
 */
#include "Platform/Ui/Alert.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <gdk/gdkx.h>
#include <glib/gi18n.h>
#include <gtk/gtk.h>

namespace Platform::Ui {
namespace {

// Plain, and any value outside the enum, gets GTK_MESSAGE_OTHER, which shows no icon.
GtkMessageType MessageType(EAlertKind kind)
{
    switch (kind) {
    case EAlertKind::Note: return GTK_MESSAGE_INFO;
    case EAlertKind::Caution: return GTK_MESSAGE_WARNING;
    case EAlertKind::Stop: return GTK_MESSAGE_ERROR;
    case EAlertKind::Plain: break;
    }
    return GTK_MESSAGE_OTHER;
}

struct SRun {
    CNestedLoop loop;
    // Starts at the cancel position.
    int hit = 2;
};

std::function<void(IAlertDriver&)>& Hook()
{
    // A function-local static, so it is built the first time it is used.
    static std::function<void(IAlertDriver&)> hook;
    return hook;
}

class CDriver : public IAlertDriver {
public:
    explicit CDriver(GtkWidget* dialog) : mDialog(dialog) {}
    std::string Message() const override
    {
        gchar* text = nullptr;
        g_object_get(mDialog, "text", &text, nullptr);
        std::string result = text ? text : "";
        g_free(text);
        return result;
    }
    std::vector<std::string> ButtonTexts() const override
    {
        std::vector<std::string> texts;
        // Only responses 1 to 3 are asked for, and a position without a button is skipped, so the
        // list is as long as the row of buttons shown.
        for (int response = 1; response <= 3; ++response) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(mDialog), response);
            if (button)
                texts.push_back(gtk_button_get_label(GTK_BUTTON(button)));
        }
        return texts;
    }
    void Press(int position) override
    {
        // A position is a response id; a position with no button does nothing.
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(mDialog), position);
        if (button)
            gtk_button_clicked(GTK_BUTTON(button));
    }
    // Emits the same keybinding signal the Escape key does.
    void Escape() override { g_signal_emit_by_name(mDialog, "close"); }
    // Sends a delete event, which OnDelete answers with 2.
    void Close() override { gtk_window_close(GTK_WINDOW(mDialog)); }

private:
    GtkWidget* mDialog;
};

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    auto* run = static_cast<SRun*>(data);
    RunGuarded([&] {
        // Responses outside 1..3, such as the toolkit's own negative ids, map to the cancel
        // position.
        run->hit = response >= 1 && response <= 3 ? response : 2;
        run->loop.Quit();
    });
}

// The window stays: its runner destroys it after the loop.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* run = static_cast<SRun*>(data);
    RunGuarded([&] {
        run->hit = 2;
        run->loop.Quit();
    });
    return TRUE;
}

// The window of ours that has the keyboard, if any.
GtkWindow* ActiveWindow()
{
    GtkWindow* active = nullptr;
    GList* windows = gtk_window_list_toplevels();
    // The loop stops at the first active window.
    for (GList* w = windows; w != nullptr && active == nullptr; w = w->next) {
        if (gtk_window_is_active(GTK_WINDOW(w->data)))
            active = GTK_WINDOW(w->data);
    }
    g_list_free(windows);
    return active;
}

// Where no window manager picks the next window, the keyboard would go nowhere once the alert
// is gone, and the window's next click would only bring it to the front again.
void GiveBackKeyboard(GtkWindow* window)
{
    // A hidden window is not brought back.
    if (!gtk_widget_get_visible(GTK_WIDGET(window)))
        return;
    gtk_window_present(window);
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    // The focus request with the X server's time works only on X11; other backends get only the
    // present.
    if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow))
        gdk_window_focus(gdkWindow, gdk_x11_get_server_time(gdkWindow));
}

}  // namespace

void SetAlertHook(std::function<void(IAlertDriver&)> hook)
{
    Hook() = std::move(hook);
}

SAlertButton OkButton()
{
    // The label is looked up in GTK's own translation domain, so it comes in the user's language
    // with its mnemonic underscore, which is why the flag is true.
    return {g_dgettext("gtk30", "_OK"), true};
}

SAlertButton CancelButton()
{
    return {g_dgettext("gtk30", "_Cancel"), true};
}

int RunAlert(const SAlert& alert)
{
    // Without an initialized toolkit there is no display to show the alert on.
    if (!IsInitialized())
        return -1;
    // The message goes in through "%s" so that it is never read as a format. The dialog is not
    // made transient for any window.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageType(alert.kind), GTK_BUTTONS_NONE,
                                               "%s", alert.message.c_str());
    if (!dialog)
        return -1;
    const char* name = g_get_application_name();
    gtk_window_set_title(GTK_WINDOW(dialog), name ? name : "");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    int response = 1;
    for (const SAlertButton& b : alert.buttons) {
        // Buttons beyond the third are ignored.
        if (response > 3)
            break;
        GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), b.text.c_str(), response);
        gtk_button_set_use_underline(GTK_BUTTON(button), b.mnemonic);
        ++response;
    }
    // An alert with no buttons gets a single OK at position 1.
    if (alert.buttons.empty())
        gtk_dialog_add_button(GTK_DIALOG(dialog), OkButton().text.c_str(), 1);
    // Enter activates position 1.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 1);

    // Weak: an alert may close the window that stood before it.
    GtkWindow* before = ActiveWindow();
    // The weak pointer sets `before` to null if that window is destroyed while the alert runs, so
    // the code after the loop never touches a freed window.
    if (before != nullptr)
        g_object_add_weak_pointer(G_OBJECT(before), reinterpret_cast<gpointer*>(&before));

    SRun run;
    const gulong responseId = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &run);
    const gulong deleteId = g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), &run);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    SourceId driven = 0;
    // An idle source makes the hook run inside the nested loop, after the dialog is up.
    if (Hook()) {
        driven = AddIdle([dialog] {
            CDriver driver(dialog);
            Hook()(driver);
            return false;
        });
    }
    run.loop.Run();
    // Removes the idle source in case the loop ended before it ran.
    RemoveSource(driven);
    // Disconnecting before the dialog is destroyed keeps the handlers from reaching `run` through
    // signals the destruction may emit.
    g_signal_handler_disconnect(dialog, responseId);
    g_signal_handler_disconnect(dialog, deleteId);
    // Read before the dialog is destroyed, since it cannot be asked afterwards.
    const bool hadKeyboard = gtk_window_is_active(GTK_WINDOW(dialog));
    gtk_widget_destroy(dialog);
    if (before != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(before), reinterpret_cast<gpointer*>(&before));
        if (hadKeyboard)
            GiveBackKeyboard(before);
    }
    return run.hit;
}

}  // namespace Platform::Ui
