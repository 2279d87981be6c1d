/*
 * Shows one state of a multi-state bitmap, picked by the control's first value plus a fixed
 * offset. Conversion resolves the bitmap and offset, Create loads the bitmap and sizes the control
 * to one state, UpdateCache turns the value into a state number, and Draw paints that state at the
 * control's top-left corner.
 */
#include "GE/Zul/Control/ZulPictureControl.h"

#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>

const std::string& CZulPictureControl::Type()
{
    static const std::string sType = "picture";
    return sType;
}

bool CZulPictureControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        if (it->mName == "bitmapRef") {
            CZulResourceManager* resources = GetResourceManager();
            mStateBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mStateBitmap == nullptr) {
                return Report(FormatString("Unable to find bitmap for picture. : %s : %s.\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
        } else if (it->mName == "offsetIndex") {
            long offset = 0;
            if (!ParseString(text, offset)) {
                return Report(FormatString("Offset index is invalid for picture. : %s : %s\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
            // Negative offsets are accepted; UpdateCache clamps the sum.
            mOffsetIndex = static_cast<std::int32_t>(offset);
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulPictureControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create picture control %s.\n", mName.c_str()));
    }
    // The first value reference drives the state, so at least one is required.
    if (mValueRefs.empty()) {
        return Report(FormatString("There is no value reference for picture control %s.\n", GetAbsoluteName().c_str()));
    }
    if (mStateBitmap == nullptr) {
        return Report(
            FormatString("There is no bitmap reference for picture control %s.\n", GetAbsoluteName().c_str()));
    }
    // A bitmap that cannot be loaded must never be drawn.
    if (!mStateBitmap->CreateBitmap()) {
        return false;
    }
    // The size comes from one bitmap state, replacing any size from the definition: left 10 and
    // state width 32 give right 42.
    const GT::CSizeT<long> size = mStateBitmap->GetStateSize();
    mRect.right = mRect.left + size.width;
    mRect.bottom = mRect.top + size.height;
    return true;
}

void CZulPictureControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    const long count = mStateBitmap != nullptr ? mStateBitmap->GetStateCount() : 0;
    const long index = (value != nullptr ? value->GetIndex() : 0) + static_cast<long>(mOffsetIndex);
    // Out-of-range indexes stick to the ends: with 4 states, value index 2 and offset 3 give 5,
    // clamped to 3, and a negative sum gives 0. With no states the upper bound is max(0,-1)=0, so
    // the bounds stay ordered and the state is 0.
    mStateId = std::clamp(index, 0L, std::max(0L, count - 1));
}

void CZulPictureControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || mStateBitmap == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    mStateBitmap->DrawState(drawInfo, GT::CPointT<long>(mRect.left, mRect.top), mStateId);
}

void CZulPictureControl::MoveRect(const GT::CRectT<long>& rect)
{
    // Only the position follows the given rectangle; the width and height kept are the
    // bitmap-derived ones.
    const long width = mRect.right - mRect.left;
    const long height = mRect.bottom - mRect.top;
    CZulControl::MoveRect(GT::CRectT<long>(rect.left, rect.top, rect.left + width, rect.top + height));
}
