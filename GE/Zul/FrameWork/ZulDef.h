#pragma once
// What the script reader keeps of a definition: elements (tag name and raw content), named
// definitions and the struct or panel types that instances refer to, plus "$" macros.

#include <list>
#include <string>
#include <vector>

class CZulElementDef {
public:
    CZulElementDef() = default;
    CZulElementDef(std::string name, std::string content)
        : mName(std::move(name)), mContent(std::move(content)) {}

    bool operator==(const CZulElementDef&) const = default;

    std::string mName;
    std::string mContent;
};

using CZulElementDefs = std::list<CZulElementDef>;

class CZulDef {
public:
    // Reads a definition from the content of its tag: "type" names it, every other tag is an element.
    bool Read(const std::string& text);
    bool Write(std::string& out) const;

    std::string mType;
    CZulElementDefs mElements;
};

class CZulTypeDef {
public:
    std::string mType;
    CZulElementDefs mElements;
    std::vector<CZulDef> mChildStructDefs; // "struct" or "panel"
    std::vector<CZulDef> mChildValueDefs;  // "value" or "control"
};

class CZulTypeDefs : public std::vector<CZulTypeDef> {
public:
    const CZulTypeDef* Find(const std::string& type) const;
};

// Replaces "$" + macro name in each element's content by the macro's content.
bool ResolveMacro(const CZulElementDefs& macros, CZulElementDefs& elements);

// Readers of one top-level definition's content.
bool ReadDef(const std::string& content, CZulDef& def);
bool ReadTypeDef(const std::string& content, CZulTypeDef& def);

// Removes every element of that name and gives the content of the last one; false when none.
bool TakeElement(CZulElementDefs& elements, const std::string& name, std::string& content);
