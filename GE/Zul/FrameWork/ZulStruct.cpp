/*
 * Builds and runs a tree of root, node and leaf structs that lays out an address space reached
 * through MIDI messages. Each struct's name and address range are kept in the buffer manager's
 * spec set, where equal specs are shared. Create runs down from the root, records each parent and
 * checks that each child's range fits in its parent, and leaves allocate their data bytes and
 * create their values. An incoming message enters at the root, and its address range is turned
 * into each level's relative range until leaves copy bytes and collect the values they touch. Name
 * lookups strip one level's name at each step.
 */
#include "GE/Zul/FrameWork/ZulStruct.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <algorithm>
#include <tuple>

// Ordered by name, then begin, then end. The set in Insert treats specs equal in all three as one.
bool CZulStructSpec::operator<(const CZulStructSpec& o) const
{
    return std::tie(mName, mRange.GetBegin(), mRange.GetEnd()) <
           std::tie(o.mName, o.mRange.GetBegin(), o.mRange.GetEnd());
}

// When an equal spec is already kept, the given one stays in the caller's pointer and the kept one
// is returned. Otherwise ownership moves in and the caller's pointer becomes null.
const CZulStructSpec* CZulStructSpecs::Insert(std::unique_ptr<CZulStructSpec>& spec)
{
    const auto it = mSet.find(spec.get());
    if (it != mSet.end()) {
        return *it;
    }
    const CZulStructSpec* kept = spec.get();
    mSpecs.push_back(std::move(spec));
    mSet.insert(kept);
    return kept;
}

// Frees every spec Insert returned, so structs still holding those pointers must not be used
// afterward.
void CZulStructSpecs::Initialize()
{
    mSet.clear();
    mSpecs.clear();
}

// Deep copy: each child is cloned rather than shared.
CZulStructs::CZulStructs(const CZulStructs& other)
{
    for (const auto& s : other.mStructs) {
        mStructs.push_back(s->Clone());
    }
}

CZulStructs& CZulStructs::operator=(const CZulStructs& other)
{
    // Copy first, then swap, so the old children are freed together with the temporary.
    if (this != &other) {
        CZulStructs copy(other);
        mStructs.swap(copy.mStructs);
    }
    return *this;
}

CZulStructs::~CZulStructs() = default;

// ---- base ----

namespace {
const CZulName sNoName;
const CZulAddressRange sNoRange;

void Report(const std::string& text)
{
    if (CZulTextOut* out = CZulBuffer::GetMonitorOut()) {
        out->Write(text);
    }
}
} // namespace

// An unknown type gives null.
std::unique_ptr<CZulStruct> CZulStruct::Construct(EType type)
{
    switch (type) {
    case TypeRoot:
        return std::make_unique<CZulRootStruct>();
    case TypeNode:
        return std::make_unique<CZulNodeStruct>();
    case TypeLeaf:
        return std::make_unique<CZulLeafStruct>();
    default:
        return nullptr;
    }
}

const CZulName& CZulStruct::GetName() const
{
    // A struct without a spec has an empty name and an empty range.
    return mSpec != nullptr ? mSpec->mName : sNoName;
}

const CZulAddressRange& CZulStruct::GetAddressRange() const
{
    return mSpec != nullptr ? mSpec->mRange : sNoRange;
}

// The name is taken first so that the error reports can carry it. Missing address or size elements
// keep the defaults, and a repeated element overrides the earlier one.
bool CZulStruct::ConvertFromElementDefs(CZulElementDefs& elements, const CZulAddress& defaultAddress,
                                        const CZulAddress& defaultSize)
{
    auto spec = std::make_unique<CZulStructSpec>();
    std::string name;
    if (TakeElement(elements, "name", name)) {
        spec->mName = name;
    }
    CZulAddress address = defaultAddress;
    CZulAddress size = defaultSize;
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "address") {
            if (!ParseAddressBytes(it->mContent, address)) {
                Report(FormatString("Struct address is invalid. : %s : %s\n", spec->mName.c_str(),
                                    it->mContent.c_str()));
                return false;
            }
        } else if (it->mName == "size") {
            if (!ParseAddressBytes(it->mContent, size)) {
                Report(FormatString("Struct size is invalid. : %s : %s\n", spec->mName.c_str(),
                                    it->mContent.c_str()));
                return false;
            }
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    // Summed in 64 bits so that, for example, address 0x7FFFFFF0 plus size 0x20 is caught as too
    // large instead of wrapping.
    const std::int64_t end = static_cast<std::int64_t>(address.Get()) + size.Get();
    if (address < 0 || size < 0 || end > INT32_MAX) {
        Report(FormatString("Struct size is invalid. : %s : %s\n", spec->mName.c_str(), "out of range"));
        return false;
    }
    spec->mRange = CZulAddressRange(address, static_cast<std::int32_t>(end));
    // Without a buffer manager the parsed spec is discarded.
    if (sBufferManager == nullptr) {
        return false;
    }
    // May point at an earlier, equal spec rather than the one just built.
    mSpec = sBufferManager->StructSpecs().Insert(spec);
    return true;
}

