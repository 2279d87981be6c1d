#pragma once
// Runs a dialog window application-modally: each pass dispatches the program's events for
// the wait time, so timers and the other windows go on while the dialog is up. Buttons and
// close requests arrive as messages; a pass returns the last one received.

#include "Platform/Ui/DialogWindow.h"

#include <memory>
#include <string>

class StCarbonDialogHandler {
public:
    // Takes over the dialog (null: the handler runs without one and every pass only waits).
    explicit StCarbonDialogHandler(std::unique_ptr<Platform::Ui::CDialogWindow> dialog);
    virtual ~StCarbonDialogHandler();
    StCarbonDialogHandler(const StCarbonDialogHandler&) = delete;
    StCarbonDialogHandler& operator=(const StCarbonDialogHandler&) = delete;

    // One pass; the first begins the modal state.
    long DoDialog();
    void BeginModalState();
    void EndModalState();

    Platform::Ui::CDialogWindow* GetDialog() const { return mDialog.get(); }
    // In sixtieths of a second, as the ticks of the original timer.
    void SetSleepTime(unsigned long ticks) { mSleepTicks = ticks; }
    long GetMessage() const { return mMessage; }
    void SetMessage(long message) { mMessage = message; }
    virtual void ListenToMessage(long message);

private:
    std::unique_ptr<Platform::Ui::CDialogWindow> mDialog;
    long mMessage = 0;
    unsigned long mSleepTicks = 6;
    bool mModal = false;
};
