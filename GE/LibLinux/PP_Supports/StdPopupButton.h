#pragma once
// A pop-up item of a dialog's layout whose menu and entries the program sets: entries are
// counted from 1 and their texts are in the system's bytes (Shift_JIS).

#include "GE/LibLinux/HIToolbox/Menu.h"

#include <string>

namespace Platform::Ui {
class CDialogWindow;
}

class CStdPopupButton {
public:
    CStdPopupButton(Platform::Ui::CDialogWindow& dialog, const std::string& itemId);
    virtual ~CStdPopupButton() = default;

    // Attaches the menu's entries (the button keeps its own copy); the value range becomes 1
    // to the entry count. The same menu again changes nothing.
    virtual void SetMacMenuH(MenuRef menu);
    virtual void SetCurrentMenuItem(short item);
    virtual short GetCurrentMenuItem() const;
    // Nothing without a menu; the shown entry changes at once when it is the current one.
    virtual void SetMenuItemText(short item, const std::string& sjis);
    // Empty without a menu.
    virtual std::string GetMenuItemText(short item) const;

    MenuRef GetMacMenuH() const { return mMenu; }
    short GetMinValue() const { return mMinimum; }
    short GetMaxValue() const { return mMaximum; }

private:
    Platform::Ui::CDialogWindow& mDialog;
    std::string mItemId;
    MenuRef mMenu = nullptr;
    short mMinimum = 0;
    short mMaximum = 0;
};
