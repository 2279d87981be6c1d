#include "GE/Zul/Control/ZulScrollControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"

const std::int32_t CZulScrollControl::sTimeouts[2] = {200, 50};
GT::CPointT<long> CZulScrollControl::sCurrentPosition(CZulScrollControl::kNoPosition, CZulScrollControl::kNoPosition);
GT::CPointT<long> CZulScrollControl::sMouseOffset;

const std::string& CZulScrollControl::Type()
{
    static const std::string sType = "scroll";
    return sType;
}

void CZulScrollControl::BeginDrag(CZulMouseInfo* info)
{
    sCurrentPosition = info->GetPoint();
}

void CZulScrollControl::EndDrag(CZulMouseInfo*)
{
    sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
}

bool CZulScrollControl::DoDrag(CZulMouseInfo* info)
{
    sCurrentPosition = info->GetPoint();
    return true;
}
