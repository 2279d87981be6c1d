/*
 * Stores each cell as a length byte followed by its Shift_JIS bytes and reads it back with the
 * length checked. Drawing paints the list background first, then the text inset by 3 pixels. Empty
 * rows and columns get the same background.
 */
#include "GE/LibLinux/HIToolbox/TextTableView.h"

#include "GE/LibLinux/HIToolbox/WidgetFrames.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/WidgetTheme.h"

#include <cstring>

CTextTableView::CTextTableView(PaneIDT id, UInt8 maxTextLength) : CTableViewEx(id), mMaxTextLength(maxTextLength) {
    // A maximum of 0 stores texts of any length.
    SetItemSize(maxTextLength ? UInt32(maxTextLength) + 1 : 0);
}

void CTextTableView::SetCellText(const STableCell& cell, ConstStr255Param text) {
    const std::string bytes = PToString(text);
    const std::size_t limit = mMaxTextLength ? mMaxTextLength : 255;
    // With a limit of 10, if the tenth byte begins a two-byte character, only 9 bytes are kept, so
    // no character is split.
    const std::size_t kept = Draw::ShiftJisCut(bytes, limit);
    // The length byte comes first and always matches the bytes appended after it.
    std::string stored(1, char(kept));
    stored.append(bytes, 0, kept);
    SetCellData(cell, stored.data(), UInt32(stored.size()));
}

unsigned char* CTextTableView::GetCellText(const STableCell& cell, Str255 text) const {
    text[0] = 0;
    unsigned char buffer[256] = {};
    // The request size matches the item size set in the constructor, or 256 bytes when there is no
    // maximum.
    const UInt32 n = GetCellData(cell, buffer, mMaxTextLength ? UInt32(mMaxTextLength) + 1 : 256);
    if (n == 0) return text;
    // The length byte never claims more than was stored.
    const std::size_t length = std::min<std::size_t>(buffer[0], n - 1);
    text[0] = static_cast<unsigned char>(length);
    std::memcpy(text + 1, buffer + 1, length);
    return text;
}

void CTextTableView::DrawCell(const STableCell& cell, const Rect& rect) {
    cairo_t* context = DrawingContext();
    if (!context) return;
    // The background is filled before the empty-text check, so empty cells are still painted.
    Platform::Ui::FillBrush(context, FrameOf(rect), Platform::Ui::EBrush::ListBackground);
    Str255 text;
    GetCellText(cell, text);
    if (text[0] == 0) return;
    const Rect box{rect.top, SInt16(rect.left + 3), rect.bottom, SInt16(rect.right - 3)};
    // A cell 6 pixels wide or less has no room left after the insets, and its text is skipped.
    if (box.right <= box.left) return;
    const auto state = IsActive() && IsEnabled() ? Platform::Ui::ETextState::Active : Platform::Ui::ETextState::Inactive;
    // The stored bytes are converted to UTF-8 only here, at the toolkit boundary.
    Platform::Ui::DrawText(context, FrameOf(box), Draw::ShiftJisToUtf8(PToString(text)), {}, state);
}

void CTextTableView::DrawEmptyCol(TableIndexT, const Rect& area) {
    if (cairo_t* context = DrawingContext()) Platform::Ui::FillBrush(context, FrameOf(area), Platform::Ui::EBrush::ListBackground);
}

void CTextTableView::DrawEmptyRow(TableIndexT, const Rect& area) {
    if (cairo_t* context = DrawingContext()) Platform::Ui::FillBrush(context, FrameOf(area), Platform::Ui::EBrush::ListBackground);
}
