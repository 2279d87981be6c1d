/*
 * Builds the parameter trees from parsed definitions and then carries every change made to them.
 * Create expands each root struct definition through its type definitions, recursively and with
 * array macros, into struct trees; it builds MIDI structs through an installed factory and then
 * drops all definitions. Later changes go through the Modify and Revert methods: pre-set hooks may
 * veto a whole batch, otherwise the values are written directly, recorded in the modified list and
 * passed to the post-set hooks. SendMessage, UpdateView and ReceiveMessage work from that list
 * until ClearModifiedValues empties it, and CZulBuffer::sBufferManager points here from Create
 * until destruction.
 */
#include "GE/Zul/FrameWork/ZulBufferManager.h"

#include "GE/Zul/FrameWork/ZulBufferOperation.h"
#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulViewManagerInterface.h"

#include <algorithm>
#include <cstdarg>

namespace {

// Deeper nesting than this is refused even when no type names itself.
constexpr std::size_t kMaxStructDepth = 64;
// Arrays of arrays multiply: a short script could otherwise ask for more structs than memory holds.
constexpr std::size_t kMaxStructCount = 1 << 20;

// Counts the struct itself plus all descendant structs; values are not counted. The result prices
// each extra array element against kMaxStructCount.
std::size_t CountStructs(const CZulStruct& s)
{
    std::size_t count = 1;
    if (const CZulStructs* children = s.GetChildStructs()) {
        for (const auto& child : *children) {
            count += CountStructs(*child);
        }
    }
    return count;
}

// Returns the last element of that name, so a later element overrides earlier ones; null when
// there is none.
CZulElementDef* FindLast(CZulElementDefs& elements, const std::string& name)
{
    CZulElementDef* found = nullptr;
    for (CZulElementDef& e : elements) {
        if (e.mName == name) {
            found = &e;
        }
    }
    return found;
}

// Joins the leftover tag names for error text, each followed by ", ".
std::string LeftoverNames(const CZulElementDefs& elements)
{
    std::string text;
    for (const CZulElementDef& e : elements) {
        text += e.mName + ", ";
    }
    return text;
}

} // namespace

CZulBufferManager::CZulBufferManager() = default;

CZulBufferManager::~CZulBufferManager()
{
    // The static is cleared only if it still points here, since another manager may have replaced
    // it.
    if (CZulBuffer::sBufferManager == this) {
        CZulBuffer::sBufferManager = nullptr;
    }
}

