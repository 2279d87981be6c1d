#pragma once
// A horizontal bar whose length shows a level (value 1) against a total (value 0), drawn from
// the two ends of one bitmap so that it keeps its end caps at any length.

#include "GE/Zul/Control/ZulControl.h"

#include <string>

class CZulStateBitmap;

class CZulBarGraphControl : public CZulControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    long GetBarLength() const { return mBarLength; }

protected:
    std::size_t GetRequiredValueRefCount() const override { return 2; }

private:
    CZulStateBitmap* mBitmap = nullptr;
    long mBarLength = 0;
};
