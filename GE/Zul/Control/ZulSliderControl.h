#pragma once
// The slider: one knob image moved along a straight track inside the control; the knob's
// place along the track is the value's index. Only the knob is drawn.

#include "GE/Zul/Control/ZulDragControl.h"

#include <cstdint>
#include <string>

class CZulStateBitmap;

class CZulSliderControl : public CZulSingleDragControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    void BeginDrag(CZulMouseInfo* info) override;
    void EndDrag(CZulMouseInfo* info) override;
    bool DoDrag(CZulMouseInfo* info) override;

    virtual long MousePositionToIndex(const GT::CPointT<long>& point) const;
    virtual GT::CPointT<long> IndexToKnobPosition(long index) const;

    const GT::CPointT<long>& GetKnobPosition() const { return mKnobPosition; }

    // The last mouse position of the slider drag in progress; kNoPosition when none runs.
    static GT::CPointT<long> sCurrentPosition;
    // Where inside the knob image the pointer holds it.
    static GT::CPointT<long> sMouseOffset;
    static constexpr long kNoPosition = -2147483647L;

protected:
    GT::CSizeT<long> KnobSize() const;

    CZulStateBitmap* mKnobBitmap = nullptr;
    bool mHorizontal = false;
    GT::CPointT<long> mKnobPosition;
    std::int32_t mResolution = 1;
};
