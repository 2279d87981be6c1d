/*
 * Converts addresses between the packed integer and byte lists, at either 7 bits per byte (the
 * SysEx form) or 8 bits per byte, and combines half-open ranges by overlap or hull. Script text
 * enters through ParseAddressBytes, which parses the bytes and packs them base-128 into the given
 * address.
 */
#include "GE/Zul/FrameWork/ZulAddress.h"

#include "GE/Zul/FrameWork/ZulString.h"

#include <algorithm>

void CZulAddress::SetNibbledAddress(const std::vector<unsigned char>& bytes)
{
    std::uint32_t v = 0;
    for (unsigned char b : bytes) {
        // Example: bytes 10 00 7F give (0x10 * 128 + 0) * 128 + 0x7F = 262271. Bytes are not
        // masked, so one above 0x7F carries into the next digit.
        v = v * 128u + b;
    }
    mValue = static_cast<std::int32_t>(v);
}

std::vector<unsigned char> CZulAddress::GetNibbledAddress(long size) const
{
    // The byte count is clamped to 1..4: zero or a negative size gives one byte, anything above
    // four gives four.
    const int count = size >= 4 ? 4 : (size <= 1 ? 1 : static_cast<int>(size));
    std::vector<unsigned char> bytes;
    const std::uint32_t v = static_cast<std::uint32_t>(mValue);
    for (int i = count - 1; i >= 0; --i) {
        // Each byte keeps 7 bits, so four bytes cover the low 28 bits and any higher bits are
        // dropped.
        bytes.push_back(static_cast<unsigned char>((v >> (7 * i)) & 0x7F));
    }
    return bytes;
}

void CZulAddress::SetAddress(const std::vector<unsigned char>& bytes)
{
    std::uint32_t v = 0;
    for (unsigned char b : bytes) {
        v = (v << 8) | b;
    }
    mValue = static_cast<std::int32_t>(v);
}

std::vector<unsigned char> CZulAddress::GetAddress(long size) const
{
    const int count = size >= 4 ? 4 : (size <= 1 ? 1 : static_cast<int>(size));
    std::vector<unsigned char> bytes;
    const std::uint32_t v = static_cast<std::uint32_t>(mValue);
    for (int i = count - 1; i >= 0; --i) {
        bytes.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
    }
    return bytes;
}

bool CZulAddressRange::Intersect(const CZulAddressRange& a, const CZulAddressRange& b)
{
    mBegin = std::max(a.mBegin.Get(), b.mBegin.Get());
    mEnd = std::min(a.mEnd.Get(), b.mEnd.Get());
    // Example: [0,10) and [10,20) store [10,10) and return false.
    return mBegin < mEnd;
}

bool CZulAddressRange::Union(const CZulAddressRange& a, const CZulAddressRange& b)
{
    // Touching ranges are not a gap because the end is exclusive: [0,10) and [10,20) give a.mEnd <
    // b.mBegin as 10 < 10, false, so the hull [0,20) is returned with false.
    const bool gap = a.mEnd < b.mBegin || b.mEnd < a.mBegin;
    mBegin = std::min(a.mBegin.Get(), b.mBegin.Get());
    mEnd = std::max(a.mEnd.Get(), b.mEnd.Get());
    return gap;
}

bool Intersects(const CZulAddressRange& a, const CZulAddressRange& b)
{
    // Strict comparisons, so ranges that only touch do not intersect.
    return a.GetBegin() < b.GetEnd() && b.GetBegin() < a.GetEnd();
}

bool ParseAddressBytes(const std::string& text, CZulAddress& address)
{
    std::vector<unsigned char> bytes;
    ParseString(text, bytes);
    // A list of more than four bytes is refused before packing and leaves the address unchanged.
    if (bytes.size() > 4) {
        return false;
    }
    address.SetNibbledAddress(bytes);
    return true;
}
