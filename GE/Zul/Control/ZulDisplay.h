#pragma once
// The display: a value shown as text with a unit or, for the top indexes of an integer value,
// as one image of a pictorial bitmap. A click opens the pop-up editor below it; typed text is
// read back as a number or as the nearest entry of the value's string tables.

#include "GE/Zul/Control/ZulPopControl.h"

#include <string>
#include <vector>

class CZulDisplayControl : public CZulPopControl {
public:
    CZulDisplayControl() : CZulPopControl(WheelOn) {}
    ~CZulDisplayControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    void DoPopup() override;
    virtual void SetValueText(const std::string& text);

    long GetPictorialState() const { return mPictorialState; }

    // How far apart two texts are, position by position, ignoring case.
    static long GetDistance(const std::string& a, const std::string& b);
    // The position of the entry nearest to the text; -1 for an empty list.
    static long FindString(const std::string& text, const std::vector<std::string>& entries);
    // Numbers first by value, then texts as bytes, ignoring case.
    static bool StringLess(const std::string& a, const std::string& b);

private:
    CZulStateBitmap* mPictorialBitmap = nullptr;
    CZulStringTable* mPictorialStringTable = nullptr;
    std::string mUnit;
    long mPictorialState = -1;
};
