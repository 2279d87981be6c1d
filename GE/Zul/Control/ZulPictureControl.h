/*
 * Declares the picture control, named by Type and GetType, which reads its settings from element
 * definitions, is created under a panel, draws, refreshes its cache and follows moves of its
 * rectangle; GetStateId returns the held state id.
 */
#pragma once
// Shows one image of a state bitmap chosen by its value's index.

#include "GE/Zul/Control/ZulControl.h"

#include <cstdint>
#include <string>

class CZulStateBitmap;

class CZulPictureControl : public CZulControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    void MoveRect(const GT::CRectT<long>& rect) override;
    const std::string& GetType() const override { return Type(); }

    long GetStateId() const { return mStateId; }

private:
    CZulStateBitmap* mStateBitmap = nullptr;
    std::int32_t mOffsetIndex = 0;
    long mStateId = 0;
};
