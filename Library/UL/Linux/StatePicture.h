#pragma once
// A strip of equal state images (the looks of a button, the frames of a knob) in one
// picture, side by side or one above the other, optionally with a second band of masks:
// below the states for a horizontal strip, to their right for a vertical one.

#include <cstdint>
#include <memory>

#include "Library/GT/Com/Geometry.h"
#include "Library/UL/Linux/DrawInfo.h"
#include "Library/UL/Linux/Picture.h"

namespace UL {

class CStatePicture {
public:
    // Takes an empty picture from the picture factory; the owner reads the file into it.
    CStatePicture(long stateCount, bool horizontal, bool masked);

    GT::CSizeT<long> GetSize() const;
    // The size of one state image; (0, 0) while the state count is below 1.
    GT::CSizeT<long> GetStateSize() const;
    // Draws state image number state with its top-left corner at the point; a state
    // outside the strip draws nothing.
    void DrawState(ADrawInfo& info, const GT::CPointT<long>& point, long state);

    // Read and set directly by the owner.
    std::unique_ptr<APicture> mPicture;
    std::int32_t mStateCount;
    bool mHorizontal;
    bool mMasked;
};

}  // namespace UL
