/*
 * Runs the toolkit's open and save file dialogs in a nested loop on the caller's stack and returns
 * the path chosen. An SChooserRun holds the state that the dialog's signal handlers, the custom
 * filter and an optional test driver all share through its address. Each of them sets `accepted`
 * and quits the loop. When a hook is set, an idle callback hands a CChooserDriver to it once the
 * dialog is up, so tests can choose or cancel without a user. After the loop returns, the path is
 * taken from the driver's choice or the chooser and checked again, and the handlers are
 * disconnected before the dialog is destroyed.
 */
#include "Platform/Ui/FileChooser.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <gtk/gtk.h>

namespace Platform::Ui {
namespace {

// A function-local static, so the hook exists on first use whatever order statics are initialised
// in.
std::function<void(IOpenDialogDriver&)>& ChooserHook()
{
    static std::function<void(IOpenDialogDriver&)> hook;
    return hook;
}

// Lives on the asking function's stack while every callback holds its address, which is why both
// functions disconnect their handlers before returning.
struct SChooserRun {
    // For the save dialog this points at an empty request, so Passes lets every file through
    // there.
    SOpenFileRequest* request = nullptr;
    GtkWidget* dialog = nullptr;
    GtkFileFilter* filter = nullptr;
    GtkWidget* checkBox = nullptr;
    CNestedLoop loop;
    bool accepted = false;
    // What a driver chose; the chooser may not yet have taken a selection in a folder still loading.
    std::string chosenByDriver;
};

// "/a/b.txt" gives "b.txt"; a path with no slash comes back whole, and "/a/" gives "".
std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Without a folder of its own the toolkit opens on its list of recent files, which is empty for
// a new user and never holds the files an import wants; the home folder is where people look.
std::string StartFolder(const std::string& folder)
{
    if (!folder.empty() && g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
        return folder;
    return g_get_home_dir();
}

// A ticked box or a missing filter passes everything, and folders always pass so the user can
// still move through them. Otherwise the request's filter decides, and a filter that throws counts
// as a rejection through the false fallback.
bool Passes(const SChooserRun& run, const std::string& path)
{
    if (run.request->checkBoxTicked || !run.request->filter)
        return true;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
        return true;
    return RunGuardedFor(false, [&] { return run.request->filter(BaseName(path), path); });
}

// An entry without a local file name is shown rather than hidden.
gboolean FilterFunc(const GtkFileFilterInfo* info, gpointer data)
{
    const auto* run = static_cast<const SChooserRun*>(data);
    if (!info->filename)
        return TRUE;
    return Passes(*run, info->filename);
}

// Setting the same filter again makes the chooser build its list anew.
void Refilter(SChooserRun& run)
{
    if (!run.filter)
        return;
    // The extra reference keeps the filter alive between its removal, which may drop the chooser's
    // hold on it, and its re-adding.
    g_object_ref(run.filter);
    gtk_file_chooser_remove_filter(GTK_FILE_CHOOSER(run.dialog), run.filter);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(run.dialog), run.filter);
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(run.dialog), run.filter);
    g_object_unref(run.filter);
}

// The new state is written back into the caller's request, so AskOpenFile leaves the last state
// there. The list is then rebuilt so files the filter hid appear or vanish.
void OnChooserToggled(GtkToggleButton* button, gpointer data)
{
    auto* run = static_cast<SChooserRun*>(data);
    RunGuarded([&] {
        run->request->checkBoxTicked = gtk_toggle_button_get_active(button);
        Refilter(*run);
    });
}

// Any response other than accept, the Cancel button included, counts as a cancel; quitting makes
// run.loop.Run return in the asking function.
void OnChooserResponse(GtkDialog*, gint response, gpointer data)
{
    auto* run = static_cast<SChooserRun*>(data);
    RunGuarded([&] {
        run->accepted = response == GTK_RESPONSE_ACCEPT;
        run->loop.Quit();
    });
}

gboolean OnChooserDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* run = static_cast<SChooserRun*>(data);
    RunGuarded([&] {
        run->accepted = false;
        run->loop.Quit();
    });
    // TRUE keeps the toolkit from destroying the window itself; the asking function still needs it
    // to read the file name and then destroys it.
    return TRUE;
}

// Exists only inside the idle callback while the hook runs, and acts on the same run the signal
// handlers use.
class CChooserDriver : public IOpenDialogDriver {
public:
    explicit CChooserDriver(SChooserRun& run) : mRun(run) {}
    std::string CurrentFolder() const override
    {
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(mRun.dialog));
        std::string result = folder ? folder : "";
        g_free(folder);
        return result;
    }
    std::string Title() const override
    {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(mRun.dialog));
        return title ? title : "";
    }
    std::string FilterName() const override
    {
        GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(mRun.dialog));
        const gchar* name = filter ? gtk_file_filter_get_name(filter) : nullptr;
        return name ? name : "";
    }
    std::string CheckBoxText() const override
    {
        const gchar* text = mRun.checkBox ? gtk_button_get_label(GTK_BUTTON(mRun.checkBox)) : nullptr;
        return text ? text : "";
    }
    bool Passes(const std::string& path) const override { return Platform::Ui::Passes(mRun, path); }
    void SetCheckBox(bool ticked) override
    {
        if (mRun.checkBox)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(mRun.checkBox), ticked);
    }
    void Choose(const std::string& path) override
    {
        // The chooser may still be reading the folder, so the choice goes straight to the run.
        mRun.chosenByDriver = path;
        mRun.accepted = true;
        mRun.loop.Quit();
    }
    void Cancel() override
    {
        mRun.accepted = false;
        mRun.loop.Quit();
    }

