#pragma once
// The open dialog: one file chosen from a folder, with an optional filter over file names and
// a check box that switches the filter off while it is ticked. Folders always show.

#include <functional>
#include <string>

namespace Platform::Ui {

struct SOpenFileRequest {
    // Where the dialog opens; empty (or a folder that is gone) for the user's home folder.
    std::string folder;
    // The window's title and the filter's name as the user reads them (UTF-8).
    std::string title;
    std::string filterName;
    // Whether a file (its name, its full path) is shown and can be chosen; empty shows all.
    std::function<bool(const std::string& name, const std::string& path)> filter;
    // The check box's text (UTF-8); empty for no check box.
    std::string checkBoxText;
    bool checkBoxTicked = false;
};

// The chosen file's path (UTF-8), or false when the user cancelled or no dialog could be
// shown. The check box's last state is left in the request.
bool AskOpenFile(SOpenFileRequest& request, std::string& chosen);

struct SSaveFileRequest {
    std::string folder;       // where the dialog opens; empty for the user's home folder
    std::string title;        // UTF-8
    std::string proposedName; // UTF-8
};

// The path (UTF-8) the user named, and whether a file stands there already (the toolkit has
// asked before replacing it); false when the user cancelled or no dialog could be shown.
bool AskSaveFile(const SSaveFileRequest& request, std::string& chosen, bool& replacing);

// The open dialog while it runs, for whoever drives it without a user (the tests).
class IOpenDialogDriver {
public:
    virtual ~IOpenDialogDriver() = default;
    virtual std::string CurrentFolder() const = 0;
    // What the user reads: the window's title, the filter's name, the check box's text.
    virtual std::string Title() const = 0;
    virtual std::string FilterName() const = 0;
    virtual std::string CheckBoxText() const = 0;
    // Whether the dialog's filter passes the file now.
    virtual bool Passes(const std::string& path) const = 0;
    virtual void SetCheckBox(bool ticked) = 0;
    virtual void Choose(const std::string& path) = 0;
    virtual void Cancel() = 0;
};
// Called once each dialog is up; null for none. The save dialog is driven the same way:
// Choose names the file to save.
void SetOpenDialogHook(std::function<void(IOpenDialogDriver&)> hook);

}  // namespace Platform::Ui
