#pragma once
// A radio group that broadcasts a value message (with the current button's pane id) when
// its current radio button changes.

#include "GE/LibLinux/HIToolbox/Pane.h"

constexpr MessageT kRadioButtonClicked = 203;

class CMsgRadioGroupView : public CPane, public CBroadcaster, public CListener {
public:
    explicit CMsgRadioGroupView(PaneIDT id = 0) : CPane(id) {}
    void SetValueMessage(MessageT message) { mValueMessage = message; }
    PaneIDT GetCurrentRadioID() const { return mCurrent; }
    // A radio button's click (message 203 with a pointer to its pane id) makes it current.
    void ListenToMessage(MessageT message, void* param) override;
    void BroadcastValueMessage();

private:
    MessageT mValueMessage = 0;
    PaneIDT mCurrent = 0;
};
