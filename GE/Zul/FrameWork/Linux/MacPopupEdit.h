#pragma once
// The host's pop-up text editor: a one-line editor over a control's rectangle, run modally. The
// text goes in and comes back in Shift_JIS; the limit counts its bytes and characters Shift_JIS
// lacks cannot be typed.

#include "GE/Zul/Control/ZulPopupEdit.h"

#include <string>

class CModalPopupEdit : public CZulPopupEdit {
public:
    explicit CModalPopupEdit(int maxLength = 256);

    // False at once while another edit runs, for a panel without a window, or when a modal
    // window in front keeps the panel's window from being selected. A cancel leaves `result`.
    bool Popup(CZulRootPanel& root, const GT::CRectT<long>& rect, std::string& result, const std::string& initial,
               CZulTextWriter& writer) override;
    // Ends the running edit as cancelled.
    void ClosePopup();
    bool IsOpen() const { return mOpen; }

    // Texts pass through strings of at most this many bytes.
    static constexpr std::size_t kMaxTextBytes = 255;

private:
    int mMaxLength;
    bool mOpen = false;
};

// The process-wide editor, made on first use; start-up installs it as CZulPopupEdit::sInstance.
CModalPopupEdit* PopupEditA();
