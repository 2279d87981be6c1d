/*
 * Cuts one picture into equal cells and draws a cell by its index. GetStateSize divides the
 * picture's size by the state count along the strip, and halves the other side when masks share
 * the picture. DrawState then works out the cell's source origin from that size. It passes that
 * origin to the picture's Draw, or, with the matching mask origin, to DrawMask.
 */
#include "Library/UL/Linux/StatePicture.h"

#include "Library/UL/Linux/PictureFactory.h"

namespace UL {

CStatePicture::CStatePicture(long stateCount, bool horizontal, bool masked)
    : mPicture(PictureFactory().CreatePicture()), mStateCount(static_cast<std::int32_t>(stateCount)),
      mHorizontal(horizontal), mMasked(masked)
{
}

GT::CSizeT<long> CStatePicture::GetSize() const
{
    return mPicture ? mPicture->GetSize() : GT::CSizeT<long>();
}

GT::CSizeT<long> CStatePicture::GetStateSize() const
{
    if (mStateCount < 1)
        return GT::CSizeT<long>();
    GT::CSizeT<long> size = GetSize();
    if (mHorizontal) {
        // A 320x40 horizontal strip of 4 states gives 80x40 cells, or 80x20 when the lower half
        // holds masks.
        size.width /= mStateCount;
        if (mMasked)
            size.height /= 2;
    } else {
        size.height /= mStateCount;
        if (mMasked)
            size.width /= 2;
    }
    return size;
}

void CStatePicture::DrawState(ADrawInfo& info, const GT::CPointT<long>& point, long state)
{
    if (!mPicture || state < 0 || state >= mStateCount)
        return;
    const GT::CSizeT<long> size = GetStateSize();
    // A picture narrower than the state count divides down to 0 and draws nothing.
    if (size.width <= 0 || size.height <= 0)
        return;
    const GT::CPointT<long> source = mHorizontal ? GT::CPointT<long>(state * size.width, 0)
                                                 : GT::CPointT<long>(0, state * size.height);
    if (mMasked) {
        // The mask lies one cell height below its state in a horizontal strip, and one cell width
        // to its right in a vertical one.
        const GT::CPointT<long> mask = mHorizontal ? GT::CPointT<long>(source.x, size.height)
                                                   : GT::CPointT<long>(size.width, source.y);
        mPicture->DrawMask(info, point, size, source, mask);
    } else {
        mPicture->Draw(info, point, size, source);
    }
}

}  // namespace UL
