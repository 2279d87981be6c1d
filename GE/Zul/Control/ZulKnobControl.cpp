#include "GE/Zul/Control/ZulKnobControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"

GT::CPointT<long> CZulKnobControl::sCurrentPosition(CZulKnobControl::kNoPosition, CZulKnobControl::kNoPosition);

const std::string& CZulKnobControl::Type()
{
    static const std::string sType = "knob";
    return sType;
}

void CZulKnobControl::BeginDrag(CZulMouseInfo* info)
{
    sCurrentPosition = info->GetPoint();
}

void CZulKnobControl::EndDrag(CZulMouseInfo*)
{
    sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
}

bool CZulKnobControl::DoDrag(CZulMouseInfo* info)
{
    sCurrentPosition = info->GetPoint();
    return true;
}
