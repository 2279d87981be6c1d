#pragma once
// The slider, a single-value drag control. A first, plain form: it takes the drag, keys, wheel
// and tip bar of its base and draws nothing yet.

#include "GE/Zul/Control/ZulDragControl.h"

#include <string>

class CZulSliderControl : public CZulSingleDragControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
    void BeginDrag(CZulMouseInfo* info) override;
    void EndDrag(CZulMouseInfo* info) override;
    bool DoDrag(CZulMouseInfo* info) override;

    // The last mouse position of the slider drag in progress; kNoPosition when none runs.
    static GT::CPointT<long> sCurrentPosition;
    // The offset between the mouse and the slider's knob during a drag.
    static GT::CPointT<long> sMouseOffset;
    static constexpr long kNoPosition = -2147483647L;
};
