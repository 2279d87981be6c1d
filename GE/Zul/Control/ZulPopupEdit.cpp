/*
 * Returns the host-installed process-wide editor, or null if none.
 */
#include "GE/Zul/Control/ZulPopupEdit.h"

CZulPopupEdit* CZulPopupEdit::sInstance = nullptr;

CZulPopupEdit* PopupEdit()
{
    return CZulPopupEdit::sInstance;
}
