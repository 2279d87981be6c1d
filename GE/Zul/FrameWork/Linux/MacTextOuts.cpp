/*
 * Turns the framework's error texts and questions into host alerts, and its clipboard texts into
 * clipboard text. A shared flag, set by Show for as long as an alert is up, makes Alert queue
 * notices and answer questions Cancel instead of opening a second alert. The queue is shown after
 * the outer alert closes.
 */
#include "GE/Zul/FrameWork/Linux/MacTextOuts.h"

#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/Alert.h"
#include "Platform/Ui/Desktop.h"

bool CMacErrorOut::sIsAlertOpened = false;

CMacErrorOut::~CMacErrorOut() = default;

int CMacErrorOut::Dialog(EDialogType type, const std::string& text, EDialogIcon icon)
{
    return Alert(type, icon, text);
}

void CMacErrorOut::DoWrite(const std::string& text)
{
    Alert(DialogTypeOk, DialogIconCaution, text);
}

int CMacErrorOut::Alert(EDialogType type, EDialogIcon icon, const std::string& text)
{
    if (sIsAlertOpened) {
        if (type == DialogTypeOk) {
            mWaitingNotices.push_back(text);
            return ResultOk;
        }
        return ResultCancel;
    }
    const int result = Show(type, icon, text);
    // Each queued notice goes through Show, so notices written while it is up join the queue and
    // are shown in turn.
    while (!mWaitingNotices.empty()) {
        const std::string notice = mWaitingNotices.front();
        mWaitingNotices.pop_front();
        Show(DialogTypeOk, DialogIconCaution, notice);
    }
    return result;
}

int CMacErrorOut::Show(EDialogType type, EDialogIcon icon, const std::string& text)
{
    struct StOpen {
        // A guard sets and clears the flag, so the flag drops even when Show leaves by an
        // exception.
        StOpen() { sIsAlertOpened = true; }
        ~StOpen() { sIsAlertOpened = false; }
    } open;

    Platform::Ui::SAlert alert;
    switch (icon) {
    case DialogIconNote: alert.kind = Platform::Ui::EAlertKind::Note; break;
    case DialogIconCaution: alert.kind = Platform::Ui::EAlertKind::Caution; break;
    case DialogIconStop: alert.kind = Platform::Ui::EAlertKind::Stop; break;
    default: alert.kind = Platform::Ui::EAlertKind::Plain; break;
    }
    alert.message = Draw::ShiftJisToUtf8(text);
    switch (type) {
    case DialogTypeOk: alert.buttons = {Platform::Ui::OkButton()}; break;
    case DialogTypeOkCancel: alert.buttons = {Platform::Ui::OkButton(), Platform::Ui::CancelButton()}; break;
    case DialogTypeYesNo: alert.buttons = {{"Yes"}, {"No"}}; break;
    case DialogTypeYesNoCancel: alert.buttons = {{"Yes"}, {"Cancel"}, {"No"}}; break;
    default: alert.buttons = {Platform::Ui::OkButton()}; break;
    }
    int hit = 0;
    try {
        hit = Platform::Ui::RunAlert(alert);
    } catch (...) {
        hit = -1;
    }
    // A result below 1, including a run that threw, answers Cancel.
    if (hit < 1)
        return ResultCancel;
    switch (type) {
    case DialogTypeOkCancel: return hit == 2 ? ResultCancel : ResultOk;
    case DialogTypeYesNo: return hit == 1 ? ResultYes : hit == 2 ? ResultNo : ResultOk;
    // Hits number the buttons from 1 in the order given above: with Yes, Cancel, No, hit 3 is No.
    // A hit past the last button answers Ok.
    case DialogTypeYesNoCancel: return hit == 1 ? ResultYes : hit == 2 ? ResultCancel : hit == 3 ? ResultNo : ResultOk;
    default: return ResultOk;
    }
}

void CMacClipboardOut::DoWrite(const std::string& text)
{
    try {
        Platform::Ui::SetClipboardText(Draw::ShiftJisToUtf8(text));
    } catch (...) {
    }
}
