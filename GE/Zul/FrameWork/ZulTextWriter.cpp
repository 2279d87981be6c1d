/*
 * Builds a text style from script elements. Known tags are parsed into a font attribute set and
 * removed from the list, and the result is passed to the host's CreateFont.
 */
#include "GE/Zul/FrameWork/ZulTextWriter.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

std::unique_ptr<CZulTextWriter> CZulTextWriter::Construct()
{
    // Returns null when no resource manager is registered or the manager has no factory.
    CZulResourceManager* manager = sResourceManager;
    IZulResourceFactory* factory = manager != nullptr ? manager->GetFactory() : nullptr;
    return factory != nullptr ? factory->CreateTextWriter() : nullptr;
}

namespace {

// The keyword's position in the list, or -1.
int Keyword(const std::string& content, std::initializer_list<const char*> words)
{
    std::string trimmed;
    if (!TrimString(content, trimmed)) {
        return -1;
    }
    // Matching happens after trimming and lowering the case, so " True " matches "true". A content
    // that TrimString rejects gives -1.
    trimmed = ToLowerString(trimmed);
    int i = 0;
    for (const char* w : words) {
        if (trimmed == w) {
            return i;
        }
        ++i;
    }
    return -1;
}

} // namespace

bool CZulTextWriter::ConvertFromElementDefs(CZulElementDefs& elements)
{
    CZulResource::ConvertFromElementDefs(elements);
    // The attribute starts from its defaults, not from the writer's current font, so a tag left
    // out resets that setting; truncate instead starts from the current flag.
    SFontCreationAttribute attribute;
    bool truncate = mTruncate;
    CZulTextOut* out = GetMonitorOut();
    const char* name = GetName().c_str();
    // Any invalid value ends the conversion with false before mTruncate is stored or CreateFont is
    // called. Elements handled before it have already been erased from the list.
    auto fail = [&](const char* what, const std::string& content) {
        if (out != nullptr) {
            out->Write("TextWriter %s %s is invalid. : %s\n", name, what, content.c_str());
        }
        return false;
    };
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& tag = it->mName;
        const std::string& content = it->mContent;
        if (tag == "fontFaceName") {
            std::string face;
            if (TrimString(content, face)) {
                attribute.mFaceName = face;
            } else if (out != nullptr) {
                out->Write("TextWriter %s fontFaceName is invalid. : %s\n", name, content.c_str());
            }
        } else if (tag == "fontHeight") {
            long height = 0;
            if (!ParseString(content, height)) {
                return fail("fontHeight", content);
            }
            attribute.mHeight = static_cast<std::int32_t>(height);
        } else if (tag == "fontColor") {
            if (!ParseString(content, attribute.mFontColor)) {
                return fail("fontColor", content);
            }
        } else if (tag == "backgroundColor") {
            if (!ParseString(content, attribute.mBackgroundColor)) {
                return fail("backgroundColor", content);
            }
        } else if (tag == "verticalFont") {
            const int k = Keyword(content, {"false", "true"});
            if (k < 0) {
                return fail("verticalFont", content);
            }
            attribute.mVertical = k == 1;
        } else if (tag == "textAlignmentHorizontal" || tag == "textAlignment") {
            const int k = Keyword(content, {"left", "center", "right"});
            if (k < 0) {
                return fail("textAlignmentHorizontal", content);
            }
            attribute.mAlignmentHorizontal = k;
        } else if (tag == "textAlignmentVertical") {
            const int k = Keyword(content, {"top", "center", "bottom"});
            if (k < 0) {
                return fail("textAlignmentVertical", content);
            }
            attribute.mAlignmentVertical = k;
        } else if (tag == "backgroundMode") {
            const int k = Keyword(content, {"opaque", "transparent"});
            if (k < 0) {
                return fail("backgroundMode", content);
            }
            attribute.mBackgroundMode = k;
        } else if (tag == "truncate") {
            long value = 0;
            // A content that is not a number leaves the flag as it was.
            if (ParseString(content, value)) {
                truncate = value != 0;
            }
        } else {
            // Tags this writer does not know stay in the list.
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    mTruncate = truncate;
    // The conversion's result is whatever CreateFont returns.
    return CreateFont(attribute);
}
