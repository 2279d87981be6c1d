/*
 * Returns the installed cursor service, or a do-nothing default, and forwards pointer moves to the
 * owning view in its panel coordinates.
 */
#include "GE/Zul/Control/ZulCursor.h"

#include "GE/Zul/Control/ZulView.h"

CZulCursor* CZulCursor::sCursor = nullptr;

CZulCursor* CZulCursor::Cursor()
{
    if (sCursor == nullptr) {
        static CZulCursor sDefault;
        sCursor = &sDefault;
    }
    return sCursor;
}

void CZulCursor::UpdateCursor(const GT::CPointT<long>& screenPoint)
{
    if (mOwner == nullptr) {
        return;
    }
    mOwner->UpdateCursor(mOwner->ScreenToPanel(screenPoint));
}
