#pragma once
// Base of the bitmap buttons: one image of a state bitmap at the top-left corner, chosen by
// highlight, on/off state and an optional enable condition, with an optional label drawn over
// it by one of several text writers. The button is always the size of one state image.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/FrameWork/ZulExpression.h"

#include <cstdint>
#include <string>
#include <vector>

class CZulStateBitmap;
class CZulTextWriter;

class CZulButton : public CZulControl {
public:
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override { return CZulControl::HandleKey(info); }
    bool HandleTimer(CZulTimerInfo* info) override;
    void MoveRect(const GT::CRectT<long>& rect) override;

    virtual void HandlePress(CZulMouseInfo* info);
    virtual void HandleRelease(CZulMouseInfo* info);
    virtual void HandleEnter(CZulMouseInfo* info);
    virtual void HandleExit(CZulMouseInfo* info);
    virtual bool IsEnable() const { return true; }
    virtual std::string GetText() const { return mLabel; }

    long GetStateCount() const;
    long GetStateId() const { return mStateId; }
    void SetStateId(long id);
    void UpdateStateId();
    bool IsPressing() const;
    bool IsFeedbacking() const;
    bool HasEnableCondition() const { return mEnableCondition.GetText() != "1"; }
    void EnterExit(bool wasInside, bool isInside, CZulMouseInfo* info);
    // The writer that draws the label in the current state; null without writers.
    CZulTextWriter* ChooseTextWriter() const;

protected:
    // The enable condition's value; one that cannot be evaluated counts as 0.
    long EvaluateEnableCondition() const;

    CZulStateBitmap* mStateBitmap = nullptr;
    long mStateId = 0;
    std::string mLabel;
    std::vector<CZulTextWriter*> mTextWriters;
    bool mFlatLabel = false;
    CZulExpression mEnableCondition{"1"};
    std::int32_t mFeedback = 0;
    bool mInside = false;
};
