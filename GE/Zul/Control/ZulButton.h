#pragma once
// Base of the bitmap buttons (unlatch, latch, increment). A first, plain form: buttons take
// part in the view tree and draw nothing yet.

#include "GE/Zul/Control/ZulControl.h"

#include <string>

class CZulButton : public CZulControl {
public:
    void Draw(UL::ADrawInfo*) override {}
    virtual bool IsEnable() const { return true; }
    virtual const std::string& GetText() const { return mLabel; }

protected:
    std::string mLabel;
};
