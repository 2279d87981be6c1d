#pragma once
// The display: the value's text, edited in a pop-up editor. A first, plain form of its pop control base.

#include "GE/Zul/Control/ZulPopControl.h"

#include <string>

class CZulDisplayControl : public CZulPopControl {
public:
    CZulDisplayControl() : CZulPopControl(WheelOn) {}
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void DoPopup() override {}
};
