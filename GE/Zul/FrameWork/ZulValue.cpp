/*
 * Binds a typed value to a window of its parent struct's bytes and moves numbers and text in and
 * out of it. Value definitions from the script are read by ConvertFromElementDefs into a
 * CZulValueSpec, which CZulValueSpecs interns so that equal descriptions share one object. Create
 * must run after a spec is set, because it places mData from the spec's range. Until then, every
 * getter returns zero or empty and every setter does nothing. Integers are packed big-endian into
 * bytes that carry 7 or 4 bits each.
 */
#include "GE/Zul/FrameWork/ZulValue.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <tuple>

// ---- spec ----

long CZulValueSpec::ConvertIndexToInteger(long index) const
{
    // With a number table, the index is mapped through the table. Otherwise indices count up from
    // mLower, so with mLower -64, index 0 is integer -64.
    if (mNumberTable != nullptr) {
        return mNumberTable->ConvertIntegerToElement(index);
    }
    return mLower + index;
}

long CZulValueSpec::ConvertIntegerToIndex(long integer) const
{
    if (mNumberTable != nullptr) {
        // The inverse of ConvertIndexToInteger: through the table, or as an offset from mLower.
        return mNumberTable->ConvertElementToInteger(integer);
    }
    return integer - mLower;
}

long CZulValueSpec::GetIndexRange() const
{
    if (mNumberTable != nullptr) {
        return mNumberTable->GetElementCount();
    }
    // Computed in long so the span of two int32 bounds cannot overflow. Bounds 0..127 give 128
    // indices.
    return static_cast<long>(mUpper) - mLower + 1;
}

CZulValueSpec::EType CZulValueSpec::ToType(const std::string& text)
{
    // A name's position in this list is its enum value, so the order must match EType.
    // TypeIntegers and TypeUnknown have no name here.
    static const char* const kNames[] = {"int1x7", "int2x7", "int3x7", "int5x7",
                                         "int2x4", "int3x4", "int4x4", "string"};
    // An empty type text means int1x7.
    if (text.empty()) {
        return TypeInt1x7;
    }
    for (int i = 0; i < 8; ++i) {
        if (text == kNames[i]) {
            return static_cast<EType>(i);
        }
    }
    return TypeUnknown;
}

CZulAddress CZulValueSpec::ToValidSize(EType type)
{
    // Byte counts of the seven integer types in enum order. String and later types get 0, so their
    // size has to come from a size tag.
    static const std::int32_t kSizes[] = {1, 2, 3, 5, 2, 3, 4};
    return type <= TypeInt4x4 ? kSizes[type] : 0;
}

bool CZulValueSpec::operator<(const CZulValueSpec& o) const
{
    // Compares every field lexicographically, the number table pointer included, so two specs are
    // equal only when all fields match. CZulValueSpecs interns with this order.
    return std::tie(mName, mRange.GetBegin(), mRange.GetEnd(), mType, mLower, mUpper, mDefault, mDefaultText,
                    mNumberTable) < std::tie(o.mName, o.mRange.GetBegin(), o.mRange.GetEnd(), o.mType, o.mLower,
                                              o.mUpper, o.mDefault, o.mDefaultText, o.mNumberTable);
}

const CZulValueSpec* CZulValueSpecs::Insert(std::unique_ptr<CZulValueSpec>& spec)
{
    const auto it = mSet.find(spec.get());
    if (it != mSet.end()) {
        return *it;
    }
    // Taken before the move empties spec. The object stays at its heap address inside the vector
    // even when the vector grows, so the pointer held in the set stays valid.
    const CZulValueSpec* kept = spec.get();
    mSpecs.push_back(std::move(spec));
    mSet.insert(kept);
    return kept;
}

void CZulValueSpecs::Initialize()
{
    // The set is cleared before the specs are destroyed, so it never holds freed pointers. Every
    // pointer that Insert returned is invalid afterwards.
    mSet.clear();
    mSpecs.clear();
}

// ---- number readers ----

void ConvertSignedToUnsigned(CZulValueSpec::EType type, long& value)
{
    // Adds the half range of the type, so a signed offset becomes a raw value centred on the
    // midpoint. For example, -10 for int1x7 gives 54, and 0 for int2x4 gives 128. Other types are
    // left unchanged.
    switch (type) {
    case CZulValueSpec::TypeInt1x7:
        value += 64;
        break;
    case CZulValueSpec::TypeInt2x4:
        value += 128;
        break;
    case CZulValueSpec::TypeInt3x4:
        value += 2048;
        break;
    case CZulValueSpec::TypeInt4x4:
        value += 32768;
        break;
    default:
        break;
    }
}

