#include "Platform/Ui/Alert.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <glib/gi18n.h>
#include <gtk/gtk.h>

namespace Platform::Ui {
namespace {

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
    int hit = 2;
};

std::function<void(IAlertDriver&)>& Hook()
{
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
        for (int response = 1; response <= 3; ++response) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(mDialog), response);
            if (button)
                texts.push_back(gtk_button_get_label(GTK_BUTTON(button)));
        }
        return texts;
    }
    void Press(int position) override
    {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(mDialog), position);
        if (button)
            gtk_button_clicked(GTK_BUTTON(button));
    }
    void Escape() override { g_signal_emit_by_name(mDialog, "close"); }
    void Close() override { gtk_window_close(GTK_WINDOW(mDialog)); }

private:
    GtkWidget* mDialog;
};

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    auto* run = static_cast<SRun*>(data);
    RunGuarded([&] {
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

}  // namespace

void SetAlertHook(std::function<void(IAlertDriver&)> hook)
{
    Hook() = std::move(hook);
}

SAlertButton OkButton()
{
    return {g_dgettext("gtk30", "_OK"), true};
}

SAlertButton CancelButton()
{
    return {g_dgettext("gtk30", "_Cancel"), true};
}

int RunAlert(const SAlert& alert)
{
    if (!IsInitialized())
        return -1;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageType(alert.kind), GTK_BUTTONS_NONE,
                                               "%s", alert.message.c_str());
    if (!dialog)
        return -1;
    const char* name = g_get_application_name();
    gtk_window_set_title(GTK_WINDOW(dialog), name ? name : "");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    int response = 1;
    for (const SAlertButton& b : alert.buttons) {
        if (response > 3)
            break;
        GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), b.text.c_str(), response);
        gtk_button_set_use_underline(GTK_BUTTON(button), b.mnemonic);
        ++response;
    }
    if (alert.buttons.empty())
        gtk_dialog_add_button(GTK_DIALOG(dialog), OkButton().text.c_str(), 1);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 1);

    SRun run;
    const gulong responseId = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &run);
    const gulong deleteId = g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), &run);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    SourceId driven = 0;
    if (Hook()) {
        driven = AddIdle([dialog] {
            CDriver driver(dialog);
            Hook()(driver);
            return false;
        });
    }
    run.loop.Run();
    RemoveSource(driven);
    g_signal_handler_disconnect(dialog, responseId);
    g_signal_handler_disconnect(dialog, deleteId);
    gtk_widget_destroy(dialog);
    return run.hit;
}

}  // namespace Platform::Ui
