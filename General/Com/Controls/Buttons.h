#pragma once
// The editor's buttons: framework unlatch buttons that also write an integer into their value
// on press and on release and can draw their label behind the image ("button"); a rectangular
// one that can show its image shrunk by leaving out the middle ("rectButton"); a round one
// whose hit area is the inscribed circle, or its upper or lower half ("circleButton").

#include "GE/Zul/Control/ZulUnlatchButton.h"
#include "GE/Zul/FrameWork/ZulExpression.h"
#include "General/Com/Controls/BitmapOperator.h"

#include <cstdint>
#include <string>

class AButton : public CZulUnlatchButton {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    const std::string& GetType() const override { return Type(); }
    void HandlePress(CZulMouseInfo* info) override;
    void HandleRelease(CZulMouseInfo* info) override;

    virtual void DrawMain(UL::ADrawInfo* drawInfo, GT::CRectT<long> rect);
    virtual void DrawFrame(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);
    virtual void DrawLabel(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);

    // The press value evaluated, or n when there is none or it fails.
    long GetPressInteger(long n) const;
    long GetReleaseInteger(long n) const;

private:
    // Writes the expression's result into the first value and refreshes; nothing when it fails.
    void WriteValue(const CZulExpression& expression);

    bool mIsFrontLabel = true;
    CZulExpression mPressValue;
    CZulExpression mReleaseValue;
    bool mReleasing = false;
    bool mHasFunction = false;
};

class CRectButton : public AButton {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    const std::string& GetType() const override { return Type(); }
    void DrawMain(UL::ADrawInfo* drawInfo, GT::CRectT<long> rect) override;
    void DrawFrame(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state) override;

    const GT::CSizeT<long>& GetOmitSize() const { return mOmitSize; }

private:
    bool HasOmitSize() const { return mOmitSize.width != 0 || mOmitSize.height != 0; }

    GT::CSizeT<long> mOmitSize{0, 0};
    CBitmapOperator mOperator;
};

class CCircleButton : public AButton {
public:
    enum EHalfMode { HalfNone = 0, HalfUpper = 1, HalfLower = 2 };

    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    const std::string& GetType() const override { return Type(); }
    bool HandleMouse(CZulMouseInfo* info) override;
    void DrawFrame(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state) override;
    void DrawLabel(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state) override;

    long GetHalfMode() const { return mHalfMode; }
    bool IsOutsideHalf() const { return mOutsideHalf; }

private:
    std::int32_t mHalfMode = HalfNone;
    // Set while a drag has left the active area.
    bool mOutsideHalf = false;
};
