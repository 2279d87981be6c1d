#pragma once
// The scroll bar's step button: an increment button bound to the scroll bar's five values that
// moves the window by its step on each press and repeat, and marks the gesture's end.

#include "GE/Zul/Control/ZulIncrementButton.h"

#include <string>

class CZulScrollButton : public CZulIncrementButton {
public:
    ~CZulScrollButton() override = default;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    const std::string& GetType() const override { return Type(); }
    void HandleRelease(CZulMouseInfo* info) override;
    void IncreaseValueIndex() override;

protected:
    std::size_t GetRequiredValueRefCount() const override { return 5; }
};