bool ParseString(CZulValueSpec::EType type, const std::string& text, long& value)
{
    long v = 0;
    // ReadLong yields null on failure, and otherwise the position just after the number.
    const char* p = ReadLong(text.c_str(), v);
    if (p == nullptr) {
        return false;
    }
    // Accepts a bare number, or a number followed only by S.
    if (*p == '\0') {
        value = v;
        return true;
    }
    if (*p == 'S' && p[1] == '\0') {
        ConvertSignedToUnsigned(type, v);
        value = v;
        return true;
    }
    return false;
}

bool ParseString(CZulValueSpec::EType type, const std::string& text, long& lower, long& upper)
{
    const char* s = text.c_str();
    long a = 0;
    long b = 0;
    const char* p = ReadLong(s, a);
    if (p == nullptr) {
        return false;
    }
    // Forms handled: a,b and a,b with S after b, here; aS,b and aS,bS below. For example,
    // "-64S,63S" for int1x7 gives 0..127.
    if (*p == ',') {
        const char* q = ReadLong(p + 1, b);
        if (q != nullptr) {
            if (*q == '\0') {
                lower = a;
                upper = b;
                return true;
            }
            if (*q == 'S') {
                ConvertSignedToUnsigned(type, b);
                lower = a;
                upper = b;
                return true;
            }
            return false;
        }
    }
    // A first number followed directly by "S".
    if (*p != 'S' || p[1] != ',') {
        return false;
    }
    // Skips the S and the comma.
    const char* q = ReadLong(p + 2, b);
    if (q == nullptr) {
        return false;
    }
    // Only the number marked with S is converted, so in "10S,100" the upper bound stays 100.
    ConvertSignedToUnsigned(type, a);
    if (*q == 'S') {
        ConvertSignedToUnsigned(type, b);
    } else if (*q != '\0') {
        return false;
    }
    lower = a;
    upper = b;
    return true;
}

// ---- value ----

namespace {
// Returned by reference when a value has no spec, so GetName and GetAddressRange always have
// something to refer to.
const CZulName sNoValueName;
const CZulAddressRange sNoValueRange;
} // namespace

const CZulName& CZulValue::GetName() const
{
    return mSpec != nullptr ? mSpec->mName : sNoValueName;
}

const CZulAddressRange& CZulValue::GetAddressRange() const
{
    return mSpec != nullptr ? mSpec->mRange : sNoValueRange;
}

const CZulStruct* CZulValue::GetParentStruct() const
{
    return mParent;
}

CZulStruct* CZulValue::ParentStruct() const
{
    return mParent;
}

std::size_t CZulValue::GetSize() const
{
    const std::int32_t size = GetAddressRange().GetSize();
    // A negative size counts as zero, so copy lengths below never go negative.
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

bool CZulValue::Create(CZulStruct* parent)
{
    // mData is reset first, so on any failure the value stays unbound and all getters and setters
    // are no-ops.
    mParent = parent;
    mData = nullptr;
    std::vector<unsigned char>* data = parent != nullptr ? parent->GetData() : nullptr;
    const CZulAddressRange& range = GetAddressRange();
    // The range is an offset within the parent's data. It must end inside both the parent's
    // address range size and the data vector, so with a parent of size 16 a range 14..18 is
    // refused.
    if (data == nullptr || mSpec == nullptr || range.GetEnd() > parent->GetAddressRange().GetSize() ||
        range.GetBegin() < 0 || static_cast<std::size_t>(range.GetEnd().Get()) > data->size()) {
        if (CZulTextOut* out = GetMonitorOut()) {
            out->Write("Value address range exceeds parent struct's one. : %s\n", GetAbsoluteName().c_str());
        }
        return false;
    }
    // Points into the parent's vector, so it is valid only while that vector keeps its storage.
    mData = data->data() + range.GetBegin().Get();
    return true;
}

int CZulValue::GetType() const
{
    if (mSpec == nullptr) {
        return KindInteger;
    }
    // Only string and integers specs differ; every other type, unknown included, counts as
    // integer.
    switch (mSpec->mType) {
    case CZulValueSpec::TypeString:
        return KindString;
    case CZulValueSpec::TypeIntegers:
        return KindIntegers;
    default:
        return KindInteger;
    }
}

long CZulValue::GetInteger() const
{
    if (mData == nullptr || mSpec == nullptr) {
        return 0;
    }
    const unsigned char* b = mData;
    std::uint32_t v = 0;
    // For example, int2x7 bytes 0x01 0x05 read as 1*128+5 = 133, and int3x4 bytes 1 2 3 read as
    // 0x123 = 291. Int1x7 takes the whole byte unmasked.
    switch (mSpec->mType) {
    case CZulValueSpec::TypeInt1x7:
        v = b[0];
        break;
    case CZulValueSpec::TypeInt2x7:
        v = (std::uint32_t{b[0]} << 7) | b[1];
        break;
    case CZulValueSpec::TypeInt3x7:
        v = (std::uint32_t{b[0]} << 14) | (std::uint32_t{b[1]} << 7) | b[2];
        break;
    case CZulValueSpec::TypeInt5x7:
        v = (std::uint32_t{b[0]} << 28) | (std::uint32_t{b[1]} << 21) | (std::uint32_t{b[2]} << 14) |
            (std::uint32_t{b[3]} << 7) | b[4];
        break;
    case CZulValueSpec::TypeInt2x4:
        v = (std::uint32_t{b[0]} << 4) | b[1];
        break;
    case CZulValueSpec::TypeInt3x4:
        v = (std::uint32_t{b[0]} << 8) | (std::uint32_t{b[1]} << 4) | b[2];
        break;
    case CZulValueSpec::TypeInt4x4:
        v = (std::uint32_t{b[0]} << 12) | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 4) | b[3];
        break;
    default:
        return 0;
    }
    // Int5x7 can fill all 32 bits, so values with the top bit set come back negative.
    return static_cast<std::int32_t>(v);
}

