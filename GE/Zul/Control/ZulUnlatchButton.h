#pragma once
// The button that calls a named function. A first, plain form of its button base.

#include "GE/Zul/Control/ZulButton.h"

#include <string>

class CZulUnlatchButton : public CZulButton {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};
