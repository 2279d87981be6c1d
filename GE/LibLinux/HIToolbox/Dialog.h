#pragma once
// A modal dialog from the default interface file: Run shows its window and runs a nested
// loop until Quit, an OK or Cancel command (Return and Escape give them), or the dialog's
// destruction ends it. Deleting a running dialog ends the loop; its window goes once the
// loop has unwound.

#include "GE/LibLinux/HIToolbox/CarbonEvent.h"
#include "GE/LibLinux/HIToolbox/Commander.h"
#include "GE/LibLinux/HIToolbox/View.h"

#include <memory>

constexpr CommandT kHICommandOK = static_cast<CommandT>(FourCC("ok  "));
constexpr CommandT kHICommandCancel = static_cast<CommandT>(FourCC("not!"));

class CDialog : public CCommander {
public:
    CDialog(CCommander* super, const CFString& windowName);
    ~CDialog() override;

    OSStatus Run();
    OSStatus Quit(UInt32 result);
    UInt32 GetResult() const { return mResult; }
    WindowRef GetWindowRef() const { return mWindow; }
    bool IsRunning() const { return mRunning; }

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, UInt16& mark,
                           unsigned char* name) override;

    virtual OSStatus Preprocess();
    virtual void Postprocess();
    virtual OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event);

private:
    struct SRun;
    std::shared_ptr<SRun> mRun;
    UInt32 mResult = 0;
    WindowRef mWindow = nullptr;
    bool mRunning = false;
};
