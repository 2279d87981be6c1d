#pragma once
// The button that steps its value's index by a fixed amount, repeating while it is held.

#include "GE/Zul/Control/ZulButton.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <cstdint>
#include <string>

class CZulIncrementButton : public CZulButton {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    const std::string& GetType() const override { return Type(); }
    void HandlePress(CZulMouseInfo* info) override;
    void HandleRelease(CZulMouseInfo* info) override;
    virtual void IncreaseValueIndex();

    std::int32_t GetDeltaValue() const { return mDeltaValue; }

    // Milliseconds from the press to the first repeat, and between later repeats.
    static const std::int32_t sTimeouts[2];

protected:
    std::size_t GetRequiredValueRefCount() const override { return 1; }

    std::int32_t mDeltaValue = 1;
    CZulTimeCounter mTimer;
};
