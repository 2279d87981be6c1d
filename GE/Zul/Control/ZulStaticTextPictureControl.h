#pragma once
// Shows its value as text over the lower part of the value's index range and as one image of a
// state bitmap for the top indexes, one image per index.

#include "GE/Zul/Control/ZulControl.h"

#include <cstdint>
#include <string>

class CZulTextWriter;
class CZulStringTable;
class CZulStateBitmap;

class CZulStaticTextPictureControl : public CZulControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    const std::string& GetText() const { return mText; }
    // -1 while the text is shown.
    long GetStateId() const { return mStateId; }

private:
    CZulTextWriter* mTextWriter = nullptr;
    std::int32_t mOffsetValue = 0;
    std::string mUnit;
    CZulStringTable* mStringTable = nullptr;
    CZulStateBitmap* mStateBitmap = nullptr;
    std::string mText;
    long mStateId = -1;
};
