#pragma once
// The host's text outputs: every text and question of the error out becomes a standard alert,
// the monitor out discards the framework's diagnostics, and the clipboard out replaces the
// clipboard's text.

#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <deque>
#include <string>

class CMacErrorOut : public CZulTextOut {
public:
    // Alert results.
    enum EResult { ResultOk = 0, ResultCancel = 1, ResultYes = 2, ResultNo = 3 };

    ~CMacErrorOut() override;

    // The text is Shift_JIS. While another alert is open a question answers Cancel at once,
    // so nothing is taken as consent, and a notice waits until that alert has closed.
    int Alert(EDialogType type, EDialogIcon icon, const std::string& text);
    int Dialog(EDialogType type, const std::string& text, EDialogIcon icon) override;

    static bool IsAlertOpened() { return sIsAlertOpened; }

protected:
    void DoWrite(const std::string& text) override;

private:
    int Show(EDialogType type, EDialogIcon icon, const std::string& text);

    static bool sIsAlertOpened;
    // Notices written while an alert was open, shown once it closes.
    std::deque<std::string> mWaitingNotices;
};

class CMacMonitorOut : public CZulTextOut {
protected:
    void DoWrite(const std::string&) override {}
};

class CMacClipboardOut : public CZulTextOut {
protected:
    // The text is Shift_JIS; clipboard failures are swallowed.
    void DoWrite(const std::string& text) override;
};