bool CZulStruct::StripOwnName(const CZulName& name, CZulName& rest) const
{
    return name.GetRelativeName(GetName(), rest);
}

bool CZulStruct::CheckInsideParent(const CZulStruct* parent) const
{
    // The child's end is compared with the parent's size because child ranges are relative to the
    // parent's begin.
    if (parent != nullptr && GetAddressRange().GetEnd() > parent->GetAddressRange().GetSize()) {
        Report(FormatString("Struct %s address range exceeds parent struct's one.\n", GetAbsoluteName().c_str()));
        return false;
    }
    return true;
}

// Example: message range 100..110 over struct range 104..120 overlaps at 104..110. That gives
// relative range 0..6 and a slice starting 4 bytes into the message.
bool CZulStruct::LocateInMessage(const CZulAddressRange& range, const unsigned char* bytes,
                                 CZulAddressRange& relative, const unsigned char*& slice) const
{
    CZulAddressRange overlap;
    if (!overlap.Intersect(range, GetAddressRange())) {
        return false;
    }
    const std::int32_t begin = GetAddressRange().GetBegin();
    relative = CZulAddressRange(overlap.GetBegin() - begin, overlap.GetEnd() - begin);
    slice = bytes + (overlap.GetBegin() - range.GetBegin());
    return true;
}

bool CZulStruct::NameToStruct(const CZulName& name, CZulStruct*& found)
{
    CZulName rest;
    if (!StripOwnName(name, rest)) {
        return false;
    }
    // Nothing is left after this struct's name, so the name is this struct itself. Otherwise
    // children are tried in order and the first match wins.
    if (rest.empty()) {
        found = this;
        return true;
    }
    if (CZulStructs* children = GetChildStructs()) {
        for (const auto& child : *children) {
            if (child->NameToStruct(rest, found)) {
                return true;
            }
        }
    }
    return false;
}

bool CZulStruct::NameToValue(const CZulName& name, CZulValue*& value)
{
    CZulName rest;
    // A name that is exactly this struct is not a value.
    if (!StripOwnName(name, rest) || rest.empty()) {
        return false;
    }
    if (CZulStructs* children = GetChildStructs()) {
        for (const auto& child : *children) {
            if (child->NameToValue(rest, value)) {
                return true;
            }
        }
    }
    return false;
}

bool CZulStruct::ReceiveMessageR(const CZulAddressRange& range, const unsigned char* bytes,
                                 std::vector<CZulValue*>& values)
{
    CZulAddressRange relative;
    const unsigned char* slice = nullptr;
    if (!LocateInMessage(range, bytes, relative, slice)) {
        return false;
    }
    bool any = false;
    if (CZulStructs* children = GetChildStructs()) {
        for (const auto& child : *children) {
            // The call comes before || so every child is visited, and values from several children
            // are collected.
            any = child->ReceiveMessageR(relative, slice, values) || any;
        }
    }
    return any;
}

bool CZulStruct::Contains(const CZulBuffer& buffer) const
{
    // Walks up from the buffer's parent. The buffer itself is not compared.
    for (const CZulStruct* p = buffer.GetParentStruct(); p != nullptr; p = p->GetParentStruct()) {
        if (p == this) {
            return true;
        }
    }
    return false;
}

long CZulStruct::GetLeafStructCount() const
{
    // A leaf counts as one whether or not it has values.
    if (GetType() == TypeLeaf) {
        return 1;
    }
    long count = 0;
    if (const CZulStructs* children = GetChildStructs()) {
        for (const auto& child : *children) {
            count += child->GetLeafStructCount();
        }
    }
    return count;
}

