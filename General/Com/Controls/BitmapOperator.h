#pragma once
// Draws one state of a framework state bitmap at a size other than its own, by leaving out the
// middle of the state image (or its left or right part) instead of scaling it. Every piece is
// cut to its own state image, so no size ever shows a neighbouring state or reads outside the
// picture.

#include "Library/GT/Com/Geometry.h"

#include <cstdint>

namespace UL {
class ADrawInfo;
}

class CZulStateBitmap;

class CBitmapOperator {
public:
    // The four pieces a target is drawn from: top-left (left width x top height), top-right,
    // bottom-left and bottom-right. Left pieces come from column left source x of the state
    // image, right ones from right source x, top ones from row top source y, bottom ones from
    // bottom source y.
    struct CCache {
        std::int32_t mStateWidth = 0;
        std::int32_t mStateHeight = 0;
        std::int32_t mHorizontal = 0;
        std::int32_t mLeftWidth = 0;
        std::int32_t mRightWidth = 0;
        std::int32_t mTopHeight = 0;
        std::int32_t mBottomHeight = 0;
        std::int32_t mRightSourceX = 0;
        std::int32_t mBottomSourceY = 0;
        std::int32_t mLeftSourceX = 0;
        std::int32_t mTopSourceY = 0;
    };

    CBitmapOperator() = default;
    virtual ~CBitmapOperator() = default;

    // Loads the bitmap (reference counted); false without one.
    virtual bool Create();
    // The omit-middle layout for a target of that size: the image's edges, the middle left out.
    virtual void UpdateCache(const GT::CSizeT<long>& size);
    // Draws the cache's layout of the state at the point.
    virtual void OmitDraw(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point, long state);
    // Builds the omit-middle cache for the rectangle's size (it stays) and draws it.
    virtual void OmitDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);
    // The right-most columns of the state, as many as the rectangle is wide.
    virtual void OmitLeftDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);
    // The left-most columns.
    virtual void OmitRightDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);
    // The columns centred in the state.
    virtual void MiddleHorizontalDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);
    // The state itself at its own size, shrunk by omission when smaller, or stretched in height
    // from compressed slices when taller (not wider); nothing when wider.
    virtual void UniversalDraw(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);

    void SetBitmap(CZulStateBitmap* bitmap) { mBitmap = bitmap; }
    CZulStateBitmap* GetBitmap() const { return mBitmap; }
    const CCache& GetCache() const { return mCache; }

private:
    enum ELayout { LayoutOmitMiddle, LayoutOmitLeft, LayoutOmitRight, LayoutMiddleHorizontal };
    void BuildCache(ELayout layout, const GT::CSizeT<long>& size);
    void DrawLayout(ELayout layout, UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, long state);
    // One piece, cut to the state image whose origin in the strip is given.
    void DrawPiece(UL::ADrawInfo& drawInfo, const GT::CPointT<long>& origin, long x, long y, long width, long height,
                   long sourceX, long sourceY);

    CCache mCache;
    CZulStateBitmap* mBitmap = nullptr;
};
