#pragma once
// A check item of a dialog's layout that tells its owner of each change a click makes.

#include <string>

namespace Platform::Ui {
class CDialogWindow;
}

class CCheckBox {
public:
    CCheckBox(Platform::Ui::CDialogWindow& dialog, const std::string& itemId);
    virtual ~CCheckBox();

    long GetValue() const;
    // A value set by the program is no click: HandleCheckChanged is not called for it.
    void SetValue(long value);

    // What a click did: the value before it is compared with the one after, and a change is
    // handed to HandleCheckChanged.
    virtual void HotSpotResult(short part);
    // Called after a click changed the value; subclasses act on it.
    virtual void HandleCheckChanged(int newValue);

private:
    Platform::Ui::CDialogWindow& mDialog;
    std::string mItemId;
    long mValue = 0;
    bool mSetting = false;
    unsigned long mWatch = 0;
};