void CZulValue::SetIntegerDirect(long value)
{
    if (mData == nullptr || mSpec == nullptr) {
        return;
    }
    // Truncated to 32 bits, and then each byte keeps only its 7 or 4 bits, so larger values wrap.
    // In int2x4, 300 (0x12C) stores 2 and 12 and reads back as 44.
    const std::int32_t v = static_cast<std::int32_t>(value);
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    unsigned char* b = mData;
    auto seven = [u](int shift) { return static_cast<unsigned char>((u >> shift) & 0x7F); };
    auto four = [u](int shift) { return static_cast<unsigned char>((u >> shift) & 0x0F); };
    switch (mSpec->mType) {
    case CZulValueSpec::TypeInt1x7:
        // Stores the full low byte, not seven bits, matching GetInteger.
        b[0] = static_cast<unsigned char>(u & 0xFF);
        break;
    case CZulValueSpec::TypeInt2x7:
        b[0] = seven(7);
        b[1] = seven(0);
        break;
    case CZulValueSpec::TypeInt3x7:
        b[0] = seven(14);
        b[1] = seven(7);
        b[2] = seven(0);
        break;
    case CZulValueSpec::TypeInt5x7:
        // Shifts the signed value, so -1 stores 0x7F in all five bytes and reads back as -1.
        b[0] = static_cast<unsigned char>((v >> 28) & 0x7F);
        b[1] = seven(21);
        b[2] = seven(14);
        b[3] = seven(7);
        b[4] = seven(0);
        break;
    case CZulValueSpec::TypeInt2x4:
        b[0] = four(4);
        b[1] = four(0);
        break;
    case CZulValueSpec::TypeInt3x4:
        b[0] = four(8);
        b[1] = four(4);
        b[2] = four(0);
        break;
    case CZulValueSpec::TypeInt4x4:
        b[0] = four(12);
        b[1] = four(8);
        b[2] = four(4);
        b[3] = four(0);
        break;
    default:
        break;
    }
}

namespace {

// std::clamp needs lo <= hi, so bounds given in reverse are swapped, and 100..0 clamps as 0..100.
void OrderedBounds(const CZulValueSpec& spec, long& lo, long& hi)
{
    lo = spec.mLower;
    hi = spec.mUpper;
    if (lo > hi) {
        std::swap(lo, hi);
    }
}

} // namespace

void CZulValue::SetIntegerC(long value)
{
    if (mSpec == nullptr) {
        return;
    }
    long lo = 0;
    long hi = 0;
    OrderedBounds(*mSpec, lo, hi);
    // With bounds 0..127, 200 stores 127 and -5 stores 0.
    SetIntegerDirect(std::clamp(value, lo, hi));
}

void CZulValue::SetIndexDirect(long index)
{
    if (mSpec != nullptr) {
        // The index is not checked, and the mapped integer is stored unclamped.
        SetIntegerDirect(mSpec->ConvertIndexToInteger(index));
    }
}

void CZulValue::SetIndexC(long index)
{
    if (mSpec != nullptr) {
        // Clamping applies to the integer after mapping, not to the index.
        SetIntegerC(mSpec->ConvertIndexToInteger(index));
    }
}

