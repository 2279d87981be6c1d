#pragma once
// A fixed text drawn through one text writer; it binds no value and takes no input.

#include "GE/Zul/Control/ZulControl.h"

#include <string>

class CZulTextWriter;

class CZulLabelControl : public CZulControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleKey(CZulKeyInfo* info) override { return CZulView::HandleKey(info); }
    const std::string& GetType() const override { return Type(); }
    virtual const std::string& GetText() const { return mText; }

    CZulTextWriter* GetTextWriter() const { return mTextWriter; }

private:
    CZulTextWriter* mTextWriter = nullptr;
    std::string mText;
};
