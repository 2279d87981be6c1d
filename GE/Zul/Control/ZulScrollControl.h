#pragma once
// The scroll bar: five values (current range lower and upper, scroll range lower and upper, the
// operated value) carry its state. It draws only its knob, whose length shows the visible share
// and whose place shows where the window lies; dragging, paging and the wheel move the window
// without changing its size.

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"
#include "GE/Zul/FrameWork/ZulColor.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <cstdint>
#include <memory>
#include <string>

class CZulStateBitmap;
class CZulValue;

class CZulScrollControl : public CZulDragControl {
public:
    // Draws a knob of any size from the four corners of one image of a state bitmap.
    class CBitmapKnobDrawer {
    public:
        struct CCache {
            long mStateWidth = 0;
            long mStateHeight = 0;
            bool mHorizontal = false;
            long mLeftWidth = 0;
            long mRightWidth = 0;
            long mTopHeight = 0;
            long mBottomHeight = 0;
            long mRightSourceX = 0;
            long mBottomSourceY = 0;

            void Update(CZulStateBitmap* bitmap, const GT::CSizeT<long>& size);
            void Draw(CZulStateBitmap* bitmap, UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point, long state);
        };

        virtual ~CBitmapKnobDrawer() = default;
        virtual bool Create();
        virtual void UpdateCache(const GT::CSizeT<long>& knobSize);
        virtual void OmitDrawState(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& topLeft, long state);
        virtual void OmitDrawState(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);

        CCache mCache;
        CZulStateBitmap* mBitmap = nullptr;
    };

    CZulScrollControl();
    ~CZulScrollControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    std::unique_ptr<CZulWheelOperator> ConstructWheelOperator() override;
    void BeginDrag(CZulMouseInfo* info) override;
    void EndDrag(CZulMouseInfo* info) override;
    bool DoDrag(CZulMouseInfo* info) override;

    virtual void ModifyValueIndex(long lowerIndex);
    virtual void IncreaseValueIndex();

    GT::CPointT<long> IndexToKnobPosition(long index) const;
    long MousePositionToIndex(const GT::CPointT<long>& point) const;
    void IncreaseValueIndexE(long delta);

    const GT::CPointT<long>& GetKnobPosition() const { return mKnobPosition; }
    const GT::CSizeT<long>& GetKnobSize() const { return mKnobSize; }
    long GetPagingDirection() const { return mPagingDirection; }

    // 0 when the current range is empty, else the free range (possibly 0 or negative).
    static long GetLowerScrollRange(const CZulValue& currentLower, const CZulValue& currentUpper,
                                    const CZulValue& scrollLower, const CZulValue& scrollUpper);
    // The five references by their script keywords, in reference order.
    static bool ConvertScrollRefs(CZulElementDefs& elements, CZulValueRefs& refs);
    // a x b / c in double precision, plus 0.5, truncated; 0 for c = 0.
    static long MulDivRound(long a, long b, long c);

    // Milliseconds to the first paging repeat and between later repeats.
    static const std::int32_t sTimeouts[2];
    static GT::CPointT<long> sCurrentPosition;
    static GT::CPointT<long> sMouseOffset;
    static constexpr long kNoPosition = -2147483647L;

private:
    struct SState {
        long cl = 0, cu = 0, sl = 0, su = 0;
        long V() const { return cu - cl; }
        long S() const { return su - sl; }
        long R() const { return S() - V(); }
        bool Scrollable() const { return V() != 0 && R() > 0; }
    };
    SState ReadState() const;
    void Track(long& a, long& b) const;

    long mDirection = 0;
    GT::CPointT<long> mKnobPosition;
    GT::CSizeT<long> mKnobSize;
    long mPagingDirection = 0;
    CZulTimeCounter mTimers;
    std::unique_ptr<CZulGraphDrawer> mGraphDrawer;
    CZulColor mKnobColor;
    CBitmapKnobDrawer mKnobDrawer;
};

// Moves the scroll control's window by the vertical wheel.
class CZulScrollWheelOperator : public CZulWheelOperator {
public:
    explicit CZulScrollWheelOperator(CZulScrollControl& control) : CZulWheelOperator(control), mScroll(control) {}
    ~CZulScrollWheelOperator() override = default;
    void HandleWheel(CZulWheelInfo& info) override;
    CZulScrollControl& ControlA() { return mScroll; }

private:
    CZulScrollControl& mScroll;
};
