#pragma once
// The editor controls' tip-bar strategy: a tip shows in the framework's tip bar a fixed delay
// after the pointer came to rest over the control and hides after a fixed time, or at once on
// any key or wheel input. Only the operator that set up the latest tip runs its timing, on the
// windows' timer ticks. Subclasses fill the tip bar's text in Update.

#include "GE/Zul/Control/ZulTipBarOperator.h"
#include "Library/GT/Com/Geometry.h"

#include <cstdint>

class CZulMouseInfo;
class CZulKeyInfo;
class CZulTimerInfo;

class CTipBarOperator : public CZulTipBarOperator {
public:
    // The tip point before any set-up.
    static constexpr long kNoPoint = -2147483647L;

    explicit CTipBarOperator(CZulControl& control) : CZulTipBarOperator(control) {}
    ~CTipBarOperator() override;

    // ConvertError, ConvertNoTipBar for "useTipBar" 0, ConvertTipBar for 1 or none.
    long ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create() override { return true; }
    // Any wheel or key input hides the tip; the record goes on to the control.
    bool HandleWheel(CZulWheelInfo* info) override;
    void Activate(bool on) override;
    void Update() override {}
    virtual bool HandleTimer(CZulTimerInfo* info);
    virtual bool HandleMouse(CZulMouseInfo*) { return false; }
    virtual bool HandleKey(CZulKeyInfo* info);

    // The owner's mouse records over itself: a pointer that moved restarts the delay and makes
    // this operator the one that shows tips; one resting on its spot does not.
    void Setup(const CZulMouseInfo* info);
    // With false, or while active, the show and hide times start afresh from now.
    void ResetCounter(bool onlyWhenActive);

    bool IsActive() const { return mActive; }
    const GT::CPointT<long>& GetTipPoint() const { return mTipPoint; }
    std::int64_t GetShowTime() const { return mShowTime; }
    std::int64_t GetHideTime() const { return mHideTime; }

    // The operator whose tip is pending or shown; null when none. Cleared when it goes.
    static CTipBarOperator* sSetupOperator;

private:
    void RestartCounter();

    bool mActive = false;
    GT::CPointT<long> mTipPoint{kNoPoint, kNoPoint};
    std::int32_t mDelay = 500;
    std::int32_t mDuration = 4000;
    // The framework clock's own values; 0 while no tip is pending.
    std::int64_t mShowTime = 0;
    std::int64_t mHideTime = 0;
};