void CZulStruct::RevertToDefaultDirect()
{
    if (CZulStructs* children = GetChildStructs()) {
        for (const auto& child : *children) {
            child->RevertToDefaultDirect();
        }
    }
    if (std::vector<CZulValue>* values = GetChildValues()) {
        for (CZulValue& v : *values) {
            v.RevertToDefaultDirect();
        }
    }
}

// Data is written depth-first in child order, with no sizes or separators.
bool CZulStruct::WriteData(std::ostream& out) const
{
    if (const std::vector<unsigned char>* data = GetData()) {
        out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        if (!out) {
            return false;
        }
    }
    if (const CZulStructs* children = GetChildStructs()) {
        for (const auto& child : *children) {
            if (!child->WriteData(out)) {
                return false;
            }
        }
    }
    return static_cast<bool>(out);
}

bool CZulStruct::ReadData(std::istream& in)
{
    return sBufferManager != nullptr && sBufferManager->ReadData(this, in);
}

void CZulStruct::Dump(CZulTextOut& out) const
{
    out.Indent(4);
    CZulBuffer::Dump(out);
    if (const CZulStructs* children = GetChildStructs()) {
        out.Write("\n<!--child structs-->\n");
        for (const auto& child : *children) {
            child->Dump(out);
        }
    }
    // Only structs with data list child values, and GetChildValues is dereferenced without a
    // check, so such structs must provide it.
    if (const std::vector<unsigned char>* data = GetData()) {
        out.Write("data=");
        for (unsigned char b : *data) {
            out.Write("%02X ", b);
        }
        out.Write("\n<!--child values-->\n");
        for (const CZulValue& v : *GetChildValues()) {
            v.Dump(out);
        }
    }
    out.Indent(-4);
}

void CZulStruct::DumpAbsoluteName(CZulTextOut& out) const
{
    out.Indent(4);
    CZulBuffer::DumpAbsoluteName(out);
    if (const CZulStructs* children = GetChildStructs()) {
        for (const auto& child : *children) {
            const std::string& name = child->GetName();
            // Children whose names end in an index other than "[0]" print only their own name and
            // a colon, not their subtree. Indent goes +4, +4, then -8 back.
            const bool laterElement = !name.empty() && name.back() == ']' &&
                                      !(name.size() >= 3 && name.compare(name.size() - 3, 3, "[0]") == 0);
            if (laterElement) {
                out.Indent(4);
                child->CZulBuffer::DumpAbsoluteName(out);
                out.Indent(4);
                out.Write(":\n");
                out.Indent(-8);
            } else {
                child->DumpAbsoluteName(out);
            }
        }
    }
    if (const std::vector<CZulValue>* values = GetChildValues()) {
        for (const CZulValue& v : *values) {
            v.DumpAbsoluteName(out);
        }
    }
    out.Indent(-4);
}

// ---- root ----

bool CZulRootStruct::Create(CZulStruct*)
{
    // The root passes itself as the parent. Creation stops at the first failure, so later children
    // stay uncreated.
    for (const auto& child : mChildren) {
        if (!child->Create(this)) {
            return false;
        }
    }
    return true;
}

bool CZulRootStruct::SendMessage()
{
    // The children's results are not checked.
    for (const auto& child : mChildren) {
        child->SendMessage();
    }
    return true;
}

bool CZulRootStruct::ReceiveMessage(const CZulCorvanMessage& message)
{
    CZulAddress address;
    // The address arrives in nibbled form. A message with no data is rejected.
    address.SetNibbledAddress(message.Get(CZulCorvanMessage::FieldAddress));
    const std::vector<unsigned char> data = message.Get(CZulCorvanMessage::FieldData);
    if (data.empty()) {
        return false;
    }
    const CZulAddressRange range(address, address.Get() + static_cast<std::int32_t>(data.size()));
    std::vector<CZulValue*> values;
    ReceiveMessageR(range, data.data(), values);
    // False when no value was touched or there is no buffer manager to handle them.
    if (values.empty() || sBufferManager == nullptr) {
        return false;
    }
    return sBufferManager->ReceiveMessage(values);
}

std::unique_ptr<CZulStruct> CZulRootStruct::Clone() const
{
    auto copy = std::make_unique<CZulRootStruct>();
    copy->mSpec = mSpec;
    // Assigning the children deep-copies the subtree through CZulStructs' copy assignment.
    copy->mChildren = mChildren;
    copy->mMidiOut = mMidiOut;
    copy->mModified = mModified;
    return copy;
}

