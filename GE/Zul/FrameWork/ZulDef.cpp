/*
 * Turns the script's tagged text into definitions and back. ReadDef and ReadTypeDef walk the tags
 * with CScriptParser and sort them into the type name, elements and child definitions; Write
 * prints one tag per line. ResolveMacro and TakeElement change element lists in place.
 */
#include "GE/Zul/FrameWork/ZulDef.h"

#include "GE/Zul/FrameWork/ScriptParser.h"

#include <sstream>

bool CZulDef::Read(const std::string& text)
{
    return ReadDef(text, *this);
}

// An empty definition writes nothing and leaves out as it was; the result is true in every case.
bool CZulDef::Write(std::string& out) const
{
    std::string buffer;
    if (!mType.empty()) {
        buffer += "<type>" + mType + "</type>\n";
    }
    for (const CZulElementDef& e : mElements) {
        buffer += "<" + e.mName + ">" + e.mContent + "</" + e.mName + ">\n";
    }
    if (!buffer.empty()) {
        out = buffer;
    }
    return true;
}

const CZulTypeDef* CZulTypeDefs::Find(const std::string& type) const
{
    // Linear search; when several definitions share a type, the first wins.
    for (const CZulTypeDef& def : *this) {
        if (def.mType == type) {
            return &def;
        }
    }
    return nullptr;
}

bool ReadDef(const std::string& content, CZulDef& def)
{
    std::istringstream in(content);
    CScriptParser parser(in);
    std::string tag;
    std::string text;
    // Ends when GetTag yields an empty tag; a later "type" overwrites an earlier one, and other
    // tags are appended in order, duplicates included.
    while (!parser.GetTag(tag).empty()) {
        parser.GetContent(text);
        if (tag == "type") {
            def.mType = text;
        } else {
            def.mElements.emplace_back(tag, text);
        }
    }
    return true;
}

bool ReadTypeDef(const std::string& content, CZulTypeDef& def)
{
    std::istringstream in(content);
    CScriptParser parser(in);
    std::string tag;
    std::string text;
    text.reserve(32768);
    while (!parser.GetTag(tag).empty()) {
        parser.GetContent(text);
        if (tag == "type") {
            def.mType = text;
        } else if (tag == "struct" || tag == "panel") {
            def.mChildStructDefs.emplace_back();
            // Nested content is read as a plain definition, so its own struct or value tags become
            // elements.
            if (!ReadDef(text, def.mChildStructDefs.back())) {
                return false;
            }
        } else if (tag == "value" || tag == "control") {
            def.mChildValueDefs.emplace_back();
            if (!ReadDef(text, def.mChildValueDefs.back())) {
                return false;
            }
        } else {
            def.mElements.emplace_back(tag, text);
        }
    }
    return true;
}

bool ResolveMacro(const CZulElementDefs& macros, CZulElementDefs& elements)
{
    for (CZulElementDef& element : elements) {
        std::string text = element.mContent;
        std::string::size_type pos = text.find('$');
        bool first = true;
        while (pos != std::string::npos) {
            const CZulElementDef* hit = nullptr;
            for (const CZulElementDef& macro : macros) {
                // The first macro whose name starts right after the "$" is taken: with "a" listed
                // before "ab", "$ab" expands "a" and keeps the "b".
                if (text.compare(pos + 1, macro.mName.size(), macro.mName) == 0) {
                    hit = &macro;
                    break;
                }
            }
            if (hit == nullptr) {
                // Only an unknown macro at an element's first "$" fails the call, and earlier
                // elements stay replaced; a later unknown one is kept as written.
                if (first) {
                    return false;
                }
                pos = text.find('$', pos + 1);
            } else {
                text.replace(pos, hit->mName.size() + 1, hit->mContent);
                // The search resumes after the inserted text, so it is not expanded again: with w
                // = "10", "$w+$w" becomes "10+$w", then "10+10".
                pos = text.find('$', pos + hit->mContent.size());
            }
            first = false;
        }
        element.mContent = text;
    }
    return true;
}

bool TakeElement(CZulElementDefs& elements, const std::string& name, std::string& content)
{
    // With no matching element, content keeps its previous value.
    bool found = false;
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == name) {
            content = it->mContent;
            found = true;
            it = elements.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}
