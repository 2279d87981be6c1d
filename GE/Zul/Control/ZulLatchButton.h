#pragma once
// The button that switches its integer value between an on value and an off value.

#include "GE/Zul/Control/ZulButton.h"

#include <string>

class CZulLatchButton : public CZulButton {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    void HandleRelease(CZulMouseInfo* info) override;
    bool IsEnable() const override { return mStateId < 4; }

    // 0 when the expression cannot be evaluated.
    long GetOn() const;
    long GetOff() const;

protected:
    std::size_t GetRequiredValueRefCount() const override { return 1; }

private:
    CZulExpression mOnValue{"1"};
    CZulExpression mOffValue{"0"};
};
