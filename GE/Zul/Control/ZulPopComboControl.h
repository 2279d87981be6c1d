#pragma once
// The combo: a pop-up list of the value's choices. A first, plain form of its pop control base.

#include "GE/Zul/Control/ZulPopControl.h"

#include <string>

class CZulPopComboControl : public CZulPopControl {
public:
    CZulPopComboControl() : CZulPopControl(WheelOn) {}
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};
