// Dotted names and packed 7-bit addresses.

#include "GE/Zul/FrameWork/ZulAddress.h"
#include "GE/Zul/FrameWork/ZulName.h"

#include <gtest/gtest.h>

TEST(ZulName, RelativeAndSubNames)
{
    struct Case {
        const char* mName;
        const char* mPrefix;
        bool mBelow;
        const char* mRest;
    };
    // Each case gives a name, a prefix, whether the name lies at or below the prefix, and the rest
    // expected. A match must end at a dot boundary or at the end of the name: "vs.c", "vsx" and
    // "vs." do not count as below their prefixes. Equal names match with an empty rest.
    const Case cases[] = {
        {"vs.common.tempo", "vs", true, "common.tempo"}, {"vs.common.tempo", "vs.common", true, "tempo"},
        {"vs.common.tempo", "vs.common.tempo", true, ""}, {"vs.common.tempo", "vs.c", false, "-"},
        {"vsx", "vs", false, "-"},                         {"vs.", "vs", false, "-"},
    };
    for (const Case& c : cases) {
        // The rest starts as "-". For refused prefixes the expected rest is "-", so a refused
        // prefix leaves the output argument unchanged.
        CZulName rest("-");
        EXPECT_EQ(CZulName(c.mName).GetRelativeName(CZulName(c.mPrefix), rest), c.mBelow) << c.mName;
        EXPECT_EQ(rest, c.mRest) << c.mName;
    }
    const CZulName abc("a.b.c");
    // GetSubName takes a start component and a count. A count of -1 runs to the end, a count past
    // the end is clipped, and a start past the end or a count of 0 yields an empty name.
    EXPECT_EQ(abc.GetSubName(1, 1), "b");
    EXPECT_EQ(abc.GetSubName(0, 2), "a.b");
    EXPECT_EQ(abc.GetSubName(1, -1), "b.c");
    EXPECT_EQ(abc.GetSubName(2, 5), "c");
    EXPECT_EQ(abc.GetSubName(3, 1), "");
    EXPECT_EQ(abc.GetSubName(0, 0), "");
    EXPECT_EQ(CZulName("a..b").GetSubName(1, 1), ".b");
}

TEST(ZulAddress, PackingAndRanges)
{
    CZulAddress a;
    // Each byte carries 7 bits, with the first byte the most significant: 1*128^3 + 0*128^2 +
    // 127*128 + 127 = 2113535.
    a.SetNibbledAddress({0x01, 0x00, 0x7F, 0x7F});
    EXPECT_EQ(a.Get(), 2113535);
    EXPECT_EQ(a.GetNibbledAddress(4), (std::vector<unsigned char>{0x01, 0x00, 0x7F, 0x7F}));
    EXPECT_EQ(a.GetNibbledAddress(2), (std::vector<unsigned char>{0x7F, 0x7F}));
    // A length of 0 still yields one byte, the lowest.
    EXPECT_EQ(a.GetNibbledAddress(0), (std::vector<unsigned char>{0x7F}));
    CZulAddress carry;
    carry.SetNibbledAddress({0x00, 0x00, 0x7F});
    // Adding 1 to {00, 00, 7F} carries into the next 7-bit byte: 127+1 = 128 = {00, 01, 00}.
    EXPECT_EQ(CZulAddress(carry + 1).GetNibbledAddress(3), (std::vector<unsigned char>{0x00, 0x01, 0x00}));

    const CZulAddressRange empty(5, 5);
    // A range whose begin equals its end contains no address. The free Intersects still reports an
    // overlap between (5, 5) and (0, 10).
    EXPECT_FALSE(empty.Contains(CZulAddress(5)));
    EXPECT_TRUE(Intersects(empty, CZulAddressRange(0, 10)));
    CZulAddressRange r;
    // Disjoint ranges make Intersect return false and leave r with its begin past its end.
    EXPECT_FALSE(r.Intersect(CZulAddressRange(0, 10), CZulAddressRange(20, 30)));
    EXPECT_GT(r.GetBegin(), r.GetEnd());
    // Union returns false when the ranges meet at 10 and writes their span (0, 20) into r. With
    // the gap between 10 and 11 it returns true.
    EXPECT_FALSE(r.Union(CZulAddressRange(0, 10), CZulAddressRange(10, 20)));
    EXPECT_EQ(r, CZulAddressRange(0, 20));
    EXPECT_TRUE(r.Union(CZulAddressRange(0, 10), CZulAddressRange(11, 20)));
}
