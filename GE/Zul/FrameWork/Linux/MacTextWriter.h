#pragma once
// The host's text writer: one line of the script's Shift_JIS text in a rectangle, in the
// writer's face, pixel size and colours, opaque or transparent, horizontal or reading upwards.

#include "GE/Zul/FrameWork/ZulColor.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"

#include <string>

class CMacTextWriter : public CZulTextWriter {
public:
    // What the pop-up editor takes over to look like the text it edits.
    struct STextTraits {
        std::string mFace;
        int mSize = 12;
        int mJustification = 0;  // -1 right, 0 left, 1 centre
        int mMode = 0;           // 0 opaque, 1 transparent
        CZulColor mColor;
        CZulColor mBackColor;
    };

    bool CreateFont(const SFontCreationAttribute& attribute) override;
    bool GetAttribute(SFontCreationAttribute& attribute) const override;
    void Write(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const std::string& text) override;

    STextTraits GetTextTraits() const;

    // The longest text drawn, in bytes; longer ones are cut on a character boundary.
    static constexpr std::size_t kMaxTextBytes = 255;

private:
    void DrawLine(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const std::string& text, bool upwards);

    std::string mFace = "DEFAULT";
    int mFontSize = 12;
    CZulColor mForeColor{0, 0, 0};
    CZulColor mBackColor{0xFFFF, 0xFFFF, 0xFFFF};
    int mHorizontalJustification = 0;  // -1 right, 0 left, 1 centre
    int mVerticalJustification = 1;    // -1 bottom, 0 top, 1 centre
    int mTransferMode = 0;             // 0 opaque, 1 transparent
    bool mVertical = false;
    SFontCreationAttribute mCreationAttribute = NoAttribute();

    static SFontCreationAttribute NoAttribute()
    {
        SFontCreationAttribute none;
        none.mHeight = 0;
        return none;
    }
};
