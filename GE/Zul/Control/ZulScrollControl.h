#pragma once
// The scroll bar, a drag control without key or tip-bar operators. A first, plain form: it
// takes the drag of its base and draws nothing yet.

#include "GE/Zul/Control/ZulDragControl.h"

#include <cstdint>
#include <string>

class CZulScrollControl : public CZulDragControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
    void BeginDrag(CZulMouseInfo* info) override;
    void EndDrag(CZulMouseInfo* info) override;
    bool DoDrag(CZulMouseInfo* info) override;

    // Milliseconds to the first repeat and between later repeats.
    static const std::int32_t sTimeouts[2];
    static GT::CPointT<long> sCurrentPosition;
    static GT::CPointT<long> sMouseOffset;
    static constexpr long kNoPosition = -2147483647L;
};
