#include "GE/Zul/Control/ZulPopControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulWheelOperator.h"
#include "GE/Zul/FrameWork/ZulValue.h"

bool CZulPopControl::HandleWheel(CZulWheelInfo* info)
{
    if (CZulControl::HandleWheel(info)) {
        return true;
    }
    if (mUseWheel == WheelOff || !IsInside(mRect, info->GetPoint())) {
        return false;
    }
    if (mUseWheel == WheelReversed) {
        info->mDelta = -info->mDelta;
    }
    if (std::unique_ptr<CZulWheelOperator> op = ConstructWheelOperator()) {
        op->HandleWheel(*info);
    }
    return true;
}

std::unique_ptr<CZulWheelOperator> CZulPopControl::ConstructWheelOperator()
{
    return std::make_unique<CZulSingleWheelOperator>(static_cast<IZulSingleControl&>(*this));
}

long CZulPopControl::GetIndexRange() const
{
    return GetValueIndexRange(Value(-1));
}

void CZulPopControl::ModifyValueIndex(long index)
{
    CZulValue* value = Value(-1);
    if (value == nullptr || value->GetIndex() == index) {
        return;
    }
    ModifyValueIndexAndUpdate(value, index);
}
