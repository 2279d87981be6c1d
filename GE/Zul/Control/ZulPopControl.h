#pragma once
// Base of the controls that pop something up over a single value (combo, edit, display). A
// first, plain form: the value's index range, the value change and the wheel; no pop-up yet.

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulWheelOperator.h"

#include <memory>
#include <string>

class CZulPopControl : public CZulControl, public IZulSingleControl {
public:
    enum EUseWheel { WheelOff = 0, WheelOn = 1, WheelReversed = 2 };

    explicit CZulPopControl(long useWheel) : mUseWheel(useWheel) {}

    void Draw(UL::ADrawInfo*) override {}
    bool HandleWheel(CZulWheelInfo* info) override;
    virtual std::unique_ptr<CZulWheelOperator> ConstructWheelOperator();
    virtual const std::string& GetText() const { return mText; }

    CZulControl& Control() override { return *this; }
    long GetIndexRange() const override;
    void ModifyValueIndex(long index) override;

protected:
    std::size_t GetRequiredValueRefCount() const override { return 1; }

    long mUseWheel;
    std::string mText;
};
