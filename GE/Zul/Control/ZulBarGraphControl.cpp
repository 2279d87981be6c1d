/*
 * Builds a bar graph from script elements. The bitmapRef element is resolved to a state bitmap and
 * taken out of the list. Create checks that the bitmap is at least as wide as the control,
 * UpdateCache turns the two values into a bar length in pixels, and Draw paints that length from
 * the bitmap's two ends. mBarLength starts at 0, so nothing shows until UpdateCache has run.
 */
#include "GE/Zul/Control/ZulBarGraphControl.h"

#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"
#include "Library/UL/Linux/Picture.h"

#include <algorithm>

const std::string& CZulBarGraphControl::Type()
{
    static const std::string sType = "barGraph";
    return sType;
}

bool CZulBarGraphControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    // Each bitmapRef is looked up and erased; with several, the last one found wins, and any
    // lookup failure ends the conversion.
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "bitmapRef") {
            ++it;
            continue;
        }
        CZulResourceManager* resources = GetResourceManager();
        mBitmap = resources != nullptr ? resources->FindBitmap(it->mContent) : nullptr;
        if (mBitmap == nullptr) {
            return Report(FormatString("Unable to find bitmap for %s. : %s : %s\n", Type().c_str(),
                                       GetAbsoluteName().c_str(), it->mContent.c_str()));
        }
        it = elements.erase(it);
    }
    if (mBitmap == nullptr) {
        return Report(FormatString("There is no bitmap reference for %s. : %s\n", Type().c_str(),
                                   GetAbsoluteName().c_str()));
    }
    return true;
}

bool CZulBarGraphControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create %s. : %s\n", Type().c_str(), GetAbsoluteName().c_str()));
    }
    if (mBitmap == nullptr || !mBitmap->CreateBitmap()) {
        return Report(
            FormatString("Unable to create bitmap for %s. : %s\n", Type().c_str(), GetAbsoluteName().c_str()));
    }
    // A bitmap at least as wide as the control keeps Draw's right-hand source x (bitmap width
    // minus half the bar) from going below 0.
    if (mBitmap->GetSize().width < mRect.right - mRect.left) {
        return Report(FormatString("Bitmap size can not be less than control size for %s. : %s\n", Type().c_str(),
                                   GetAbsoluteName().c_str()));
    }
    return true;
}

void CZulBarGraphControl::UpdateCache()
{
    const CZulValue* totalValue = Value(0);
    const CZulValue* levelValue = Value(1);
    const long total = totalValue != nullptr ? totalValue->GetInteger() : 0;
    const long level = levelValue != nullptr ? levelValue->GetInteger() : 0;
    // A zero total would divide by zero, so it shows an empty bar.
    if (total == 0) {
        mBarLength = 0;
        return;
    }
    // The level is capped at the total and scaled to the width. With total 200, level 50 and width
    // 120 the bar is 50·120/200 = 30 pixels; a level of 300 is capped at 200 and gives 120.
    const long width = mRect.right - mRect.left;
    // A negative level or total would ask for a bar of negative length or one wider than the
    // control, reaching past the bitmap; the bar stays between empty and full.
    mBarLength = std::clamp(std::min(level, total) * width / total, 0L, std::max(0L, width));
}

void CZulBarGraphControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || mBitmap == nullptr || mBitmap->GetPicture() == nullptr) {
        return;
    }
    // The bar is drawn as two halves, so a length of 0 or 1 draws nothing, and an odd length loses
    // a pixel: 31 draws 15 + 15.
    const long half = mBarLength >> 1;
    if (half <= 0) {
        return;
    }
    const GT::CSizeT<long> size = mBitmap->GetSize();
    UL::APicture* picture = mBitmap->GetPicture();
    picture->Draw(*drawInfo, GT::CPointT<long>(mRect.left, mRect.top), GT::CSizeT<long>(half, size.height),
                  GT::CPointT<long>(0, 0));
    // The right half comes from the bitmap's right end, so the bar ends with the bitmap's right
    // cap at any length.
    picture->Draw(*drawInfo, GT::CPointT<long>(mRect.left + half, mRect.top), GT::CSizeT<long>(half, size.height),
                  GT::CPointT<long>(size.width - half, 0));
}
