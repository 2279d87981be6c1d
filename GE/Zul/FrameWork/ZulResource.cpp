/*
 * Builds the manager's resources from their definitions and reports problems to the monitor
 * output. Create makes its manager the one reachable through CZulResource's static pointer. It
 * then turns each kind of definition into resources in a fixed order: bitmaps, text writers,
 * string tables, integer tables. Text writers come from the installed factory. Each new resource
 * receives its definition's elements and must consume them all and bring a name not yet in its
 * map.
 */
#include "GE/Zul/FrameWork/ZulResource.h"

#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"

CZulResourceManager* CZulResource::sResourceManager = nullptr;

bool CZulResource::ConvertFromElementDefs(CZulElementDefs& elements)
{
    std::string name;
    // Answers true whether or not a name was found, so a resource without one keeps its current
    // name.
    if (TakeElement(elements, "name", name)) {
        mName = name;
    }
    return true;
}

bool CZulResource::ConvertToElementDefs(CZulElementDefs& elements) const
{
    elements.emplace_back("name", mName);
    return true;
}

CZulTextOut* CZulResource::GetMonitorOut()
{
    return sResourceManager != nullptr ? sResourceManager->GetMonitorOut() : nullptr;
}

CZulResourceManager::CZulResourceManager() = default;

// The static pointer is cleared only while it still names this manager, so destroying another
// manager leaves it alone.
CZulResourceManager::~CZulResourceManager()
{
    mFactory.reset();
    if (CZulResource::sResourceManager == this) {
        CZulResource::sResourceManager = nullptr;
    }
}

void CZulResourceManager::SetFactory(std::unique_ptr<IZulResourceFactory> factory)
{
    mFactory = std::move(factory);
}

namespace {

struct CKindMessages {
    const char* mConversion;
    const char* mUnknown;
    const char* mDuplicate;
};

void Write(CZulTextOut* out, const std::string& text)
{
    if (out != nullptr) {
        out->Write(text);
    }
}

template <class T, class FMake>
bool CreateKind(std::vector<CZulDef>& defs, CZulResources<T>& map, FMake make, const CKindMessages& messages,
                CZulTextOut* out)
{
    // Stops at the first failing definition; resources already added for this kind and earlier
    // kinds stay in their maps.
    for (const CZulDef& def : defs) {
        std::unique_ptr<T> resource = make();
        if (resource == nullptr) {
            Write(out, FormatString(messages.mConversion, def.mType.c_str()));
            return false;
        }
        // Converts a copy so the definition keeps its elements. Whatever the resource leaves in
        // the copy counts as unknown tags, each listed followed by ", ".
        CZulElementDefs elements = def.mElements;
        if (!resource->ConvertFromElementDefs(elements)) {
            Write(out, FormatString(messages.mConversion, def.mType.c_str()));
            return false;
        }
        if (!elements.empty()) {
            std::string text = FormatString(messages.mUnknown, resource->GetName().c_str());
            for (const CZulElementDef& e : elements) {
                text += e.mName + ", ";
            }
            Write(out, text + "\n");
            return false;
        }
        const std::string name = resource->GetName();
        // A second definition of a name fails the whole creation rather than replacing the first.
        if (map.Find(name) != nullptr) {
            Write(out, FormatString(messages.mDuplicate, name.c_str()));
            return false;
        }
        map.Add(name, std::move(resource));
    }
    return true;
}

} // namespace

bool CZulResourceManager::Create()
{
    CZulResource::sResourceManager = this;
    if (!CreateKind(
            mBitmapDefs, mBitmaps, [] { return std::make_unique<CZulStateBitmap>(); },
            {"Unable to convert bitmap definition %s to bitmap.\n", "Bitmap %s unknown tags. : ",
             "Bitmap %s is duplicated.\n"},
            mMonitorOut)) {
        return false;
    }
    // Without a factory, every text writer definition fails with the conversion message; with no
    // such definitions, none is needed.
    IZulResourceFactory* factory = mFactory.get();
    if (!CreateKind(
            mTextWriterDefs, mTextWriters,
            [factory]() -> std::unique_ptr<CZulTextWriter> {
                return factory != nullptr ? factory->CreateTextWriter() : nullptr;
            },
            {"Unable to convert element definitions %s to text writer.\n", "Text Writer %s unknown tags. : ",
             "Text writer %s is duplicated.\n"},
            mMonitorOut)) {
        return false;
    }
    if (!CreateKind(
            mStringTableDefs, mStringTables, [] { return std::make_unique<CZulStringTable>(); },
            {"Unable to convert element definitions %s to string table.\n", "String Table %s unknown tags. : ",
             "String table %s is duplicated.\n"},
            mMonitorOut)) {
        return false;
    }
    if (!CreateKind(
            mNumberTableDefs, mNumberTables, [] { return std::make_unique<CZulIntegerTable>(); },
            {"Unable to convert element definitions %s to integer table.\n", "Integer Table %s unknown tags. : ",
             "Integer table %s is duplicated.\n"},
            mMonitorOut)) {
        return false;
    }
    // The definitions are dropped only after every kind succeeded; on failure they remain, with
    // the maps partly filled.
    mBitmapDefs.clear();
    mTextWriterDefs.clear();
    mStringTableDefs.clear();
    mNumberTableDefs.clear();
    return true;
}

// Empties definitions and maps and drops the factory; the monitor output and the static manager
// pointer are left as they are.
void CZulResourceManager::Initialize()
{
    mBitmapDefs.clear();
    mBitmaps.Initialize();
    mTextWriterDefs.clear();
    mTextWriters.Initialize();
    mStringTableDefs.clear();
    mStringTables.Initialize();
    mNumberTableDefs.clear();
    mNumberTables.Initialize();
    mFactory.reset();
}

void CZulResourceManager::Dump(CZulTextOut& out) const
{
    // Writes only the headings of the four sections, indented by four, then restores the indent.
    out.Indent(4);
    out.Write("<!-- bitmaps -->\n");
    out.Write("<!-- to writers -->\n");
    out.Write("<!-- string tables -->\n");
    out.Write("<!-- integer tables -->\n");
    out.Indent(-4);
}
