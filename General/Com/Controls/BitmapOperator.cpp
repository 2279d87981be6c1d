/*
 * Draws one state of a multi-state bitmap into a target of another size by cutting the state into
 * four corner pieces and setting them side by side, which drops the state's middle. BuildCache
 * turns a layout and target size into piece sizes and source offsets in mCache. OmitDraw by point
 * draws from whatever mCache holds, so a cache for the same size must be built first. The layout
 * helpers and UniversalDraw save and restore mCache around their drawing, while OmitDraw by
 * rectangle leaves its cache behind.
 */
#include "General/Com/Controls/BitmapOperator.h"

#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "Library/UL/Linux/DrawInfo.h"
#include "Library/UL/Linux/Picture.h"

#include <algorithm>

bool CBitmapOperator::Create()
{
    // Returns false without a bitmap; otherwise returns what CreateBitmap reports.
    return mBitmap != nullptr && mBitmap->CreateBitmap();
}

void CBitmapOperator::BuildCache(ELayout layout, const GT::CSizeT<long>& size)
{
    if (mBitmap == nullptr) {
        return;
    }
    const GT::CSizeT<long> state = mBitmap->GetStateSize();
    const long w = size.width;
    const long h = size.height;
    CCache& c = mCache;
    c.mStateWidth = static_cast<std::int32_t>(state.width);
    c.mStateHeight = static_cast<std::int32_t>(state.height);
    c.mHorizontal = mBitmap->IsHorizontal() ? 1 : 0;
    // The top piece takes the lower half of the height from the state's first rows, and the bottom
    // takes the rest from its last rows. Example: a state 20 high and a target 9 high give top 4
    // from row 0 and bottom 5 from row 15.
    c.mTopHeight = static_cast<std::int32_t>(h >> 1);
    c.mBottomHeight = static_cast<std::int32_t>(h - (h >> 1));
    c.mTopSourceY = 0;
    c.mBottomSourceY = static_cast<std::int32_t>(state.height - c.mBottomHeight);
    // Example for state width 20 and target 12: OmitMiddle gives left 6 from column 0 and right 6
    // from 14; OmitLeft takes the right 12 from 8; MiddleHorizontal takes 12 centred from 4.
    switch (layout) {
    case LayoutOmitMiddle:
        c.mLeftWidth = static_cast<std::int32_t>(w >> 1);
        c.mRightWidth = static_cast<std::int32_t>(w - (w >> 1));
        c.mLeftSourceX = 0;
        c.mRightSourceX = static_cast<std::int32_t>(state.width - c.mRightWidth);
        break;
    case LayoutOmitLeft:
        c.mLeftWidth = 0;
        c.mRightWidth = static_cast<std::int32_t>(w);
        c.mLeftSourceX = 0;
        c.mRightSourceX = static_cast<std::int32_t>(state.width - w);
        break;
    case LayoutOmitRight:
        c.mLeftWidth = static_cast<std::int32_t>(w);
        // A right width of 0 makes DrawPiece skip both right pieces.
        c.mRightWidth = 0;
        c.mLeftSourceX = 0;
        c.mRightSourceX = static_cast<std::int32_t>(state.width);
        break;
    case LayoutMiddleHorizontal:
        c.mLeftWidth = static_cast<std::int32_t>(w);
        c.mRightWidth = 0;
        c.mLeftSourceX = static_cast<std::int32_t>((state.width - w) / 2);
        c.mRightSourceX = static_cast<std::int32_t>(state.width);
        break;
    }
}

void CBitmapOperator::UpdateCache(const GT::CSizeT<long>& size)
{
    // Always builds the corner-cut layout, and the result stays in mCache.
    BuildCache(LayoutOmitMiddle, size);
}

void CBitmapOperator::DrawPiece(UL::ADrawInfo& drawInfo, const GT::CPointT<long>& origin, long x, long y, long width,
                                long height, long sourceX, long sourceY)
{
    // A target larger than the state asks for columns or rows beyond the state image: those of
    // the neighbouring state or outside the picture. They are left out.
    if (sourceX < 0) {
        // Example: sourceX -3 with width 10 draws 7 columns from x+3, starting at source column 0.
        x -= sourceX;
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        y -= sourceY;
        height += sourceY;
        sourceY = 0;
    }
    // Pieces are also cut at the state's right and bottom edges.
    width = std::min<long>(width, mCache.mStateWidth - sourceX);
    height = std::min<long>(height, mCache.mStateHeight - sourceY);
    if (width <= 0 || height <= 0) {
        return;
    }
    // origin is the state's top-left in the strip, so the source offsets stay inside that state.
    mBitmap->GetPicture()->Draw(drawInfo, GT::CPointT<long>(x, y), GT::CSizeT<long>(width, height),
                                GT::CPointT<long>(origin.x + sourceX, origin.y + sourceY));
}

