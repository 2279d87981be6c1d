#pragma once
// The edit: a click opens the host's pop-up text editor just below the control, prefilled with
// the shown text; accepted text becomes the value, limited to the value's bounds, and is sent.

#include "GE/Zul/Control/ZulPopControl.h"

#include <string>

class CZulPopEditControl : public CZulPopControl {
public:
    CZulPopEditControl() : CZulPopControl(WheelOn) {}
    static const std::string& Type();

    bool Create(CZulPanel* parent) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    void DoPopup() override;
    virtual void SetValueText(const std::string& text);
};
