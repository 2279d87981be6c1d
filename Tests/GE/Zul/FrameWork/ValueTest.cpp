// Value encodings, checked and unchecked setters and the readers of value definitions.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulBufferAccessor.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <gtest/gtest.h>

namespace {

// One root r of type R holds l of type L. Its values cover each integer encoding, a four-byte
// string, a plain ranged value and one that uses number table t.
const char* const kValueScript = R"(
<numberTable><name>t</name><table>0,5,10</table></numberTable>
<structType><type>R</type><name>r</name><struct><type>L</type></struct></structType>
<structType><type>L</type><name>l</name>
  <value><type>int1x7</type><name>i1</name><range>0,255</range><default>0</default></value>
  <value><type>int2x7</type><name>i2</name><range>0,16383</range><default>0</default></value>
  <value><type>int3x7</type><name>i3</name><range>0,1000000</range><default>0</default></value>
  <value><type>int5x7</type><name>i5</name><range>-10,10</range><default>0</default></value>
  <value><type>int2x4</type><name>n2</name><range>0,255</range><default>0</default></value>
  <value><type>int3x4</type><name>n3</name><range>0,4095</range><default>0</default></value>
  <value><type>int4x4</type><name>n4</name><range>0,65535</range><default>0</default></value>
  <value><type>string</type><name>s</name><size>04</size><default>ab</default></value>
  <value><name>b</name><range>10,20</range><default>10</default></value>
  <value><name>tab</name><range>0,10</range><default>0</default><numberTableRef>t</numberTableRef></value>
</structType>
<struct><type>R</type></struct>
)";

// Builds the script before each test. V returns r.l.<name> by reference, so the name must exist in
// L.
class Values : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mFramework.Build(kValueScript)) << mFramework.mMonitor; }
    CZulValue& V(const char* name) { return *mFramework.Value(std::string("r.l.") + name); }
    static std::vector<unsigned char> Bytes(const CZulValue& v)
    {
        // Copies every byte in the value's address range.
        return std::vector<unsigned char>(v.GetData(), v.GetData() + v.GetAddressRange().GetSize());
    }
    CTestFramework mFramework;
};

} // namespace

TEST_F(Values, IntegerEncodings)
{
    struct Case {
        const char* mName;
        long mWrite;
        std::vector<unsigned char> mBytes;
        long mRead;
    };
    // int2x7 stores 7 bits per byte, high first: 300 = 2 * 128 + 44 gives 02 2C. 20000 does not
    // fit 14 bits, so only 20000 - 16384 = 3616 = 0x1C * 128 + 0x20 is kept. int5x7 fills the
    // sign, so -1 is all 7F, and the intNx4 types store one nibble per byte.
    const Case cases[] = {
        {"i1", 200, {0xC8}, 200},
        {"i2", 300, {0x02, 0x2C}, 300},
        {"i2", 20000, {0x1C, 0x20}, 3616},
        {"i3", 1000000, {0x3D, 0x04, 0x40}, 1000000},
        {"i5", -1, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F}, -1},
        {"i5", 123456789, {0x00, 0x3A, 0x6F, 0x1A, 0x15}, 123456789},
        {"n2", 0xAB, {0x0A, 0x0B}, 0xAB},
        {"n3", 0x123, {1, 2, 3}, 0x123},
        {"n4", 0x1234, {1, 2, 3, 4}, 0x1234},
    };
    for (const Case& c : cases) {
        CZulValue& v = V(c.mName);
        v.SetIntegerDirect(c.mWrite);
        EXPECT_EQ(Bytes(v), c.mBytes) << c.mName << " " << c.mWrite;
        EXPECT_EQ(v.GetInteger(), c.mRead) << c.mName << " " << c.mWrite;
    }
}

TEST_F(Values, CheckedSettersClampAndIndexesConvert)
{
    CZulValue& b = V("b");
    // Clamped into 10..20; SetIndexC counts from the lower bound, so index 5 is 10 + 5 = 15.
    b.SetIntegerC(500);
    EXPECT_EQ(b.GetInteger(), 20);
    b.SetIntegerC(-3);
    EXPECT_EQ(b.GetInteger(), 10);
    b.SetIndexC(5);
    EXPECT_EQ(b.GetInteger(), 15);
    EXPECT_EQ(b.GetIndex(), 5);
    // Reversed bounds are ordered before clamping.
    CZulValue reversed = b;
    CZulValueSpec reversedSpec = *b.Spec();
    reversedSpec.mLower = 127;
    reversedSpec.mUpper = 0;
    reversed.SetSpec(&reversedSpec);
    // The bounds 127..0 are ordered to 0..127, so 500 clamps to 127.
    reversed.SetIntegerC(500);
    EXPECT_EQ(reversed.GetInteger(), 127);

    CZulValue& tab = V("tab");
    const CZulValueSpec& spec = *tab.Spec();
    // Table t holds 0, 5 and 10, so index 2 reads 10 and the index range is the three entries.
    EXPECT_EQ(spec.ConvertIndexToInteger(2), 10);
    EXPECT_EQ(spec.ConvertIntegerToIndex(7), 3);
    EXPECT_EQ(spec.GetIndexRange(), 3);
    // Indexes outside the table are clamped into it, never read past it.
    EXPECT_EQ(spec.ConvertIndexToInteger(99), 10);
    EXPECT_EQ(spec.ConvertIndexToInteger(-1), 0);

    CZulValue& s = V("s");
    // The size 04 string is space-padded, so default ab reads "ab  ". SetStringC cuts to four
    // bytes and turns a tab into a space; SetStringDirect writes only its own bytes and keeps the
    // rest.
    EXPECT_EQ(s.GetString(), "ab  ");
    s.SetStringC("abcdef");
    EXPECT_EQ(s.GetString(), "abcd");
    s.SetStringC("a\tb");
    EXPECT_EQ(s.GetString(), "a b ");
    s.SetStringDirect("Z");
    EXPECT_EQ(s.GetString(), "Z b ");
    EXPECT_EQ(s.GetType(), CZulValue::KindString);
    EXPECT_EQ(s.GetInteger(), 0);
}

