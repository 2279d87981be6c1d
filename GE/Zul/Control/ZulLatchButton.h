#pragma once
// The button that switches a value between two states. A first, plain form of its button base.

#include "GE/Zul/Control/ZulButton.h"

#include <string>

class CZulLatchButton : public CZulButton {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};
