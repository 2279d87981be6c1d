#pragma once
// The button that steps a value while held. A first, plain form of its button base.

#include "GE/Zul/Control/ZulButton.h"

#include <cstdint>
#include <string>

class CZulIncrementButton : public CZulButton {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }

    // Milliseconds from the press to the first repeat, and between later repeats.
    static const std::int32_t sTimeouts[2];
};
