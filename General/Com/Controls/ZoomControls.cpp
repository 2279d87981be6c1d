/*
 * Lets the zoom slider and the zoom step button share one helper. The helper binds the activate
 * value while the element list is converted. It raises that value only after the base class has
 * handled the drag end or release, so the zoom change is already stored when the activate value
 * fires.
 */
#include "General/Com/Controls/ZoomControls.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/GT/Com/Trace.h"

void CZoomActivateValue::ConvertFromElementDefs(CZulElementDefs& elements, CZulValueRefs& refs)
{
    // Every matching element is erased whether or not it resolves, so no such element is left in
    // the list. When there are several, the last one that resolves is the one kept.
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "activateValueRef") {
            ++it;
            continue;
        }
        CZulValueRef ref{CZulName(it->mContent)};
        if (ref.Associate() && ref.GetValue() != nullptr) {
            mValue = ref.GetValue();
            refs.push_back(ref);
        }
        it = elements.erase(it);
    }
}

void CZoomActivateValue::Raise() const
{
    CZulBufferManager* buffers = CZulView::GetBufferManager();
    if (mValue == nullptr || buffers == nullptr) {
        return;
    }
    // Index 1 is set and sent before the refresh; the modified list is cleared afterwards.
    buffers->ModifyValueIndex(mValue, 1);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}

const std::string& CZoomBar::Type()
{
    static const std::string sType = "zoomBar";
    return sType;
}

bool CZoomBar::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulSliderControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    mActivate.ConvertFromElementDefs(elements, mValueRefs);
    return true;
}

void CZoomBar::EndDrag(CZulMouseInfo* info)
{
    TRACE("CZoomBar::EndDrag() \n");
    CZulSliderControl::EndDrag(info);
    mActivate.Raise();
}

const std::string& CZoomButton::Type()
{
    static const std::string sType = "zoomButton";
    return sType;
}

bool CZoomButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulIncrementButton::ConvertFromElementDefs(elements)) {
        return false;
    }
    mActivate.ConvertFromElementDefs(elements, mValueRefs);
    return true;
}

void CZoomButton::HandleRelease(CZulMouseInfo* info)
{
    CZulIncrementButton::HandleRelease(info);
    mActivate.Raise();
}
