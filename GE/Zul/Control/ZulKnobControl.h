#pragma once
// The knob: a strip of state images turned by dragging around its centre; the pointer's
// angle, in whole degrees clockwise from straight down, selects the value's index.

#include "GE/Zul/Control/ZulDragControl.h"

#include <cstdint>
#include <string>

class CZulStateBitmap;

class CZulKnobControl : public CZulSingleDragControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    void MoveRect(const GT::CRectT<long>& rect) override;
    const std::string& GetType() const override { return Type(); }
    void BeginDrag(CZulMouseInfo* info) override;
    void EndDrag(CZulMouseInfo* info) override;
    bool DoDrag(CZulMouseInfo* info) override;

    virtual long MousePositionToAngle(const GT::CPointT<long>& point) const;
    virtual long AngleToIndex(long angle) const;
    virtual long IndexToStateId(long index) const;

    long GetStateId() const { return mStateId; }

    // The last mouse position of the knob drag in progress; kNoPosition when none runs.
    static GT::CPointT<long> sCurrentPosition;
    static constexpr long kNoPosition = -2147483647L;

protected:
    CZulStateBitmap* mStateBitmap = nullptr;
    std::int32_t mAngleMin = 30;
    std::int32_t mAngleMax = 330;
    long mStateId = 0;
};
