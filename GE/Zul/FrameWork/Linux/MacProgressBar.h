#pragma once
// The framework's progress display as a modal dialog: runs nest and only the outermost opens
// and closes the dialog; touching the step, the text or the cancel state runs a few ticks of
// the dialog's loop, and a run redraws about a hundred times however many steps it has.

#include "GE/LibLinux/PP_Supports/StCarbonDialogHandler.h"
#include "GE/Zul/Control/ZulProgressBar.h"

#include <memory>
#include <string>

class CMacProgressBar : public CZulProgressBar {
public:
    // Messages of the dialog's cancel button and of the program's close of a dialog.
    static constexpr long kCancelMessage = 901;

    CMacProgressBar();
    ~CMacProgressBar() override;

    void Start(long steps, const std::string& text, bool cancellable) override;
    void End() override;
    void SetStep(long step) override;
    void SetText(const std::string& text) override;
    bool IsCanceled() const override;
    void SetStepCount(long count) override;

    virtual void DoDialog(unsigned long ticks) const;
    virtual void ListenToMessage(long message, void* parameter);

    int GetDepth() const { return mDepth; }
    bool IsShown() const { return mDialog != nullptr; }
    // How many times the dialog was drawn anew; for the tests of the redraw budget.
    long RedrawCount() const { return mRedraws; }
    // The dialog while one is shown.
    Platform::Ui::CDialogWindow* GetDialogWindow() const { return mDialog ? mDialog->GetDialog() : nullptr; }

    class CDialogHandler : public StCarbonDialogHandler {
    public:
        CDialogHandler(std::unique_ptr<Platform::Ui::CDialogWindow> dialog, CMacProgressBar& bar);
        void ListenToMessage(long message) override;

    private:
        CMacProgressBar& mBar;
    };

protected:
    virtual void OpenDialog(long steps, const std::string& text, bool cancellable);
    // The indicator's fill from the range the dialog was given.
    void ShowStep(long step) const;

private:
    std::unique_ptr<CDialogHandler> mDialog;
    int mDepth = 0;
    bool mCanceled = false;
    long mShownIndex = 0;
    long mStepsPerUpdate = 1;
    long mResolution = 100;
    long mIndicatorMax = 0;
    mutable long mRedraws = 0;
};
