/*
 * Turns the first referenced value into display text and draws it with a text writer.
 * ConvertFromElementDefs resolves the writer, string table, offset and unit from the element list.
 * Create insists on a value reference and a writer. UpdateCache builds mText from the value, and
 * Draw writes whatever GetText gives, by default the text the last UpdateCache left, so a value
 * change reaches the screen only after UpdateCache runs.
 */
#include "GE/Zul/Control/ZulStaticTextControl.h"

#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>

// Clamps instead of failing: in a table of 3 elements, index -1 gives element 0 and index 7 gives
// element 2.
std::string StringTableElement(const CZulStringTable& table, long index)
{
    const long count = table.GetElementCount();
    // The count check comes first because clamping to count - 1 on an empty table would give the
    // inverted range 0 to -1.
    if (count < 1) {
        return std::string();
    }
    return table.ConvertIntegerToElement(std::clamp(index, 0L, count - 1));
}

const std::string& CZulStaticTextControl::Type()
{
    static const std::string sType = "staticText";
    return sType;
}

bool CZulStaticTextControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    // Each recognised element is erased once read, so the caller sees only the unknown ones. A
    // reference that fails to resolve, or a number that fails to parse, returns false at once and
    // leaves the rest of the list unread.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        if (it->mName == "textWriterRef") {
            mTextWriter = resources != nullptr ? resources->FindTextWriter(text) : nullptr;
            if (mTextWriter == nullptr) {
                return Report(FormatString("Unable to find text writer %s.\n", text.c_str()));
            }
        } else if (it->mName == "offsetValue") {
            long offset = 0;
            if (!ParseString(text, offset)) {
                return Report(FormatString("StaticText %s offsetValue is invalid. : %s\n", mName.c_str(), text.c_str()));
            }
            mOffsetValue = static_cast<std::int32_t>(offset);
        } else if (it->mName == "stringTableRef") {
            mStringTable = resources != nullptr ? resources->FindStringTable(text) : nullptr;
            if (mStringTable == nullptr) {
                return Report(FormatString("Unable to find string table %s.\n", text.c_str()));
            }
        } else if (it->mName == "unit") {
            mUnit = text;
        } else {
            // Unknown names are stepped over; only the recognised branches fall through to the
            // erase, which returns the next iterator.
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulStaticTextControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report("Unable to create static text control.\n");
    }
    // UpdateCache reads Value(0), so at least one reference is required here.
    if (mValueRefs.empty()) {
        return Report("There is no value reference.\n");
    }
    if (mTextWriter == nullptr) {
        return Report("There is no text writer reference.\n");
    }
    return true;
}

void CZulStaticTextControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    if (value == nullptr) {
        return;
    }
    switch (value->GetType()) {
    case CZulValue::KindString:
        mText = value->GetString() + mUnit;
        break;
    case CZulValue::KindInteger:
        if (mStringTable != nullptr) {
            // The string table wins over the number, and the offset applies only to the numeric
            // form: integer 4 with offset 1 and unit "dB" gives "5dB".
            mText = StringTableElement(*mStringTable, value->GetIndex()) + mUnit;
        } else {
            mText = FormatString("%ld%s", value->GetInteger() + static_cast<long>(mOffsetValue), mUnit.c_str());
        }
        break;
    // Other value kinds leave mText as the previous update set it.
    default:
        break;
    }
}

void CZulStaticTextControl::Draw(UL::ADrawInfo* drawInfo)
{
    // Nothing is drawn when the control lies outside the region being redrawn.
    if (drawInfo == nullptr || mTextWriter == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    mTextWriter->Write(drawInfo, mRect, GetText());
}