TEST(ZulValueReaders, DefaultsAndRanges)
{
    struct DefaultCase {
        CZulValueSpec::EType mType;
        const char* mText;
        bool mOk;
        long mValue;
    };
    // An S suffix is read per type: for int3x4, "10S" gives 2058, which is 10 offset by 2048,
    // while for int2x7 it gives 10. A trailing space or text after S fails.
    const DefaultCase defaults[] = {
        {CZulValueSpec::TypeInt3x4, "10S", true, 2058}, {CZulValueSpec::TypeInt2x7, "10S", true, 10},
        {CZulValueSpec::TypeInt1x7, "64 ", false, 0},   {CZulValueSpec::TypeInt1x7, "0x40", true, 64},
        {CZulValueSpec::TypeInt1x7, "1S2", false, 0},   {CZulValueSpec::TypeInt1x7, "x", false, 0},
    };
    for (const DefaultCase& c : defaults) {
        long v = 0;
        EXPECT_EQ(ParseString(c.mType, c.mText, v), c.mOk) << c.mText;
        EXPECT_EQ(v, c.mValue) << c.mText;
    }
    struct RangeCase {
        const char* mText;
        bool mOk;
        long mLower;
        long mUpper;
    };
    // For int1x7 every accepted form, with or without S bounds, yields 0..127. A space next to the
    // comma, a trailing space or a single number fails.
    const RangeCase ranges[] = {
        {"-64S,63S", true, 0, 127}, {"0,127", true, 0, 127}, {"0,63S", true, 0, 127},
        {"-64S,127", true, 0, 127}, {"0,127 ", false, 0, 0}, {"0 ,1", false, 0, 0},
        {"5", false, 0, 0},
    };
    for (const RangeCase& c : ranges) {
        long lower = 0;
        long upper = 0;
        EXPECT_EQ(ParseString(CZulValueSpec::TypeInt1x7, c.mText, lower, upper), c.mOk) << c.mText;
        EXPECT_EQ(lower, c.mLower) << c.mText;
        EXPECT_EQ(upper, c.mUpper) << c.mText;
    }
}

namespace {

// Binds three groups of value pointers from name patterns when the accessor is initialized,
// against either the buffer manager or a root struct.
class CAccessor : public CZulBufferAccessor {
public:
    CZulValue* mSingle = nullptr;
    CZulValue* mFamily[3] = {nullptr, nullptr, nullptr};
    CZulValue* mGrid[4] = {nullptr, nullptr, nullptr, nullptr};

protected:
    void ImplementInterface() override
    {
        InitializeAccessor<CZulValue>("r.l.i%d", &mSingle, 1, 1, 1);
        InitializeAccessor<CZulValue>("r.l.n%d", mFamily, 1, 1, 3);
        InitializeAccessor<CZulValue>("r.l.%c%d", mGrid, 1, 2, 2);
    }
};

} // namespace

TEST_F(Values, AccessorBindsPatternFamilies)
{
    CAccessor accessor;
    accessor.Initialize(mFramework.mZul->mBufferManager);
    // The pattern without a digit is used as written, so r.l.i%d is looked up unformatted and
    // finds nothing.
    EXPECT_EQ(accessor.mSingle, nullptr); // looked up literally
    EXPECT_EQ(accessor.mFamily[0], nullptr);
    // Each family slot gets n followed by its own index, so slot 0 would be n0 and slot 2 is n2.
    EXPECT_EQ(accessor.mFamily[2], &V("n2"));
    // j formats the letter code, k the digit: "r.l.\0" and "r.l.\1" find nothing.
    EXPECT_EQ(accessor.mGrid[0], nullptr);

    CAccessor byRoot;
    // Initializing from the first root struct instead of the buffer manager resolves the same full
    // names.
    byRoot.Initialize(*dynamic_cast<CZulRootStruct*>(mFramework.mZul->mBufferManager.GetRootStructs()[0]));
    EXPECT_EQ(byRoot.mFamily[1], nullptr); // n1 does not exist
    EXPECT_EQ(byRoot.mFamily[2], &V("n2"));
}
