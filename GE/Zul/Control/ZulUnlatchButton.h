#pragma once
// The button that calls a named function of the function registry, at once on the press or,
// queued, on a release inside the button.

#include "GE/Zul/Control/ZulButton.h"

#include <cstdint>
#include <string>

class CZulUnlatchButton : public CZulButton {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    void HandlePress(CZulMouseInfo* info) override;
    void HandleRelease(CZulMouseInfo* info) override;
    bool IsEnable() const override { return mStateId < 2; }

private:
    std::string mFunction;
    std::string mArguments;
    std::int32_t mAction = 0;
};
