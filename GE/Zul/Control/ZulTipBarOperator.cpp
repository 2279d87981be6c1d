/*
 * Shows a drag control's value in the shared tip bar while that control has the focus. The bar is
 * reached through the view manager, so each entry point allows for it being absent.
 * ConvertFromElementDefs reads the settings and tells the caller whether a bar is wanted. Create
 * checks that a string table is paired with an integer value, Activate places and shows or hides
 * the bar, and Update rewrites its text from the value.
 */
#include "GE/Zul/Control/ZulTipBarOperator.h"

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>

namespace {

CZulTipBar* TipBar()
{
    return CZulView::sViewManager != nullptr ? CZulView::sViewManager->GetTipBar() : nullptr;
}

// Returns ConvertError, so a failing read makes ConvertFromElementDefs answer 0.
long Fail(const std::string& text)
{
    if (CZulTextOut* out = CZulView::GetMonitorOut()) {
        out->Write(text);
    }
    return CZulTipBarOperator::ConvertError;
}

} // namespace

long CZulSingleTipBarOperator::ConvertFromElementDefs(CZulElementDefs& elements)
{
    const std::string name = mControl.GetAbsoluteName();
    // useTipBar defaults to 1, so a control without that element gets a tip bar.
    long use = 1;
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "useTipBar") {
            if (!ParseString(it->mContent, use)) {
                return Fail(FormatString("Use tip bar description is invalid. : %s : %s\n", name.c_str(),
                                         it->mContent.c_str()));
            }
            if (use != 0 && use != 1) {
                return Fail(FormatString("Use tip bar value must be 0 or 1. : %s : %s\n", name.c_str(),
                                         it->mContent.c_str()));
            }
        } else if (it->mName == "offsetValue") {
            if (!ParseString(it->mContent, mOffsetValue)) {
                return Fail(FormatString("Offset value is invalid for tip bar. : %s : %s\n", name.c_str(),
                                         it->mContent.c_str()));
            }
        } else if (it->mName == "stringTableRef") {
            CZulResourceManager* resources = CZulView::GetResourceManager();
            mStringTable = resources != nullptr ? resources->FindStringTable(it->mContent) : nullptr;
            if (mStringTable == nullptr) {
                return Fail(FormatString("Unable to find string table for tip bar. : %s : %s\n", name.c_str(),
                                         it->mContent.c_str()));
            }
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    // Failures return early above, so reaching here means 1 for no bar or 2 for a bar.
    return use == 0 ? ConvertNoTipBar : ConvertTipBar;
}

bool CZulSingleTipBarOperator::Create()
{
    if (mStringTable == nullptr) {
        return true;
    }
    // Value(-1) is the first reference.
    const CZulValue* value = mControl.Value(-1);
    if (value == nullptr || value->Spec() == nullptr || !value->Spec()->IsInteger()) {
        if (CZulTextOut* out = CZulView::GetMonitorOut()) {
            out->Write("Referred value type must be integer when string table is referred for tip bar. : %s\n",
                       mControl.GetAbsoluteName().c_str());
        }
        return false;
    }
    return true;
}

// A wheel turn gives the control the focus if it lacks it, and still answers false, so the record
// counts as not taken.
bool CZulSingleTipBarOperator::HandleWheel(CZulWheelInfo*)
{
    if (!mControl.IsActive()) {
        mControl.Activate(true);
    }
    return false;
}

void CZulSingleTipBarOperator::Activate(bool active)
{
    CZulTipBar* tipBar = TipBar();
    if (tipBar == nullptr) {
        return;
    }
    if (active) {
        const GT::CRectT<long>& rect = mControl.GetRect();
        // The bar is placed at the control's bottom-left corner in screen coordinates, just under
        // the control. Update sets the text only if the control already counts as active.
        tipBar->SetPosition(mControl.PanelToScreen(GT::CPointT<long>(rect.left, rect.bottom)));
        Update();
    }
    tipBar->SetVisible(active);
}

void CZulSingleTipBarOperator::Update()
{
    CZulTipBar* tipBar = TipBar();
    const CZulValue* value = mControl.Value(-1);
    if (tipBar == nullptr || value == nullptr || !mControl.IsActive()) {
        return;
    }
    // Non-integer values show their own string. Integers show the offset number, or, with a table,
    // the element at the clamped index and without the offset: index 5 in a 3-element table shows
    // element 2.
    if (value->Spec() == nullptr || !value->Spec()->IsInteger()) {
        tipBar->SetText(value->GetString());
    } else if (mStringTable == nullptr) {
        tipBar->SetText(FormatString("%ld", value->GetInteger() + mOffsetValue));
    } else {
        const long count = mStringTable->GetElementCount();
        // For an empty table the upper bound is held at 0, so element 0 is asked for.
        const long index = std::clamp(value->GetIndex(), 0L, std::max(0L, count - 1));
        tipBar->SetText(mStringTable->ConvertIntegerToElement(index));
    }
}
