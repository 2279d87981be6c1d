#pragma once
// The knob, a single-value drag control. A first, plain form: it takes the drag, keys, wheel
// and tip bar of its base and draws nothing yet.

#include "GE/Zul/Control/ZulDragControl.h"

#include <string>

class CZulKnobControl : public CZulSingleDragControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
    void BeginDrag(CZulMouseInfo* info) override;
    void EndDrag(CZulMouseInfo* info) override;
    bool DoDrag(CZulMouseInfo* info) override;

    // The last mouse position of the knob drag in progress; kNoPosition when none runs.
    static GT::CPointT<long> sCurrentPosition;
    static constexpr long kNoPosition = -2147483647L;
};