private:
    SChooserRun& mRun;
};

}  // namespace

void SetOpenDialogHook(std::function<void(IOpenDialogDriver&)> hook)
{
    ChooserHook() = std::move(hook);
}

bool AskOpenFile(SOpenFileRequest& request, std::string& chosen)
{
    // Without an initialised toolkit no dialog is built and `chosen` is left untouched.
    if (!IsInitialized())
        return false;
    SChooserRun run;
    run.request = &request;
    // The button labels come from GTK's own translation domain, so they read in the user's
    // language.
    run.dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, g_dgettext("gtk30", "_Cancel"),
                                             GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(run.dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(run.dialog), FALSE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(run.dialog), TRUE);
    gtk_file_chooser_set_show_hidden(GTK_FILE_CHOOSER(run.dialog), FALSE);
    if (!request.title.empty())
        gtk_window_set_title(GTK_WINDOW(run.dialog), request.title.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(run.dialog), StartFolder(request.folder).c_str());
    if (request.filter) {
        run.filter = gtk_file_filter_new();
        if (!request.filterName.empty())
            gtk_file_filter_set_name(run.filter, request.filterName.c_str());
        // The filter function gets &run, so it may only be called while this run exists.
        gtk_file_filter_add_custom(run.filter, GTK_FILE_FILTER_FILENAME, FilterFunc, &run, nullptr);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(run.dialog), run.filter);
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(run.dialog), run.filter);
        if (!request.checkBoxText.empty()) {
            run.checkBox = gtk_check_button_new_with_label(request.checkBoxText.c_str());
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(run.checkBox), request.checkBoxTicked);
            g_signal_connect(run.checkBox, "toggled", G_CALLBACK(OnChooserToggled), &run);
            gtk_widget_show(run.checkBox);
            gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(run.dialog), run.checkBox);
        }
    }
    g_signal_connect(run.dialog, "response", G_CALLBACK(OnChooserResponse), &run);
    g_signal_connect(run.dialog, "delete-event", G_CALLBACK(OnChooserDelete), &run);
    gtk_widget_show(run.dialog);
    if (ChooserHook()) {
        // Returning false removes the idle after its single call, which comes once the nested loop
        // starts dispatching.
        AddIdle([&run] {
            CChooserDriver driver(run);
            ChooserHook()(driver);
            return false;
        });
    }
    // Blocks here dispatching events until a handler or the driver quits the loop.
    run.loop.Run();
    bool accepted = false;
    if (run.accepted) {
        // The driver's choice wins; g_strdup lets both branches be freed the same way with g_free.
        gchar* file = run.chosenByDriver.empty() ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(run.dialog))
                                                 : g_strdup(run.chosenByDriver.c_str());
        // The filter also holds for a name typed into the location field.
        if (file && !g_file_test(file, G_FILE_TEST_IS_DIR) && Passes(run, file)) {
            chosen = file;
            accepted = true;
        }
        g_free(file);
    }
    // Disconnected first, so destroying the dialog fires no handler that would touch run after it
    // is gone.
    g_signal_handlers_disconnect_by_data(run.dialog, &run);
    if (run.checkBox)
        g_signal_handlers_disconnect_by_data(run.checkBox, &run);
    gtk_widget_destroy(run.dialog);
    return accepted;
}

// Follows the same sequence as AskOpenFile but has no filter or check box. With overwrite
// confirmation on, the toolkit asks before accepting an existing name, so `replacing` only reports
// what the user agreed to.
bool AskSaveFile(const SSaveFileRequest& request, std::string& chosen, bool& replacing)
{
    if (!IsInitialized())
        return false;
    SOpenFileRequest unused;
    SChooserRun run;
    run.request = &unused;
    run.dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, g_dgettext("gtk30", "_Cancel"),
                                             GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Save"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(run.dialog), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(run.dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(run.dialog), TRUE);
    if (!request.title.empty())
        gtk_window_set_title(GTK_WINDOW(run.dialog), request.title.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(run.dialog), StartFolder(request.folder).c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(run.dialog), request.proposedName.c_str());
    g_signal_connect(run.dialog, "response", G_CALLBACK(OnChooserResponse), &run);
    g_signal_connect(run.dialog, "delete-event", G_CALLBACK(OnChooserDelete), &run);
    gtk_widget_show(run.dialog);
    // Stays 0 when no hook is set.
    SourceId driven = 0;
    if (ChooserHook()) {
        driven = AddIdle([&run] {
            CChooserDriver driver(run);
            ChooserHook()(driver);
            return false;
        });
    }
    run.loop.Run();
    // Drops the idle in case the loop ended before it ran, since its callback captures run by
    // reference.
    RemoveSource(driven);
    bool accepted = false;
    if (run.accepted) {
        gchar* file = run.chosenByDriver.empty() ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(run.dialog))
                                                 : g_strdup(run.chosenByDriver.c_str());
        if (file && !g_file_test(file, G_FILE_TEST_IS_DIR)) {
            chosen = file;
            // True when anything at all stands at the path, not only a regular file.
            replacing = g_file_test(file, G_FILE_TEST_EXISTS);
            accepted = true;
        }
        g_free(file);
    }
    g_signal_handlers_disconnect_by_data(run.dialog, &run);
    gtk_widget_destroy(run.dialog);
    return accepted;
}

}  // namespace Platform::Ui