long CZulValue::GetIndex() const
{
    // Reads the stored integer and maps it back to an index; gives 0 without a spec.
    return mSpec != nullptr ? mSpec->ConvertIntegerToIndex(GetInteger()) : 0;
}

std::string CZulValue::GetString() const
{
    if (mData == nullptr) {
        return std::string();
    }
    // Exactly GetSize bytes, zero bytes included; no terminator is looked for.
    return std::string(reinterpret_cast<const char*>(mData), GetSize());
}

void CZulValue::SetStringDirect(const std::string& text)
{
    if (mData == nullptr) {
        return;
    }
    // A shorter text leaves the remaining bytes as they were. A longer one is cut at the size.
    std::copy_n(text.begin(), std::min(text.size(), GetSize()), mData);
}

void CZulValue::SetStringC(const std::string& text)
{
    if (mSpec == nullptr) {
        return;
    }
    std::string t = text;
    // Padded with the lower-bound character, which is 32 for string types unless a range tag
    // changed it, so every byte gets written.
    t.resize(GetSize(), static_cast<char>(mSpec->mLower));
    long lo = 0;
    long hi = 0;
    OrderedBounds(*mSpec, lo, hi);
    // Each byte is clamped as unsigned: with 32..127, a tab (9) becomes 32 and byte 200 becomes
    // 127.
    for (char& c : t) {
        c = static_cast<char>(std::clamp(static_cast<long>(static_cast<unsigned char>(c)), lo, hi));
    }
    SetStringDirect(t);
}

void CZulValue::SetIntegers(const std::vector<long>&) {}

std::vector<long> CZulValue::GetIntegers() const
{
    return {};
}

bool CZulValue::SendMessageDirect()
{
    IZulRootStruct* root = GetRootStruct();
    IZulMidiOut* out = root != nullptr ? root->GetMidiOut() : nullptr;
    if (out == nullptr || mData == nullptr) {
        return false;
    }
    // Sends a copy of the current bytes at the value's absolute start address. Nothing is sent,
    // and false is returned, when there is no MIDI output or the value is unbound.
    const std::vector<unsigned char> bytes(mData, mData + GetSize());
    out->SendCorvanDt1Message(GetAbsoluteAddressRange().GetBegin(), bytes);
    return true;
}

void CZulValue::RevertToDefaultDirect()
{
    if (mSpec == nullptr) {
        return;
    }
    // String defaults go through SetStringC, so they are padded and clamped. Integer defaults are
    // stored directly, since ConvertFromElementDefs checked them against the bounds.
    switch (GetType()) {
    case KindString:
        SetStringC(mSpec->mDefaultText);
        break;
    case KindIntegers:
        SetIntegers({mSpec->mDefault});
        break;
    default:
        SetIntegerDirect(mSpec->mDefault);
        break;
    }
}

void CZulValue::Dump(CZulTextOut& out) const
{
    CZulBuffer::Dump(out);
    if (mSpec == nullptr) {
        return;
    }
    // Balanced by the Indent(-4) at the end.
    out.Indent(4);
    out.Write("type=%d, range=%ld %ld, ", static_cast<int>(mSpec->mType), static_cast<long>(mSpec->mLower),
              static_cast<long>(mSpec->mUpper));
    if (mSpec->IsInteger()) {
        out.Write("default=%ld, value=%ld\n", static_cast<long>(mSpec->mDefault), GetInteger());
    } else if (mSpec->mType == CZulValueSpec::TypeString) {
        out.Write("default=" + mSpec->mDefaultText + ", value=" + GetString() + "\n");
    }
    out.Indent(-4);
}

void CZulValue::DumpAbsoluteName(CZulTextOut& out) const
{
    out.Indent(4);
    CZulBuffer::DumpAbsoluteName(out);
    out.Indent(-4);
}

