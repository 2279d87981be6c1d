#include "GE/Zul/Control/ZulSliderControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"

GT::CPointT<long> CZulSliderControl::sCurrentPosition(CZulSliderControl::kNoPosition, CZulSliderControl::kNoPosition);
GT::CPointT<long> CZulSliderControl::sMouseOffset;

const std::string& CZulSliderControl::Type()
{
    static const std::string sType = "slider";
    return sType;
}

void CZulSliderControl::BeginDrag(CZulMouseInfo* info)
{
    sCurrentPosition = info->GetPoint();
}

void CZulSliderControl::EndDrag(CZulMouseInfo*)
{
    sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
}

bool CZulSliderControl::DoDrag(CZulMouseInfo* info)
{
    sCurrentPosition = info->GetPoint();
    return true;
}
