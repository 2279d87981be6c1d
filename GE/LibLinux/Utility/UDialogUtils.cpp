/*
 * Shows a modal alert built from an icon kind and a button set. The Shift_JIS and string-list
 * overloads convert their text to UTF-8 and call AlertUtf8. AlertUtf8 keeps sIsAlertOpened true
 * while the alert runs and always returns 1, 2 or 3.
 */
#include "GE/LibLinux/Utility/UDialogUtils.h"

#include "Platform/Draw/ShiftJis.h"
#include "GE/LibLinux/Utility/UResourceStrings.h"
#include "Platform/Ui/Alert.h"

bool UDialogUtils::sIsAlertOpened = false;

namespace {

// Any value outside the three enumerators gives a plain alert.
Platform::Ui::EAlertKind Kind(UDialogUtils::EAlertIcon icon)
{
    switch (icon) {
    case UDialogUtils::AlertIconNote: return Platform::Ui::EAlertKind::Note;
    case UDialogUtils::AlertIconCaution: return Platform::Ui::EAlertKind::Caution;
    case UDialogUtils::AlertIconStop: return Platform::Ui::EAlertKind::Stop;
    }
    return Platform::Ui::EAlertKind::Plain;
}

struct StRestoreFlag {
    // The flag is true for the lifetime of this object and then goes back to its earlier value,
    // even when an exception leaves the scope. With nested alerts it therefore stays true until
    // the outermost alert ends.
    explicit StRestoreFlag(bool& flag) : mFlag(flag), mOld(flag) { mFlag = true; }
    ~StRestoreFlag() { mFlag = mOld; }
    bool& mFlag;
    bool mOld;
};

} // namespace

short UDialogUtils::Alert(const std::string& text, EAlertIcon icon, EAlertBtn buttons)
{
    return AlertUtf8(Draw::ShiftJisToUtf8(std::string_view(text).substr(0, Draw::ShiftJisCut(text, 255))), icon, buttons);
}

short UDialogUtils::Alert(short stringListId, short index, EAlertIcon icon, EAlertBtn buttons)
{
    return AlertUtf8(UResourceStrings::Get(stringListId, index), icon, buttons);
}

short UDialogUtils::AlertUtf8(const std::string& text, EAlertIcon icon, EAlertBtn buttons)
{
    StRestoreFlag flag(sIsAlertOpened);
    Platform::Ui::SAlert alert;
    alert.kind = Kind(icon);
    alert.message = text;
    switch (buttons) {
    case AlertBtnOk: alert.buttons = {Platform::Ui::OkButton()}; break;
    case AlertBtnOkCancel: alert.buttons = {Platform::Ui::OkButton(), Platform::Ui::CancelButton()}; break;
    case AlertBtnYesCancelNo: alert.buttons = {{"Yes"}, {"Cancel"}, {"No"}}; break;
    case AlertBtnYesNo: alert.buttons = {{"Yes"}, {"No"}}; break;
    }
    try {
        const int hit = Platform::Ui::RunAlert(alert);
        // A hit outside 1 to 3 counts as 2, the cancel position, and so does any exception from
        // RunAlert.
        return static_cast<short>(hit >= 1 && hit <= 3 ? hit : 2);
    } catch (...) {
        return 2;
    }
}