void CZulBufferManager::Report(const char* format, ...) const
{
    if (mMonitorOut == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    mMonitorOut->Write(text);
}

bool CZulBufferManager::Create(IZulViewManager* views, CZulResourceManager* resources)
{
    mViewManager = views;
    mResourceManager = resources;
    // Set before building so that nodes reach this manager through the static accessors while they
    // are built and created.
    CZulBuffer::sBufferManager = this;
    mDataBytes = 0;

    // A root definition can expand into several structs when its type is used as an array.
    for (const CZulDef& def : mRootStructDefs) {
        CZulStructs built;
        if (!StructDefToStruct(CZulStruct::TypeRoot, def, built, 0)) {
            Report("Unable to convert root struct definition %s to root struct.\n", def.mType.c_str());
            return false;
        }
        // Pointers are taken before ownership moves into mRootStructs, so only this definition's
        // new structs are created and reset below.
        std::vector<CZulStruct*> added;
        for (const auto& s : built) {
            added.push_back(s.get());
        }
        for (auto& s : built.Release()) {
            mRootStructs.Append(std::move(s));
        }
        for (CZulStruct* s : added) {
            // A null parent makes each struct a root; it is then reset to its spec defaults so a
            // fresh tree starts from known values.
            if (!s->Create(nullptr)) {
                Report("Unable to create root struct %s.\n", s->GetName().c_str());
                return false;
            }
            s->RevertToDefaultDirect();
        }
    }

    for (const CZulDef& def : mMidiStructDefs) {
        // Without an installed factory every MIDI definition fails with the conversion message.
        std::unique_ptr<CZulRootStruct> midi = mMidiStructFactory ? mMidiStructFactory() : nullptr;
        if (midi == nullptr) {
            Report("Unable to convert MIDI struct definition %s to MIDI struct.\n", def.mType.c_str());
            return false;
        }
        CZulRootStruct* s = midi.get();
        // Appended before conversion, so a struct that then fails is still owned by mMidiStructs.
        mMidiStructs.Append(std::move(midi));
        CZulElementDefs elements = def.mElements;
        // Conversion removes the elements it recognizes from the copy; anything left after Create
        // is an unknown tag and fails the build.
        if (!s->ConvertFromElementDefs(elements, 0, 0)) {
            Report("Unable to convert MIDI struct definition %s to MIDI struct.\n", def.mType.c_str());
            return false;
        }
        if (!s->Create(nullptr)) {
            Report("Unable to create MIDI struct %s.\n", s->GetName().c_str());
            return false;
        }
        if (!elements.empty()) {
            Report("Midi %s unknown tags. : %s\n", s->GetName().c_str(), LeftoverNames(elements).c_str());
            return false;
        }
    }

    // Definitions are dropped only after full success; any early return leaves them in place.
    mStructTypeDefs.clear();
    mRootStructDefs.clear();
    mMidiStructDefs.clear();
    return true;
}

bool CZulBufferManager::StructDefToStruct(CZulStruct::EType kind, const CZulDef& def, CZulStructs& out,
                                          const CZulAddress& address)
{
    std::vector<std::string> typeStack;
    // The counter is reset for each top-level build, so the struct-count limit applies to each
    // definition separately.
    mBuiltStructs = 0;
    return BuildStruct(kind, def, out, address, typeStack);
}

bool CZulBufferManager::BuildStruct(CZulStruct::EType kind, const CZulDef& def, CZulStructs& out,
                                    const CZulAddress& address, std::vector<std::string>& typeStack)
{
    const char* typeName = def.mType.c_str();
    const CZulTypeDef* type = mStructTypeDefs.Find(def.mType);
    if (type == nullptr) {
        Report("Unable to find struct type definition. : %s\n", typeName);
        return false;
    }
    // A type that holds itself, directly or not, would be built until the stack ends.
    if (std::find(typeStack.begin(), typeStack.end(), def.mType) != typeStack.end() ||
        typeStack.size() >= kMaxStructDepth) {
        Report("Struct type refers to itself. : %s\n", typeName);
        return false;
    }
    struct CScope {
        std::vector<std::string>& mStack;
        // Pops on every return path, failures included, so the stack always mirrors the current
        // recursion path.
        ~CScope() { mStack.pop_back(); }
    } scope{typeStack};
    typeStack.push_back(def.mType);

    // Counts this struct against every struct built since StructDefToStruct began.
    if (++mBuiltStructs > kMaxStructCount) {
        Report("Struct type has too many instances. : %s\n", typeName);
        return false;
    }
    std::unique_ptr<CZulStruct> s = CZulStruct::Construct(kind);
    if (s == nullptr) {
        return false;
    }
    const CZulTypeDef typeCopy = *type;
    // The instance elements are edited below (array entries are removed) on a copy, so the stored
    // definition is left intact.
    CZulElementDefs instance = def.mElements;

    // Array test: the type's "address" names a macro; each further instance element of that
    // name makes one more struct.
    std::string arrayMacro;
    for (const CZulElementDef& e : typeCopy.mElements) {
        // Only an address whose content starts with '$' marks an array; if several do, the last
        // one counts.
        if (e.mName == "address" && !e.mContent.empty() && e.mContent[0] == '$') {
            arrayMacro = e.mContent.substr(1);
        }
    }
    std::vector<std::string> furtherAddresses;
    if (!arrayMacro.empty()) {
        bool first = true;
        // Example: type address "$ofs" with instance elements ofs=00 00, ofs=01 00 and ofs=02 00:
        // the first stays for macro resolution and the other two go to furtherAddresses, giving
        // three structs in all.
        for (auto it = instance.begin(); it != instance.end();) {
            if (it->mName == arrayMacro) {
                if (!first) {
                    furtherAddresses.push_back(it->mContent);
                    it = instance.erase(it);
                    continue;
                }
                first = false;
            }
            ++it;
        }
    }

    CZulElementDefs own = typeCopy.mElements;
    // Macros in the type's own elements are resolved from the instance elements that remain after
    // the array entries were removed.
    if (!ResolveMacro(instance, own)) {
        Report("Unable to resolve macros. : %s\n", typeName);
        return false;
    }
    CZulElementDef* nameElement = FindLast(own, "name");
    CZulElementDef* addressElement = FindLast(own, "address");
    const std::string baseName = nameElement != nullptr ? nameElement->mContent : std::string();
    if (!furtherAddresses.empty()) {
        if (nameElement == nullptr) {
            Report("Struct type used as an array has no name. : %s\n", typeName);
            return false;
        }
        // When copies follow, the first struct is named "name[0]" and the copies get [1], [2] and
        // so on.
        nameElement->mContent = baseName + "[0]";
    }

    std::int64_t defaultSize = 0;
    for (const CZulDef& childDefSource : typeCopy.mChildStructDefs) {
        CZulDef childDef = childDefSource;
        if (!ResolveMacro(instance, childDef.mElements)) {
            Report("Unable to resolve macros. : %s\n", typeName);
            return false;
        }
        const CZulTypeDef* childType = mStructTypeDefs.Find(childDef.mType);
        if (childType == nullptr) {
            Report("Unable to find child struct type definition : %s\n", childDef.mType.c_str());
            return false;
        }
        // A child type that declares values becomes a leaf; one without values becomes a node.
        const CZulStruct::EType childKind =
            childType->mChildValueDefs.empty() ? CZulStruct::TypeNode : CZulStruct::TypeLeaf;
        CZulStructs* children = s->GetChildStructs();
        // A null child list means this struct's kind cannot hold structs.
        if (children == nullptr) {
            Report("Struct type has both structs and values. : %s\n", typeName);
            return false;
        }
        // By default each child starts where the previous child's range ends, and the first starts
        // at 0.
        const CZulAddress childAddress = children->empty() ? CZulAddress(0) : children->back()->GetAddressRange().GetEnd();
        if (!BuildStruct(childKind, childDef, *children, childAddress, typeStack)) {
            Report("Unable to convert child struct definition : %s\n", childDef.mType.c_str());
            return false;
        }
    }
    if (const CZulStructs* children = s->GetChildStructs()) {
        for (const auto& child : *children) {
            // Example: children at [0,16) and [16,48) make defaultSize 48, which is then passed to
            // the struct's own conversion.
            defaultSize = std::max<std::int64_t>(defaultSize, child->GetAddressRange().GetEnd());
        }
    }

    for (const CZulDef& valueDefSource : typeCopy.mChildValueDefs) {
        CZulDef valueDef = valueDefSource;
        if (!ResolveMacro(instance, valueDef.mElements)) {
            Report("Unable to resolve macros. : %s\n", typeName);
            return false;
        }
        std::vector<CZulValue>* values = s->GetChildValues();
        if (values == nullptr) {
            Report("Root struct or node struct can not have child values. : %s\n", typeName);
            return false;
        }
        // Values are laid out in the same way: each starts at the end of the previous one, the
        // first at 0.
        const CZulAddress valueAddress = values->empty() ? CZulAddress(0) : values->back().GetAddressRange().GetEnd();
        CZulValue value;
        CZulElementDefs elements = valueDef.mElements;
        // Conversion removes the tags it knows from elements; the leftover check below rejects any
        // tag it did not know.
        if (!value.ConvertFromElementDefs(valueDef.mType, elements, valueAddress)) {
            Report("Unable to convert child values from element definitions. : %s\n", valueDef.mType.c_str());
            return false;
        }
        if (!elements.empty()) {
            Report("Value type contains unknown tags. : %s : %s\n", valueDef.mType.c_str(),
                   LeftoverNames(elements).c_str());
            return false;
        }
        values->push_back(value);
        defaultSize = std::max<std::int64_t>(defaultSize, value.GetAddressRange().GetEnd());
    }

    {
        CZulElementDefs elements = own;
        // The struct's own elements are converted last because defaultSize is known only after all
        // children and values are built.
        if (!s->ConvertFromElementDefs(elements, address, static_cast<std::int32_t>(defaultSize))) {
            Report("Unable convert struct from element definitions. : %s\n", typeName);
            return false;
        }
        if (!elements.empty()) {
            Report("Struct type contains unknown tags. : %s : %s\n", typeName, LeftoverNames(elements).c_str());
            return false;
        }
    }
    // A pointer to the finished first struct is kept so it can be cloned after ownership has moved
    // into out.
    const CZulStruct* first = s.get();
    out.Append(std::move(s));

    const std::size_t instanceSize = CountStructs(*first);
    // The check divides instead of multiplying so it cannot overflow. Example: with 1000 structs
    // of budget left, 4 copies and 300 structs per instance, 300 > 1000 / 4 = 250, so the array is
    // refused.
    if (!furtherAddresses.empty() && instanceSize > (kMaxStructCount - mBuiltStructs) / furtherAddresses.size()) {
        Report("Struct type has too many instances. : %s\n", typeName);
        return false;
    }
    mBuiltStructs += instanceSize * furtherAddresses.size();
    for (std::size_t i = 0; i < furtherAddresses.size(); ++i) {
        // Each copy clones the finished first struct with its children and values; only its own
        // elements are converted again below.
        std::unique_ptr<CZulStruct> clone = first->Clone();
        // nameElement and addressElement point into own, so these edits change what the next
        // conversion of own reads.
        nameElement->mContent = FormatString("%s[%zu]", baseName.c_str(), i + 1);
        addressElement->mContent = furtherAddresses[i];
        CZulElementDefs elements = own;
        // The base address is 0 here, so a copy's position comes from the address element it was
        // just given.
        if (!clone->ConvertFromElementDefs(elements, 0, static_cast<std::int32_t>(defaultSize))) {
            Report("Unable convert struct from element definitions. : %s\n", typeName);
            return false;
        }
        if (!elements.empty()) {
            Report("Struct type has unknown tags. : %s : %s\n", typeName, LeftoverNames(elements).c_str());
            return false;
        }
        out.Append(std::move(clone));
    }
    return true;
}

void CZulBufferManager::Initialize()
{
    mViewManager = nullptr;
    mResourceManager = nullptr;
    mMonitorOut = nullptr;
    mStructTypeDefs.clear();
    mRootStructDefs.clear();
    // Trees first: they point into the value-spec and struct-spec pools.
    mRootStructs.Initialize();
    mMidiStructDefs.clear();
    mMidiStructs.Initialize();
    mStructSpecs.Initialize();
    mValueSpecs.Initialize();
    mModifiedValues.clear();
    mUnsentValues.clear();
    mDataBytes = 0;
    mHandlers.Initialize();
    mLatestMessageOperators.Initialize();
}

bool CZulBufferManager::ReserveDataBytes(std::size_t bytes)
{
    // Written as a subtraction so the sum cannot wrap; a refused request leaves the count
    // unchanged.
    if (bytes > kMaxDataBytes - mDataBytes) {
        return false;
    }
    mDataBytes += bytes;
    return true;
}

// ---- lookup ----

bool CZulBufferManager::NameToValue(const CZulName& name, CZulValue*& value) const
{
    // Root structs are searched before MIDI structs, and the first match wins.
    for (const auto& s : mRootStructs) {
        if (s->NameToValue(name, value)) {
            return true;
        }
    }
    for (const auto& s : mMidiStructs) {
        if (s->NameToValue(name, value)) {
            return true;
        }
    }
    return false;
}

bool CZulBufferManager::NameToStruct(const CZulName& name, CZulStruct*& found) const
{
    for (const auto& s : mRootStructs) {
        if (s->NameToStruct(name, found)) {
            return true;
        }
    }
    for (const auto& s : mMidiStructs) {
        if (s->NameToStruct(name, found)) {
            return true;
        }
    }
    return false;
}

bool CZulBufferManager::NameToStruct(const CZulName& name, IZulRootStruct*& root) const
{
    CZulStruct* found = nullptr;
    root = nullptr;
    if (!NameToStruct(name, found)) {
        return false;
    }
    // Only a root struct is handed out through its root interface.
    if (found->GetParentStruct() == nullptr) {
        root = dynamic_cast<IZulRootStruct*>(found);
    }
    return root != nullptr;
}

bool CZulBufferManager::NameToStruct(const CZulName& name, IZulMidiStruct*& midi) const
{
    midi = nullptr;
    for (const auto& s : mMidiStructs) {
        CZulStruct* found = nullptr;
        // Only a MIDI root itself is accepted, not a struct nested inside it.
        if (s->NameToStruct(name, found) && found == s.get()) {
            midi = dynamic_cast<IZulMidiStruct*>(found);
            return midi != nullptr;
        }
    }
    return false;
}

// ---- tracking ----

void CZulBufferManager::MarkModified(CZulValue* value)
{
    // The list is not deduplicated: a value changed twice appears twice. The owning root, if it is
    // a root struct, is flagged as modified.
    mModifiedValues.push_back(value);
    if (auto* root = dynamic_cast<CZulRootStruct*>(const_cast<CZulBuffer*>(value->RootStruct()))) {
        root->SetModified(true);
    }
}

void CZulBufferManager::AddToModifiedValues(CZulValue* value)
{
    MarkModified(value);
}

void CZulBufferManager::AddToModifiedValues(std::vector<CZulValue*>& values)
{
    for (CZulValue* v : values) {
        MarkModified(v);
    }
}

void CZulBufferManager::AddToUnsentModifiedValues(CZulValue* value)
{
    // A set, so duplicates collapse; the values it holds are skipped by SendMessage.
    mUnsentValues.insert(value);
}

void CZulBufferManager::ClearModifiedValues()
{
    mModifiedValues.clear();
    mUnsentValues.clear();
}

// ---- modifying ----

void CZulBufferManager::ModifyValueInteger(CZulValue* value, long n)
{
    ModifyValueInteger(IZulBufferHandler::CIntegerChanges{{value, n}});
}

void CZulBufferManager::ModifyValueIndex(CZulValue* value, long index)
{
    // A null value or one without a spec is ignored; otherwise the index is converted to an
    // integer through the spec.
    if (value == nullptr || value->Spec() == nullptr) {
        return;
    }
    ModifyValueInteger(value, value->Spec()->ConvertIndexToInteger(index));
}

void CZulBufferManager::ModifyValueString(CZulValue* value, const std::string& text)
{
    ModifyValueString(IZulBufferHandler::CStringChanges{{value, text}});
}

void CZulBufferManager::ModifyValueIntegers(CZulValue* value, const std::vector<long>& list)
{
    ModifyValueIntegers(IZulBufferHandler::CIntegersChanges{{value, list}});
}

void CZulBufferManager::ModifyValueInteger(const IZulBufferHandler::CIntegerChanges& changes)
{
    // A veto drops the whole batch: nothing is written, nothing is recorded and no post-set hook
    // runs.
    if (mHandlers.HandlePreSet(changes)) {
        return;
    }
    std::vector<CZulValue*> values;
    for (const auto& [value, n] : changes) {
        // Null entries reach the pre-set hooks but are skipped when writing.
        if (value != nullptr) {
            value->SetIntegerDirect(n);
            values.push_back(value);
        }
    }
    AddToModifiedValues(values);
    mHandlers.HandlePostSet(values);
}

void CZulBufferManager::ModifyValueString(const IZulBufferHandler::CStringChanges& changes)
{
    if (mHandlers.HandlePreSet(changes)) {
        return;
    }
    std::vector<CZulValue*> values;
    for (const auto& [value, text] : changes) {
        if (value != nullptr) {
            value->SetStringDirect(text);
            values.push_back(value);
        }
    }
    AddToModifiedValues(values);
    mHandlers.HandlePostSet(values);
}

void CZulBufferManager::ModifyValueIntegers(const IZulBufferHandler::CIntegersChanges& changes)
{
    if (mHandlers.HandlePreSet(changes)) {
        return;
    }
    std::vector<CZulValue*> values;
    for (const auto& [value, list] : changes) {
        if (value != nullptr) {
            value->SetIntegers(list);
            values.push_back(value);
        }
    }
    AddToModifiedValues(values);
    mHandlers.HandlePostSet(values);
}

bool CZulBufferManager::ModifyStruct(CZulStruct* s, const std::vector<unsigned char>& bytes)
{
    // Only a leaf whose data length matches the new bytes exactly is accepted; otherwise false is
    // returned and nothing changes.
    if (s == nullptr || s->GetType() != CZulStruct::TypeLeaf || s->GetData()->size() != bytes.size()) {
        return false;
    }
    // The new bytes are decoded on a clone first, so the pre-set hooks see the values the change
    // would produce while the real struct still holds its old data.
    std::unique_ptr<CZulStruct> clone = s->Clone();
    *clone->GetData() = bytes;
    std::vector<CZulValue>& cloneValues = *clone->GetChildValues();
    std::vector<CZulValue>& values = *s->GetChildValues();
    IZulBufferHandler::CIntegerChanges integers;
    IZulBufferHandler::CStringChanges texts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Binds each cloned value to the clone so that reading it decodes the clone's bytes.
        cloneValues[i].Create(clone.get());
        if (values[i].Spec() != nullptr && values[i].Spec()->IsInteger()) {
            integers.emplace_back(&values[i], cloneValues[i].GetInteger());
        } else {
            texts.emplace_back(&values[i], cloneValues[i].GetString());
        }
    }
    // Integer hooks are asked first; if they veto, string hooks are not asked. The result is true
    // even when the change is vetoed.
    if (mHandlers.HandlePreSet(integers) || mHandlers.HandlePreSet(texts)) {
        return true;
    }
    *s->GetData() = bytes;
    std::vector<CZulValue*> changed;
    for (CZulValue& v : values) {
        changed.push_back(&v);
    }
    AddToModifiedValues(changed);
    mHandlers.HandlePostSet(changed);
    return true;
}

