#pragma once
// The registry of the framework's four text outputs (error, buffered error, monitor,
// clipboard) and its progress display, and the error functions that turn message codes into
// texts. The framework root derives from it.

#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <memory>
#include <string>

class CZulProgressBar;

class CZulX {
public:
    enum ETextOutId { TextOutError = 0, TextOutBufferedError = 1, TextOutMonitor = 2, TextOutClipboard = 3, TextOutCount = 4 };

    CZulX() = default;
    CZulX(const CZulX&) = delete;
    CZulX& operator=(const CZulX&) = delete;
    virtual ~CZulX();

    CZulTextOut* GetErrorOut() const { return mTextOuts[TextOutError]; }
    CZulTextOut* GetBufferedErrorOut() const { return mTextOuts[TextOutBufferedError]; }
    CZulTextOut* GetMonitorOut() const { return mTextOuts[TextOutMonitor]; }
    CZulTextOut* GetClipboardOut() const { return mTextOuts[TextOutClipboard]; }

    // The registry owns what it is given. One object may stand in several slots; it is
    // destroyed once, when the last slot lets it go.
    void SetErrorOut(CZulTextOut* out) { SetTextOut(TextOutError, out); }
    void SetBufferedErrorOut(CZulTextOut* out) { SetTextOut(TextOutBufferedError, out); }
    void SetClipboardOut(CZulTextOut* out) { SetTextOut(TextOutClipboard, out); }
    virtual void SetMonitorOut(CZulTextOut* out) { SetTextOut(TextOutMonitor, out); }
    void SetTextOut(ETextOutId id, CZulTextOut* out);

    CZulProgressBar* GetProgressBar() const { return mProgressBar.get(); }
    void SetProgressBarSlot(std::shared_ptr<CZulProgressBar> bar) { mProgressBar = std::move(bar); }

    // Opens the file named by the message's text beside the application.
    void ShowManual(int code) const;

protected:
    // Empties every slot, destroying each distinct output once.
    void ReleaseTextOuts();
    void ReleaseProgressBar() { mProgressBar.reset(); }

private:
    CZulTextOut* mTextOuts[TextOutCount] = {nullptr, nullptr, nullptr, nullptr};
    std::shared_ptr<CZulProgressBar> mProgressBar;
};

// The framework root as its output registry.
CZulX& ZulX();

// The text of a message code on the catalogue's current page. The framework's own codes
// (1, 2, 4, 5 and 6) have texts here when the catalogue has none, so no alert is empty.
std::string ZulMessageText(int code);

void HandleErrorA(int code);
int HandleErrorS(int code);
int TextDialog(CZulTextOut::EDialogType type, int code, CZulTextOut::EDialogIcon icon);
void FlushErrorA();
