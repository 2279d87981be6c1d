#pragma once
// The fade range display: a bar over a fixed range of integers marking a selected range, with
// an optional fade zone on each side; each part a flat bevelled rectangle. It only displays.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"

#include <memory>
#include <string>

class CZulFadeRangeControl : public CZulControl {
public:
    CZulFadeRangeControl();
    ~CZulFadeRangeControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    // The x of an integer on the bar; the left edge when the display range is empty.
    long CalculatePosition(long value) const;

private:
    std::unique_ptr<CZulGraphDrawer> mGraphDrawer;
    long mDisplayLower = 0;
    long mDisplayUpper = 0;
    long mRangeLower = 0;
    long mRangeUpper = 0;
    long mFadeWidthLower = 0;
    long mFadeWidthUpper = 0;
    // Where the range references start: after any "valueRef" elements.
    int mFirstRef = 0;
    bool mHasFades = false;
};