void CZulBufferManager::RevertValueToDefault(CZulValue* value)
{
    std::vector<CZulValue*> values{value};
    RevertValueToDefault(values);
}

void CZulBufferManager::RevertValueToDefault(std::vector<CZulValue*>& values)
{
    IZulBufferHandler::CIntegerChanges integers;
    IZulBufferHandler::CStringChanges texts;
    for (CZulValue* v : values) {
        // Each value's target comes from its spec: the integer default for integer specs,
        // otherwise the default text.
        const CZulValueSpec* spec = v != nullptr ? v->Spec() : nullptr;
        if (spec == nullptr) {
            continue;
        }
        if (spec->IsInteger()) {
            integers.emplace_back(v, spec->mDefault);
        } else {
            texts.emplace_back(v, spec->mDefaultText);
        }
    }
    if (mHandlers.HandlePreSet(integers) || mHandlers.HandlePreSet(texts)) {
        return;
    }
    std::vector<CZulValue*> changed;
    for (CZulValue* v : values) {
        if (v != nullptr) {
            v->RevertToDefaultDirect();
            changed.push_back(v);
        }
    }
    AddToModifiedValues(changed);
    mHandlers.HandlePostSet(changed);
}

namespace {

// Collects the child values of every struct the walk enters, for one bulk change.
class CDefaultCollector : public CZulBufferOperation::IVisitor {
public:
    explicit CDefaultCollector(std::vector<CZulValue*>& values) : mValues(values) {}
    void Visit(CZulStruct& s) override
    {
        if (std::vector<CZulValue>* own = s.GetChildValues()) {
            for (CZulValue& v : *own) {
                mValues.push_back(&v);
            }
        }
    }
    void Leave(CZulStruct&) override {}

private:
    std::vector<CZulValue*>& mValues;
};

} // namespace

