#pragma once
// The edit control for a number with a fraction. A first, plain form of the edit control.

#include "GE/Zul/Control/ZulPopEditControl.h"

#include <string>

class CZulEditDoubleControl : public CZulPopEditControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};
