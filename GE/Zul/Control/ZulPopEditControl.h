#pragma once
// The edit control: the value typed in a pop-up editor. A first, plain form of its pop control base.

#include "GE/Zul/Control/ZulPopControl.h"

#include <string>

class CZulPopEditControl : public CZulPopControl {
public:
    CZulPopEditControl() : CZulPopControl(WheelOn) {}
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};