void CZulBufferManager::RevertStructToDefault(CZulStruct* s)
{
    if (s == nullptr) {
        return;
    }
    std::vector<CZulValue*> values;
    CDefaultCollector collector(values);
    // The whole subtree is collected first, so the hooks see one batch and can veto it as a whole.
    CZulBufferOperation::Traverse(*s, collector);
    RevertValueToDefault(values);
}

// ---- sending ----

bool CZulBufferManager::SendMessage()
{
    for (CZulValue* v : mModifiedValues) {
        // Values in the unsent set are skipped; the modified list itself is not cleared here.
        if (mUnsentValues.count(v) == 0) {
            v->SendMessageDirect();
        }
    }
    mLatestMessageOperators.Update(*this);
    return true;
}

bool CZulBufferManager::ReceiveMessage(std::vector<CZulValue*>& values)
{
    // Received values join the modified list so views refresh; no pre-set hook is asked, so a
    // receive cannot be vetoed.
    AddToModifiedValues(values);
    mHandlers.HandlePostReceive(values);
    return true;
}

void CZulBufferManager::UpdateView() const
{
    if (mViewManager != nullptr) {
        // A view's refresh may store and refresh again, which empties the list while the view
        // manager is still walking it chunk by chunk: hand it a copy.
        const std::vector<CZulValue*> values = mModifiedValues;
        mViewManager->Update(values);
    }
}

