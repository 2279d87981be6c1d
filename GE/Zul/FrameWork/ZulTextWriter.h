#pragma once
// A named text style of the script: face, size, colours, alignment, orientation, background
// mode and truncation. The host supplies the class that measures and draws.

#include "GE/Zul/FrameWork/ZulColor.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "Library/GT/Com/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace UL {
class ADrawInfo;
}

class CZulTextWriter : public CZulResource {
public:
    struct SFontCreationAttribute {
        std::string mFaceName;
        std::int32_t mHeight = 10;
        CZulColor mFontColor{0, 0, 0};
        CZulColor mBackgroundColor{0xFF00, 0xFF00, 0xFF00};
        bool mVertical = false;
        std::int32_t mAlignmentHorizontal = 0; // 0 left, 1 center, 2 right
        std::int32_t mAlignmentVertical = 1;   // 0 top, 1 center, 2 bottom
        std::int32_t mBackgroundMode = 0;      // 0 opaque, 1 transparent

        bool operator==(const SFontCreationAttribute&) const = default;
    };

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;

    virtual bool CreateFont(const SFontCreationAttribute& attribute) = 0;
    virtual bool GetAttribute(SFontCreationAttribute& attribute) const = 0;
    virtual void Write(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const std::string& text) = 0;

    bool IsTruncate() const { return mTruncate; }
    void SetTruncate(bool truncate) { mTruncate = truncate; }

    // A new platform writer from the registered resource manager's factory.
    static std::unique_ptr<CZulTextWriter> Construct();

private:
    bool mTruncate = true;
};
