/*
 * Draws a fixed text. ConvertFromElementDefs reads the text writer reference and the label text,
 * Create requires that a writer was found, and Draw writes the text through that writer into the
 * control's rectangle.
 */
#include "GE/Zul/Control/ZulLabelControl.h"

#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/UL/Linux/DrawInfo.h"

const std::string& CZulLabelControl::Type()
{
    static const std::string sType = "label";
    return sType;
}

bool CZulLabelControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "textWriterRef") {
            // A later textWriterRef entry replaces an earlier one; a name no writer matches fails
            // the whole conversion.
            mTextWriter = resources != nullptr ? resources->FindTextWriter(it->mContent) : nullptr;
            if (mTextWriter == nullptr) {
                return Report(FormatString("Unable to find text writer for label. : %s : %s.\n",
                                           GetAbsoluteName().c_str(), it->mContent.c_str()));
            }
        } else if (it->mName == "label") {
            // The content passes through GT::ReplaceXmlToText once here, so Draw reuses the stored
            // result.
            mText = GT::ReplaceXmlToText(it->mContent);
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulLabelControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create label control. : %s.\n", GetAbsoluteName().c_str()));
    }
    // Needed because a label with no textWriterRef entry passes ConvertFromElementDefs with a null
    // writer.
    if (mTextWriter == nullptr) {
        return Report(
            FormatString("There is no text writer reference for label control. : %s\n", GetAbsoluteName().c_str()));
    }
    return true;
}

void CZulLabelControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || mTextWriter == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    // Goes through the virtual GetText, so an override can supply text other than mText.
    mTextWriter->Write(drawInfo, mRect, GetText());
}