bool CZulBufferManager::CreateLatestMessageOperator(const IZulMidiOut& out, const CZulName& name)
{
    CZulLatestMessageOperator op;
    if (!op.Create(out, name)) {
        return false;
    }
    mLatestMessageOperators.push_back(op);
    return true;
}

bool CZulBufferManager::ReadData(CZulStruct* s, std::istream& in)
{
    if (s == nullptr) {
        return false;
    }
    if (std::vector<unsigned char>* data = s->GetData()) {
        // A leaf's pre-read hook may consume the stream itself, in which case the leaf's bytes are
        // not read here.
        if (auto* leaf = dynamic_cast<CZulLeafStruct*>(s); leaf != nullptr && mHandlers.HandlePreRead(*leaf, in)) {
            return true;
        }
        in.read(reinterpret_cast<char*>(data->data()), static_cast<std::streamsize>(data->size()));
        // A short read fails the whole read; the struct keeps whatever bytes arrived.
        if (!in || in.gcount() != static_cast<std::streamsize>(data->size())) {
            return false;
        }
    }
    // Children are read after the struct's own data, in list order, so the stream must match that
    // depth-first layout.
    if (CZulStructs* children = s->GetChildStructs()) {
        for (const auto& child : *children) {
            if (!ReadData(child.get(), in)) {
                return false;
            }
        }
    }
    // Only structs that hold values report them, as one batch per struct after all its bytes are
    // read.
    if (std::vector<CZulValue>* own = s->GetChildValues()) {
        std::vector<CZulValue*> values;
        for (CZulValue& v : *own) {
            values.push_back(&v);
        }
        AddToModifiedValues(values);
        mHandlers.HandlePostRead(values);
    }
    return true;
}

// ---- diagnostics ----

void CZulBufferManager::Dump(CZulTextOut& out) const
{
    // Paired with Indent(-4) at the end so the output indentation is restored.
    out.Indent(4);
    out.Write("<!-- root structs -->\n");
    for (const auto& s : mRootStructs) {
        s->Dump(out);
    }
    out.Write("<!-- MIDI structs -->\n");
    for (const auto& s : mMidiStructs) {
        s->Dump(out);
    }
    out.Indent(-4);
}

void CZulBufferManager::DumpAbsoluteName(CZulTextOut& out) const
{
    for (const auto& s : mRootStructs) {
        s->DumpAbsoluteName(out);
    }
}