void CBitmapOperator::OmitDraw(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point, long state)
{
    // A state index outside 0 to count minus 1, or a missing picture, draws nothing.
    if (drawInfo == nullptr || mBitmap == nullptr || mBitmap->GetPicture() == nullptr || state < 0 ||
        state >= mBitmap->GetStateCount()) {
        return;
    }
    const CCache& c = mCache;
    // States lie side by side or stacked. Example: state 2 of a horizontal strip of states 20 wide
    // starts at x 40.
    const GT::CPointT<long> origin = c.mHorizontal != 0 ? GT::CPointT<long>(state * c.mStateWidth, 0)
                                                        : GT::CPointT<long>(0, state * c.mStateHeight);
    DrawPiece(*drawInfo, origin, point.x, point.y, c.mLeftWidth, c.mTopHeight, c.mLeftSourceX, c.mTopSourceY);
    DrawPiece(*drawInfo, origin, point.x + c.mLeftWidth, point.y, c.mRightWidth, c.mTopHeight, c.mRightSourceX,
              c.mTopSourceY);
    DrawPiece(*drawInfo, origin, point.x, point.y + c.mTopHeight, c.mLeftWidth, c.mBottomHeight, c.mLeftSourceX,
              c.mBottomSourceY);
    DrawPiece(*drawInfo, origin, point.x + c.mLeftWidth, point.y + c.mTopHeight, c.mRightWidth, c.mBottomHeight,
              c.mRightSourceX, c.mBottomSourceY);
}

void CBitmapOperator::OmitDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    // The cache built here stays in place after the draw.
    UpdateCache(GT::CSizeT<long>(rect.right - rect.left, rect.bottom - rect.top));
    OmitDraw(drawInfo, GT::CPointT<long>(rect.left, rect.top), state);
}

void CBitmapOperator::DrawLayout(ELayout layout, UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    // The cache is restored afterwards so a layout draw does not change later point draws.
    const CCache saved = mCache;
    BuildCache(layout, GT::CSizeT<long>(rect.right - rect.left, rect.bottom - rect.top));
    OmitDraw(drawInfo, GT::CPointT<long>(rect.left, rect.top), state);
    mCache = saved;
}

void CBitmapOperator::OmitLeftDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    DrawLayout(LayoutOmitLeft, drawInfo, rect, state);
}

void CBitmapOperator::OmitRightDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    DrawLayout(LayoutOmitRight, drawInfo, rect, state);
}

void CBitmapOperator::MiddleHorizontalDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    DrawLayout(LayoutMiddleHorizontal, drawInfo, rect, state);
}

void CBitmapOperator::UniversalDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state)
{
    if (mBitmap == nullptr) {
        return;
    }
    const long w = rect.right - rect.left;
    const long h = rect.bottom - rect.top;
    const GT::CSizeT<long> stateSize = mBitmap->GetStateSize();
    const long sw = stateSize.width;
    const long sh = stateSize.height;
    // An exact size draws the state whole, and a target no larger either way is corner-cut. A
    // taller but not wider target is filled with slices below; a wider one draws nothing.
    if (w == sw && h == sh) {
        mBitmap->DrawState(drawInfo, GT::CPointT<long>(rect.left, rect.top), state);
    } else if (w <= sw && h <= sh) {
        OmitDraw(drawInfo, rect, state);
    } else if (h > sh && w <= sw) {
        // A cap of half the state height is drawn at the top and bottom. The middle is filled with
        // corner-cut slices of that height, the last one shortened. Example: state 10 high, rect
        // 23 high: caps of 5, slices of 5 at 5 and 10, then one of 3 at 15.
        const long half = sh >> 1;
        // A state under two pixels high has no half to build the slices from.
        if (half <= 0) {
            return;
        }
        // The caps and slices rebuild mCache, so it is saved here and restored at the end.
        const CCache saved = mCache;
        OmitDraw(drawInfo, GT::CRectT<long>(rect.left, rect.top, rect.right, rect.top + half), state);
        OmitDraw(drawInfo, GT::CRectT<long>(rect.left, rect.bottom - half, rect.right, rect.bottom), state);
        UpdateCache(GT::CSizeT<long>(w, half));
        for (long y = rect.top + half; y < rect.bottom - half; y += half) {
            if (y + half > rect.bottom - half) {
                UpdateCache(GT::CSizeT<long>(w, (rect.bottom - half) - y));
            }
            OmitDraw(drawInfo, GT::CPointT<long>(rect.left, y), state);
        }
        mCache = saved;
    }
}
