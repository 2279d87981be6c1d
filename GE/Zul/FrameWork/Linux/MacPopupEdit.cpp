/*
 * Runs a single-line text editor over a rectangle of a root panel's window and hands back what was
 * typed, in Shift_JIS. Popup blocks inside the toolkit's editor loop, and mOpen marks that run.
 * While it is set, a second Popup is refused and ClosePopup can cancel the edit. Text goes to the
 * editor as UTF-8 and comes back as Shift_JIS, cut to a byte limit on the way in and on the way
 * out.
 */
#include "GE/Zul/FrameWork/Linux/MacPopupEdit.h"

#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"
#include "GE/Zul/FrameWork/Linux/MacTextWriter.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/LineEditor.h"

#include <algorithm>

CModalPopupEdit::CModalPopupEdit(int maxLength) : mMaxLength(maxLength) {}

bool CModalPopupEdit::Popup(CZulRootPanel& root, const GT::CRectT<long>& rect, std::string& result,
                            const std::string& initial, CZulTextWriter& writer)
{
    // Only one edit runs at a time; a nested request fails rather than opening a second editor.
    if (mOpen)
        return false;
    auto* panel = dynamic_cast<CMacRootPanel*>(&root);
    CBaseZulWindow* window = panel != nullptr ? panel->GetWindow() : nullptr;
    if (window == nullptr)
        return false;
    // An inactive window is brought forward only when no other window is on top of the modal
    // stack.
    if (!window->IsActive()) {
        CBaseZulWindow* modal = CBaseZulWindow::CurrentModalWindow();
        if (modal != nullptr && modal != window)
            return false;
        window->Select();
    }
    // One byte is kept back from mMaxLength: a length of 32 allows 31 Shift_JIS bytes, never more
    // than kMaxTextBytes, and 0 or less allows none.
    const std::size_t limit = std::min<std::size_t>(kMaxTextBytes, static_cast<std::size_t>(std::max(mMaxLength - 1, 0)));
    const GT::CPointT<long> topLeft = window->PanelToScreen({rect.left, rect.top});
    const GT::CPointT<long> bottomRight = window->PanelToScreen({rect.right, rect.bottom});

    Platform::Ui::SLineEditorOptions options;
    // Width and height are at least one pixel, even for an empty or reversed rectangle.
    options.rect = {static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
                    static_cast<int>(std::max<long>(bottomRight.x - topLeft.x, 1)),
                    static_cast<int>(std::max<long>(bottomRight.y - topLeft.y, 1))};
    options.text = Draw::ShiftJisToUtf8(std::string_view(initial).substr(0, Draw::ShiftJisCut(initial, limit)));
    if (const auto* host = dynamic_cast<const CMacTextWriter*>(&writer)) {
        const CMacTextWriter::STextTraits traits = host->GetTextTraits();
        options.face = traits.mFace;
        options.pixelSize = traits.mSize;
        options.justification = traits.mJustification;
    } else {
        options.face = "DEFAULT";
    }
    // The editor takes typed text only while it converts to Shift_JIS within the byte limit.
    options.accepts = [limit](const std::string& utf8) {
        std::string sjis;
        return Draw::Utf8ToShiftJis(utf8, sjis) && sjis.size() <= limit;
    };
    // The edit ends with the window it was opened over.
    const std::uint64_t ticket = window->Ticket();
    options.keepOpen = [ticket] { return CBaseZulWindow::FromTicket(ticket) != nullptr; };

    mOpen = true;
    std::string typed;
    const Platform::Ui::EEditResult outcome = Platform::Ui::RunLineEditor(options, typed);
    // Cleared before the outcome is checked, so a cancelled or failed edit still frees the editor.
    mOpen = false;
    if (outcome != Platform::Ui::EEditResult::Accepted)
        return false;
    std::string sjis;
    // Text that will not convert to Shift_JIS fails the popup and leaves result untouched.
    if (!Draw::Utf8ToShiftJis(typed, sjis))
        return false;
    result = sjis.substr(0, Draw::ShiftJisCut(sjis, limit));
    return true;
}

void CModalPopupEdit::ClosePopup()
{
    if (mOpen)
        Platform::Ui::CancelLineEditor();
}

CModalPopupEdit* PopupEditA()
{
    static CModalPopupEdit edit;
    return &edit;
}
