/*
 * Connects one check item of a dialog to a subclass hook. A watch installed in the constructor
 * routes each change of the item to HotSpotResult, which compares it with mValue, the last known
 * state, and reports real changes. SetValue raises mSetting around its own write so the program's
 * changes are not reported as clicks.
 */
#include "GE/LibLinux/PP_Supports/CheckBox.h"

#include "Platform/Ui/DialogWindow.h"

CCheckBox::CCheckBox(Platform::Ui::CDialogWindow& dialog, const std::string& itemId)
    : mDialog(dialog), mItemId(itemId), mValue(dialog.GetCheckValue(itemId))
{
    // The callback ignores changes made while mSetting is true, which is only during SetValue's
    // write to the item.
    mWatch = mDialog.WatchCheck(mItemId, [this] {
        if (!mSetting)
            HotSpotResult(1);
    });
}

CCheckBox::~CCheckBox()
{
    // Removing the watch stops the callback, which captures this, from running after the object is
    // gone.
    mDialog.UnwatchCheck(mWatch);
}

long CCheckBox::GetValue() const
{
    return mDialog.GetCheckValue(mItemId);
}

void CCheckBox::SetValue(long value)
{
    mSetting = true;
    // Any nonzero value ticks the box: 5 sets 1.
    mDialog.SetCheckValue(mItemId, value != 0 ? 1 : 0);
    mSetting = false;
    // Re-read so the next click is compared against the state actually stored.
    mValue = GetValue();
}

void CCheckBox::HotSpotResult(short)
{
    // The toolkit has already turned the box over; the value before the click is the one
    // remembered.
    const long before = mValue;
    mValue = GetValue();
    if (mValue != before)
        HandleCheckChanged(static_cast<int>(mValue));
}

void CCheckBox::HandleCheckChanged(int) {}
