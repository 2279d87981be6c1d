#pragma once
// The list of named rows. A first, plain form: it takes part in the view tree by its keyword and draws nothing.

#include "GE/Zul/Control/ZulControl.h"

#include <string>

class CZulListControl : public CZulControl {
public:
    // With noSelection true no row can be selected.
    explicit CZulListControl(bool noSelection) : mNoSelection(noSelection) {}
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
    bool IsNoSelection() const { return mNoSelection; }

private:
    bool mNoSelection;
};
