/*
 * Turns radio-button click messages into the group's own value message, sent only when a click
 * changes the current button and a value message has been set.
 */
#include "GE/LibLinux/HIToolbox/MsgRadioGroupView.h"

void CMsgRadioGroupView::ListenToMessage(MessageT message, void* param) {
    const PaneIDT before = mCurrent;
    if (message == kRadioButtonClicked && param) mCurrent = *static_cast<PaneIDT*>(param);
    if (message == kRadioButtonClicked && mCurrent != before) BroadcastValueMessage();
}

void CMsgRadioGroupView::BroadcastValueMessage() {
    if (mValueMessage == 0) return;
    PaneIDT id = mCurrent;
    BroadcastMessage(mValueMessage, &id);
}