// ---- node ----

bool CZulNodeStruct::Create(CZulStruct* parent)
{
    // The parent is recorded even when the range check then fails.
    mParent = parent;
    if (!CheckInsideParent(parent)) {
        return false;
    }
    for (const auto& child : mChildren) {
        if (!child->Create(this)) {
            return false;
        }
    }
    return true;
}

bool CZulNodeStruct::SendMessage()
{
    for (const auto& child : mChildren) {
        child->SendMessage();
    }
    return true;
}

std::unique_ptr<CZulStruct> CZulNodeStruct::Clone() const
{
    auto copy = std::make_unique<CZulNodeStruct>();
    copy->mSpec = mSpec;
    copy->mChildren = mChildren;
    copy->mParent = mParent;
    return copy;
}

// ---- leaf ----

bool CZulLeafStruct::Create(CZulStruct* parent)
{
    mParent = parent;
    if (!CheckInsideParent(parent)) {
        return false;
    }
    const std::int32_t size = GetAddressRange().GetSize();
    // Only growth beyond the current data is reserved, so shrinking or creating again reserves
    // nothing.
    const std::size_t added = size > static_cast<std::int32_t>(mData.size()) ? static_cast<std::size_t>(size) - mData.size() : 0;
    // A negative size, one above kMaxDataSize, or a refused reservation fails before any bytes are
    // allocated.
    if (size < 0 || size > kMaxDataSize || (sBufferManager != nullptr && !sBufferManager->ReserveDataBytes(added))) {
        Report(FormatString("Struct %s size is too large.\n", GetAbsoluteName().c_str()));
        return false;
    }
    // New bytes start at zero, and existing bytes are kept.
    mData.resize(static_cast<std::size_t>(size), 0);
    for (CZulValue& v : mValues) {
        if (!v.Create(this)) {
            return false;
        }
    }
    return true;
}

bool CZulLeafStruct::ReceiveMessageR(const CZulAddressRange& range, const unsigned char* bytes,
                                     std::vector<CZulValue*>& values)
{
    CZulAddressRange relative;
    const unsigned char* slice = nullptr;
    if (!LocateInMessage(range, bytes, relative, slice)) {
        return false;
    }
    for (CZulValue& v : mValues) {
        // Partial overlaps count, so a value is collected even when the message touches only part
        // of it.
        if (Intersects(v.GetAddressRange(), relative)) {
            values.push_back(&v);
        }
    }
    const std::size_t from = static_cast<std::size_t>(relative.GetBegin().Get());
    const std::size_t count = static_cast<std::size_t>(relative.GetSize().Get());
    // Bytes are copied only when they fit. Otherwise the touched values are still collected but
    // the data is unchanged.
    if (from + count <= mData.size()) {
        std::copy_n(slice, count, mData.begin() + static_cast<std::ptrdiff_t>(from));
    }
    return true;
}

bool CZulLeafStruct::NameToValue(const CZulName& name, CZulValue*& value)
{
    CZulName rest;
    if (!StripOwnName(name, rest) || rest.empty()) {
        return false;
    }
    // Values are found by exact match on the rest of the name. A leaf has no deeper levels.
    for (CZulValue& v : mValues) {
        if (v.GetName() == rest) {
            value = &v;
            return true;
        }
    }
    return false;
}

bool CZulLeafStruct::NameToStruct(const CZulName& name, CZulStruct*& found)
{
    // A leaf matches only its whole name, not a relative remainder as the base lookup does.
    if (name == GetName()) {
        found = this;
        return true;
    }
    return false;
}

bool CZulLeafStruct::SendMessage()
{
    IZulRootStruct* root = GetRootStruct();
    IZulMidiOut* out = root != nullptr ? root->GetMidiOut() : nullptr;
    if (out == nullptr) {
        return false;
    }
    // The whole data block goes out as one DT1 message at the leaf's absolute begin, whichever
    // values changed.
    out->SendCorvanDt1Message(GetAbsoluteAddressRange().GetBegin(), mData);
    return true;
}

std::unique_ptr<CZulStruct> CZulLeafStruct::Clone() const
{
    auto copy = std::make_unique<CZulLeafStruct>();
    copy->mSpec = mSpec;
    copy->mValues = mValues;
    copy->mData = mData;
    copy->mParent = mParent;
    return copy;
}
