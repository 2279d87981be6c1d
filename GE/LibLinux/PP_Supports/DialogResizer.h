#pragma once
// A grow box for a dialog: an event-box item of the dialog's layout that shows the program's
// grow icon (Resources/Grow.png) while the dialog is active and the item enabled, and whose
// press lets the user resize the dialog.

#include <string>

namespace Platform::Ui {
class CDialogWindow;
}

class CDialogResizer {
public:
    CDialogResizer(Platform::Ui::CDialogWindow& dialog, const std::string& itemId);
    virtual ~CDialogResizer() = default;

    bool HasIcon() const { return mHasIcon; }
    // Whether the box showed its icon when last drawn.
    bool IsIconShown() const;

    static std::string IconPath();

private:
    Platform::Ui::CDialogWindow& mDialog;
    std::string mItemId;
    bool mHasIcon = false;
};
