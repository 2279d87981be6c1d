#pragma once
// The scroll bar's step button: an increment button with behaviour of its own and no state of
// its own. A first, plain form.

#include "GE/Zul/Control/ZulIncrementButton.h"

#include <string>

class CZulScrollButton : public CZulIncrementButton {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};
