#pragma once
// A table of one-line texts (Shift_JIS) with a maximum length; each cell holds a length
// byte and its characters.

#include "GE/LibLinux/HIToolbox/TableViewEx.h"

class CTextTableView : public CTableViewEx {
public:
    explicit CTextTableView(PaneIDT id = 0, UInt8 maxTextLength = 0);

    // A text longer than a maximum other than 0 is cut to it on a character boundary; the
    // length byte says what was kept.
    void SetCellText(const STableCell& cell, ConstStr255Param text);
    // An empty text when nothing is stored.
    unsigned char* GetCellText(const STableCell& cell, Str255 text) const;
    UInt8 GetMaxTextLength() const { return mMaxTextLength; }

private:
    UInt8 mMaxTextLength;
};
