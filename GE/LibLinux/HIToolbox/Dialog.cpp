/*
 * Builds a dialog's window from the interface file by name and runs it modally in a nested loop.
 * Run watches the window's signals, calls Preprocess, then shows the window as modal and spins the
 * loop until Quit ends it. Character 13 or 3 gives OK, while 27 or closing the window gives
 * Cancel, and both reach Quit through ObeyCommand, which records the result and calls Postprocess.
 * The run's record is shared between Run and the dialog, so deleting a running dialog ends the
 * loop and leaves Run to destroy the window.
 */
#include "GE/LibLinux/HIToolbox/Dialog.h"

#include "GE/LibLinux/HIToolbox/CustomView.h"
#include "GE/LibLinux/HIToolbox/Nib.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetBuilder.h"
#include "Platform/Ui/WidgetClass.h"

namespace UI = Platform::Ui;

// What a run shares with the dialog; it outlives a dialog deleted inside its own loop.
struct CDialog::SRun {
    UI::CNestedLoop loop;
    // Set by the destructor: the watcher then ignores signals, and Run destroys the window itself.
    bool dialogGone = false;
    // Kept here so Run can still reach the window after the dialog is deleted.
    WindowRef window = nullptr;
};

CDialog::CDialog(CCommander* super, const CFString& windowName) : CCommander(super) {
    CNib nib;
    mWindow = nib.CreateWindow(windowName);
}

CDialog::~CDialog() {
    if (mRunning) {
        mRun->loop.Quit();
        // A dialog destroyed mid-run ends with result 0, not a command.
        mResult = 0;
        mRunning = false;
        Postprocess();
        // Run destroys the window after the loop has unwound.
        mRun->dialogGone = true;
        return;
    }
    UI::DestroyWindow(mWindow);
    UI::WidgetRelease(mWindow);
}

OSStatus CDialog::Run() {
    // A second Run while one is going fails, so runs of one dialog never nest.
    if (!mWindow || mRunning) return -1;
    auto run = std::make_shared<SRun>();
    run->window = mWindow;
    // The lambda holds the shared record, so it can still check dialogGone after the dialog is
    // deleted.
    const UI::WatchId watch = UI::WatchWindow(mWindow, [this, run](const UI::SWidgetSignal& s) {
        if (run->dialogGone) return false;
        switch (s.kind) {
        case UI::SWidgetSignal::Key:
            if (s.character == 13 || s.character == 3) return ObeyCommand(kHICommandOK, nullptr);
            if (s.character == 27) return ObeyCommand(kHICommandCancel, nullptr);
            return false;
        case UI::SWidgetSignal::Closed: return ObeyCommand(kHICommandCancel, nullptr);
        case UI::SWidgetSignal::Activated:
        case UI::SWidgetSignal::Deactivated: {
            // Activation becomes window event kind 5 and deactivation kind 6, which HandleEvent
            // uses to take or give up the command target.
            CCarbonEvent e(kEventClassWindow, s.kind == UI::SWidgetSignal::Activated ? 5 : 6);
            return HandleEvent(nullptr, e) == noErr;
        }
        default: return false;
        }
    });
    if (!watch) return -1;
    const OSStatus pre = Preprocess();
    // A failing Preprocess stops the run before the window shows; its status is returned.
    if (pre != noErr) {
        UI::UnwatchWindow(mWindow, watch);
        return pre;
    }
    UI::SetModal(mWindow, true);
    UI::ShowWindow(mWindow);
    // Set only just before the loop, so Quit and the destructor see a running dialog only while
    // the loop can be ended.
    mRunning = true;
    mRun = run;
    run->loop.Run();
    // `this` may be gone now: only the run's own record is used from here.
    UI::UnwatchWindow(run->window, watch);
    if (run->dialogGone) {
        UI::DestroyWindow(run->window);
        UI::WidgetRelease(run->window);
        return noErr;
    }
    // A loop ended from outside (the program quits) is the dialog cancelled.
    if (mRunning)
        ObeyCommand(kHICommandCancel, nullptr);
    // Quit has already cleared mRunning, so Postprocess runs here only if no Quit happened.
    if (mRunning) {
        mRunning = false;
        Postprocess();
    }
    // Only the dialog's hold is dropped; the local run keeps the record alive until return.
    mRun.reset();
    return noErr;
}

// Only asks the loop to end; Run returns once it unwinds, and GetResult then gives the result.
OSStatus CDialog::Quit(UInt32 result) {
    if (!mWindow || !mRunning) return -1;
    mRun->loop.Quit();
    mResult = result;
    mRunning = false;
    Postprocess();
    return noErr;
}

OSStatus CDialog::Preprocess() { return noErr; }
void CDialog::Postprocess() {}

OSStatus CDialog::HandleEvent(EventHandlerCallRef, EventRef eventRef) {
    if (GetEventClass(eventRef) != kEventClassWindow) return eventNotHandledErr;
    // Kind 5 takes back the command target if it was lost; kind 6 hands it to the super commander.
    if (GetEventKind(eventRef) == 5) {
        if (!IsOnDuty()) RestoreTarget();
        return noErr;
    }
    if (GetEventKind(eventRef) == 6) {
        if (IsOnDuty()) ForceTargetSwitch(GetSuperCommander());
        return noErr;
    }
    return eventNotHandledErr;
}

bool CDialog::ObeyCommand(CommandT command, void* param) {
    // OK and Cancel end a run with the command itself as the result; outside a run they are still
    // consumed.
    if (command == kHICommandOK || command == kHICommandCancel) {
        if (mRunning) Quit(static_cast<UInt32>(command));
        return true;
    }
    return CCommander::ObeyCommand(command, param);
}

// Reports every command as disabled.
void CDialog::FindCommandStatus(CommandT, bool& enabled, bool&, UInt16&, unsigned char*) { enabled = false; }
