#pragma once
// Key strategies of the drag controls. The single-value form steps the index with the arrow
// keys (shift: larger steps), repeats a held key after 200 ms and then every 50 ms, and gives
// up the focus 4 s after the last key.

#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <cstdint>

class CZulControl;
class CZulMouseInfo;
class CZulWheelInfo;
class CZulKeyInfo;
class CZulTimerInfo;
class IZulSingleControl;

class CZulKeyOperator {
public:
    explicit CZulKeyOperator(CZulControl& control) : mControl(control) {}
    virtual ~CZulKeyOperator() = default;
    CZulKeyOperator(const CZulKeyOperator&) = delete;
    CZulKeyOperator& operator=(const CZulKeyOperator&) = delete;

    // 0 a bad attribute, otherwise the operator is kept.
    virtual long ConvertFromElementDefs(CZulElementDefs& elements) = 0;
    virtual bool Create() = 0;
    virtual bool HandleMouse(CZulMouseInfo* info) = 0;
    virtual bool HandleWheel(CZulWheelInfo* info) = 0;
    virtual bool HandleKey(CZulKeyInfo* info) = 0;
    virtual bool HandleTimer(CZulTimerInfo* info) = 0;
    virtual void Activate(bool active) = 0;

protected:
    CZulControl& mControl;
};

class CZulSingleKeyOperator : public CZulKeyOperator {
public:
    enum ETimer { TimerFocus = 0, TimerFirstRepeat = 1, TimerRepeat = 2, TimerRemove = 3 };
    // Milliseconds of the timer kinds 0 to 2.
    static const std::int32_t sTimeouts[3];

    explicit CZulSingleKeyOperator(IZulSingleControl& single);

    long ConvertFromElementDefs(CZulElementDefs&) override { return 1; }
    bool Create() override { return true; }
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override;
    // Always false, so other views still get the tick.
    bool HandleTimer(CZulTimerInfo* info) override;
    void Activate(bool active) override;

    virtual long GetIndexRange() const;
    virtual void IncreaseValueIndex();
    virtual void SetTimeCounter(int kind);
    virtual bool IsTimeout() const;

    long GetStep() const { return mStep; }
    bool HasTimer() const { return mTimeCounter.Contains(0); }

private:
    IZulSingleControl* mSingle;
    long mStep = 0;
    CZulTimeCounter mTimeCounter;
};
