/*
 * Shows a referenced value either as text or, for the highest indexes of the value's range, as one
 * image of a state bitmap. Element reading and creation follow the static text control and add a
 * required bitmap, whose images Create builds. UpdateCache decides for each value whether text or
 * an image applies and records that choice in mStateId. Draw follows the choice: -1 means the
 * text, and any other number is the bitmap state to draw.
 */
#include "GE/Zul/Control/ZulStaticTextPictureControl.h"

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>

const std::string& CZulStaticTextPictureControl::Type()
{
    static const std::string sType = "staticTextPicture";
    return sType;
}

bool CZulStaticTextPictureControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        // The absolute name serves only the failure messages.
        const std::string name = GetAbsoluteName();
        if (it->mName == "textWriterRef") {
            mTextWriter = resources != nullptr ? resources->FindTextWriter(text) : nullptr;
            if (mTextWriter == nullptr) {
                return Report(FormatString("Unable to find text writer for static text picture. : %s : %s.\n",
                                           name.c_str(), text.c_str()));
            }
        } else if (it->mName == "offsetValue") {
            long offset = 0;
            if (!ParseString(text, offset)) {
                return Report(FormatString("Offset value is invalid for static text picture. : %s : %s\n",
                                           name.c_str(), text.c_str()));
            }
            mOffsetValue = static_cast<std::int32_t>(offset);
        } else if (it->mName == "unit") {
            mUnit = text;
        } else if (it->mName == "stringTableRef") {
            mStringTable = resources != nullptr ? resources->FindStringTable(text) : nullptr;
            if (mStringTable == nullptr) {
                return Report(FormatString("Unable to find string table for static text picture. : %s : %s.\n",
                                           name.c_str(), text.c_str()));
            }
        } else if (it->mName == "bitmapRef") {
            mStateBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mStateBitmap == nullptr) {
                return Report(FormatString("Unable to find bitmap for static text picture. : %s : %s.\n",
                                           name.c_str(), text.c_str()));
            }
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulStaticTextPictureControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create static text picture. : %s\n", GetAbsoluteName().c_str()));
    }
    if (mValueRefs.empty()) {
        return Report(
            FormatString("There is no value reference for static text picture. : %s\n", GetAbsoluteName().c_str()));
    }
    if (mTextWriter == nullptr) {
        return Report(FormatString("There is no text writer reference for static text picture. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    if (mStateBitmap == nullptr) {
        return Report(
            FormatString("There is no bitmap reference for static text picture. : %s\n", GetAbsoluteName().c_str()));
    }
    // The bitmap was only looked up while the elements were read; its images are created here, so
    // Create has to succeed before an image state can be drawn.
    if (!mStateBitmap->CreateBitmap()) {
        return Report(
            FormatString("Unable to create bitmap for static text picture. : %s\n", GetAbsoluteName().c_str()));
    }
    return true;
}

void CZulStaticTextPictureControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    if (value == nullptr || mStateBitmap == nullptr) {
        return;
    }
    // The last `states` indexes of the range map to images. With a range of 10 indexes and 3
    // states, indexes 0 to 6 show text, and indexes 7, 8 and 9 give states 0, 1 and 2 through
    // states + index - n.
    const long states = mStateBitmap->GetStateCount();
    const long index = value->GetIndex();
    const long n = GetValueIndexRange(value);
    if (index < n - states) {
        if (mStringTable != nullptr) {
            // The string-table element carries no unit; the unit and the offset are added only to
            // the numeric text.
            mText = StringTableElement(*mStringTable, index);
        } else {
            mText = FormatString("%ld%s", value->GetInteger() + static_cast<long>(mOffsetValue), mUnit.c_str());
        }
        mStateId = -1;
    } else {
        mText.clear();
        // The clamp keeps the state inside the bitmap. With the numbers above, index 12 would give
        // 5 and is held at 2. A bitmap with no states yields state 0.
        mStateId = std::clamp(states + index - n, 0L, std::max(0L, states - 1));
    }
}

void CZulStaticTextPictureControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    // In text mode the writer is called even when the text is empty.
    if (mStateId == -1) {
        if (mTextWriter != nullptr) {
            mTextWriter->Write(drawInfo, mRect, mText);
        }
        return;
    }
    if (mStateBitmap == nullptr) {
        return;
    }
    const GT::CSizeT<long> size = mStateBitmap->GetStateSize();
    // The image sits against the control's right edge and is centred vertically: with top 10,
    // bottom 30 and an image 8 high, its top is 20 - 4 = 16.
    const GT::CPointT<long> at(mRect.right - size.width, (mRect.top + mRect.bottom) / 2 - size.height / 2);
    mStateBitmap->DrawState(drawInfo, at, mStateId);
}
