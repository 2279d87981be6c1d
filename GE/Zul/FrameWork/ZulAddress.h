#pragma once
// Device parameter addresses: the bytes of a SysEx address are the digits of a base-128
// number, so addresses add, subtract and compare as plain integers.

#include <cstdint>
#include <string>
#include <vector>

class CZulAddress {
public:
    CZulAddress() = default;
    CZulAddress(std::int32_t value) : mValue(value) {}

    operator std::int32_t() const { return mValue; }
    std::int32_t Get() const { return mValue; }

    // First byte most significant, 7 bits each.
    void SetNibbledAddress(const std::vector<unsigned char>& bytes);
    std::vector<unsigned char> GetNibbledAddress(long size) const;
    // The same with 8 bits per byte.
    void SetAddress(const std::vector<unsigned char>& bytes);
    std::vector<unsigned char> GetAddress(long size) const;

private:
    std::int32_t mValue = 0;
};

// Half-open range [begin, end).
class CZulAddressRange {
public:
    CZulAddressRange() = default;
    CZulAddressRange(const CZulAddress& begin, const CZulAddress& end) : mBegin(begin), mEnd(end) {}

    void SetAddress(const CZulAddress& begin, const CZulAddress& end) { mBegin = begin; mEnd = end; }
    void GetAddress(CZulAddress& begin, CZulAddress& end) const { begin = mBegin; end = mEnd; }
    const CZulAddress& GetBegin() const { return mBegin; }
    const CZulAddress& GetEnd() const { return mEnd; }

    bool Contains(const CZulAddress& a) const { return mBegin <= a && a < mEnd; }
    bool Contains(const CZulAddressRange& r) const { return mBegin <= r.mBegin && r.mEnd <= mEnd; }
    CZulAddress GetSize() const { return mEnd - mBegin; }

    // The overlap of a and b; true when it is not empty. Stored even when empty or inverted.
    bool Intersect(const CZulAddressRange& a, const CZulAddressRange& b);
    // The hull of a and b; true when a gap separates them.
    bool Union(const CZulAddressRange& a, const CZulAddressRange& b);

    bool operator==(const CZulAddressRange&) const = default;

private:
    CZulAddress mBegin;
    CZulAddress mEnd;
};

bool Intersects(const CZulAddressRange& a, const CZulAddressRange& b);

// A script address or size byte list ("10 00 7F"): at most four bytes, so the packed address
// stays within 28 bits plus carries and never overflows. False for a longer list; an empty list is 0.
bool ParseAddressBytes(const std::string& text, CZulAddress& address);
