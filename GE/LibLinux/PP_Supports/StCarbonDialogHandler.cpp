/*
 * Owns a dialog window and runs it modally in passes. The constructor routes the dialog's messages
 * into mMessage, and each DoDialog pass begins the modal state if needed, dispatches events for
 * the sleep time, and returns the last message. The destructor ends the modal state and removes
 * the listener before the dialog is destroyed.
 */
#include "GE/LibLinux/PP_Supports/StCarbonDialogHandler.h"

StCarbonDialogHandler::StCarbonDialogHandler(std::unique_ptr<Platform::Ui::CDialogWindow> dialog)
    : mDialog(std::move(dialog))
{
    if (mDialog)
        mDialog->SetMessageListener([this](long message) { ListenToMessage(message); });
}

StCarbonDialogHandler::~StCarbonDialogHandler()
{
    // The modal state ends while mDialog is still owned.
    EndModalState();
    if (mDialog)
        mDialog->SetMessageListener(nullptr);
}

void StCarbonDialogHandler::ListenToMessage(long message)
{
    mMessage = message;
}

void StCarbonDialogHandler::BeginModalState()
{
    // Repeated begins do nothing, and without a dialog mModal never becomes true.
    if (mModal || !mDialog)
        return;
    mDialog->SetModal(true);
    mModal = true;
}

void StCarbonDialogHandler::EndModalState()
{
    // mModal is only true when a dialog exists, so mDialog can be dereferenced below.
    if (!mModal)
        return;
    mDialog->SetModal(false);
    mModal = false;
}

long StCarbonDialogHandler::DoDialog()
{
    BeginModalState();
    // Ticks become milliseconds: the default 6 ticks give 6 * 1000 / 60 = 100 ms.
    Platform::Ui::RunEventsFor(static_cast<unsigned>(mSleepTicks * 1000 / 60));
    // mMessage persists between passes until SetMessage or a new message replaces it.
    return mMessage;
}
