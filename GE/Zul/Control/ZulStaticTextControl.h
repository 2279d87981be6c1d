#pragma once
// A text shown from a value. A first, plain form: it takes part in the view tree by its keyword and draws nothing.

#include "GE/Zul/Control/ZulControl.h"

#include <string>

class CZulStaticTextControl : public CZulControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
};
