#pragma once
// A fixed text. A first, plain form: it takes part in the view tree by its keyword and draws nothing.

#include "GE/Zul/Control/ZulControl.h"

#include <string>

class CZulTextWriter;

class CZulLabelControl : public CZulControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
    const std::string& GetText() const { return mText; }
    CZulTextWriter* GetTextWriter() const { return mTextWriter; }

private:
    std::string mText;
    CZulTextWriter* mTextWriter = nullptr;
};