bool CZulValue::ConvertFromElementDefs(const std::string& typeText, CZulElementDefs& elements,
                                       const CZulAddress& defaultAddress)
{
    CZulTextOut* monitor = GetMonitorOut();
    // Messages go out only when a monitor exists; each failure below also returns false.
    auto report = [monitor](const std::string& text) {
        if (monitor != nullptr) {
            monitor->Write(text);
        }
    };
    // Cleared first, so a failed read leaves the value without a spec.
    mSpec = nullptr;
    auto spec = std::make_unique<CZulValueSpec>();
    std::string name;
    if (TakeElement(elements, "name", name)) {
        spec->mName = name;
    }
    const std::string& n = spec->mName;
    spec->mType = CZulValueSpec::ToType(typeText);
    if (spec->mType == CZulValueSpec::TypeUnknown) {
        report(FormatString("Value type is unknown. : %s : %s\n", n.c_str(), typeText.c_str()));
        return false;
    }
    // The address falls back to defaultAddress, and the size to the type's size. That size is 0
    // for strings, so a string without a size tag gets an empty range.
    CZulAddress address = defaultAddress;
    CZulAddress size = CZulValueSpec::ToValidSize(spec->mType);
    if (spec->mType == CZulValueSpec::TypeString) {
        // Set before the loop so a range tag can still override it. Integer types keep 0..127 with
        // default 64.
        spec->mLower = 32;
        spec->mUpper = 127;
    }
    // Recognised tags are erased as they are consumed, and the rest stay in elements for the
    // caller. A repeated tag overwrites the earlier one.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& tag = it->mName;
        const std::string& content = it->mContent;
        if (tag == "address") {
            if (!ParseAddressBytes(content, address)) {
                report(FormatString("Value address is invalid. : %s : %s\n", n.c_str(), content.c_str()));
                return false;
            }
        } else if (tag == "size") {
            if (!ParseAddressBytes(content, size)) {
                report(FormatString("Value size is invalid. : %s : %s\n", n.c_str(), content.c_str()));
                return false;
            }
        } else if (tag == "range") {
            long lower = 0;
            long upper = 0;
            // The S suffix is read relative to the type, so "-64S,63S" for int1x7 gives 0..127.
            if (!ParseString(spec->mType, content, lower, upper)) {
                report(FormatString("Value range is invalid. : %s : %s\n", n.c_str(), content.c_str()));
                return false;
            }
            spec->mLower = static_cast<std::int32_t>(lower);
            spec->mUpper = static_cast<std::int32_t>(upper);
        } else if (tag == "default") {
            if (spec->mType == CZulValueSpec::TypeString) {
                spec->mDefaultText = content;
            } else {
                long value = 0;
                // The same S rule applies, so "0S" for int1x7 gives default 64.
                if (!ParseString(spec->mType, content, value)) {
                    report(FormatString("Value default is invalid. : %s : %s\n", n.c_str(), content.c_str()));
                    return false;
                }
                spec->mDefault = static_cast<std::int32_t>(value);
            }
        } else if (tag == "numberTableRef") {
            CZulResourceManager* resources = GetResourceManager();
            const CZulIntegerTable* table = resources != nullptr ? resources->FindNumberTable(content) : nullptr;
            if (table == nullptr) {
                report(FormatString("Unable to find number table. : %s : %s.\n", n.c_str(), content.c_str()));
                return false;
            }
            spec->mNumberTable = table;
        } else {
            ++it;
            continue;
        }
        // erase returns the next element, which is why handled tags skip the increment.
        it = elements.erase(it);
    }
    // The end is summed in 64 bits, so an address plus size beyond INT32_MAX is caught instead of
    // wrapping.
    const std::int64_t end = static_cast<std::int64_t>(address.Get()) + size.Get();
    if (end > INT32_MAX) {
        report(FormatString("Value address is invalid. : %s : %s\n", n.c_str(), "out of range"));
        return false;
    }
    spec->mRange = CZulAddressRange(address, static_cast<std::int32_t>(end));
    if (spec->IsInteger()) {
        // Integer sizes are fixed by the type, so a size tag has to agree with it.
        if (size != CZulValueSpec::ToValidSize(spec->mType)) {
            report(FormatString("Value size does not match its type. : %s : %s\n", n.c_str(), typeText.c_str()));
            return false;
        }
        // Checked against mLower and mUpper as written, without swapping them.
        if (spec->mDefault < spec->mLower || spec->mDefault > spec->mUpper) {
            report(FormatString("Value default is out of range [%ld,%ld]. : %s : %ld\n",
                                static_cast<long>(spec->mLower), static_cast<long>(spec->mUpper), n.c_str(),
                                static_cast<long>(spec->mDefault)));
            return false;
        }
    } else if (spec->mType == CZulValueSpec::TypeString) {
        // The default text may not be longer than the size; a shorter one is padded when reverted.
        if (static_cast<std::int64_t>(spec->mDefaultText.size()) > size.Get()) {
            report(FormatString("Value default is too long. : %s : %s\n", n.c_str(), spec->mDefaultText.c_str()));
            return false;
        }
    }
    // Without a buffer manager, the spec is dropped and the value stays without one.
    CZulValueSpecs* specs = sBufferManager != nullptr ? &sBufferManager->ValueSpecs() : nullptr;
    if (specs == nullptr) {
        return false;
    }
    // If an equal spec is already held, that one is returned and the new spec is freed when spec
    // leaves scope.
    mSpec = specs->Insert(spec);
    return true;
}
