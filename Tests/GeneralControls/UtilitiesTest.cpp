// The editor's value, geometry, colour, drawing, rounding, scope, timer-rate and streamer helpers.

#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include "General/Com/Controls/Utilities.h"

#include <gtest/gtest.h>

#include <sstream>

// ParseString only changes the flag when the text is a number. Any non-zero number, such as "2", "
// -1" or "010", gives true, and "0" or "0x0" gives false. Empty or non-numeric text returns false
// and keeps the starting flag.
TEST(Utilities, ParseFlag)
{
    struct Case {
        const char* mText;
        bool mStart;
        bool mResult;
        bool mFlag;
    };
    const Case cases[] = {
        {"2", false, true, true},    {"0x0", true, true, false}, {"yes", true, false, true},
        {"yes", false, false, false}, {" -1", false, true, true}, {"010", false, true, true},
        {"0", true, true, false},    {"", true, false, true},
    };
    for (const Case& c : cases) {
        bool flag = c.mStart;
        EXPECT_EQ(GT::ParseString(std::string(c.mText), flag), c.mResult) << c.mText;
        EXPECT_EQ(flag, c.mFlag) << c.mText;
    }
}

// RoundUpDivide rounds away from zero: 7/2 → 4, -7/2 → -4, 7/-2 → -4. RoundUpGrid raises 7 to the
// next multiple of 5, which is 10, and leaves the value as is on a grid of 1 or 0. RoundOffGrid
// goes to the nearest multiple with halves away from zero: 14/4 = 3.5 → 16, 13/4 = 3.25 → 12, and
// a grid of -4 acts as 4. RoundOffDivide also rounds halves away from zero: 5/2 → 3, -5/2 → -3.
TEST(Utilities, Rounding)
{
    struct Case {
        long (*mFunction)(long, long);
        long mA;
        long mB;
        long mResult;
    };
    const Case cases[] = {
        {U::RoundUpDivide, 7, 2, 4},    {U::RoundUpDivide, -7, 2, -4}, {U::RoundUpDivide, 6, 2, 3},
        {U::RoundUpDivide, 1, 3, 1},    {U::RoundUpDivide, -1, 3, -1}, {U::RoundUpDivide, 0, 5, 0},
        {U::RoundUpDivide, 7, -2, -4},  {U::RoundUpGrid, 7, 5, 10},    {U::RoundUpGrid, 7, 1, 7},
        {U::RoundUpGrid, 7, 0, 7},      {U::RoundOffGrid, 14, 4, 16},  {U::RoundOffGrid, -14, 4, -16},
        {U::RoundOffGrid, 14, 1, 14},   {U::RoundOffGrid, 14, 0, 14},  {U::RoundOffGrid, 13, 4, 12},
        {U::RoundOffGrid, 14, -4, 16},  {U::RoundOffDivide, 5, 2, 3},  {U::RoundOffDivide, -5, 2, -3},
        {U::RoundOffDivide, 4, 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mFunction(c.mA, c.mB), c.mResult) << c.mA << " " << c.mB;
    }
}

// Rectangles are left, top, right, bottom. With mWhole false, any overlap counts, including
// touching edges and an empty rectangle inside. With mWhole true, the inner rectangle must lie
// fully within the outer, and an equal rectangle counts as within.
TEST(Utilities, ContainRect)
{
    struct Case {
        GT::CRectT<long> mOuter;
        GT::CRectT<long> mInner;
        bool mWhole;
        bool mResult;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, true}, // touching counts as overlap
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true, false},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true, true},
        {{0, 0, 10, 10}, {1, 1, 11, 9}, true, false},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false, false},
        {{0, 0, 10, 10}, {5, 5, 5, 5}, false, true}, // empty, inside
        {{0, 0, 10, 10}, {3, 12, 4, 14}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U::IsContainRect(c.mOuter, c.mInner, c.mWhole), c.mResult) << RectText(c.mInner) << c.mWhole;
    }
    // Both corners move by (10,-20): (1,2) becomes (11,-18) and (3,4) becomes (13,-16).
    EXPECT_EQ(U::OffsetRect({1, 2, 3, 4}, 10, -20), GT::CRectT<long>(11, -18, 13, -16));
}

// The table expects every channel to move by one shared amount: the smallest headroom to 65535
// (when brightening) or the smallest channel (when darkening), times the percent clamped to
// 0..100, but never less than 4096, and capped at 0..65535. For example, 0xCC00 has headroom
// 0x33FF, so 0x2000 rises to 0x53FF. For 40000..60000 at 50%, the amount is 40000 × 0.5 = 20000.
TEST(Utilities, Shades)
{
    struct Case {
        bool mBright;
        CZulColor mIn;
        std::int16_t mPercent;
        CZulColor mOut;
    };
    const Case cases[] = {
        {true, {65535, 0, 0}, 100, {65535, 4096, 4096}}, // no headroom: the least lift, capped
        {true, {0x8000, 0x8000, 0x8000}, 100, {0xFFFF, 0xFFFF, 0xFFFF}},
        {true, {0xCC00, 0x2000, 0x2000}, 100, {0xFFFF, 0x53FF, 0x53FF}},
        {true, {1000, 1000, 1000}, 0, {5096, 5096, 5096}}, // even percent 0 lightens
        {true, {0, 0, 0}, 200, {65535, 65535, 65535}},      // percent clamped to 100
        {true, {0, 0, 0}, -5, {4096, 4096, 4096}},
        {false, {0, 20000, 30000}, 100, {0, 15904, 25904}},
        {false, {40000, 50000, 60000}, 50, {20000, 30000, 40000}},
    };
    for (const Case& c : cases) {
        const CZulColor out = c.mBright ? U::ToBright(c.mIn, c.mPercent) : U::ToDark(c.mIn, c.mPercent);
        EXPECT_EQ(ColorText(out), ColorText(c.mOut)) << ColorText(c.mIn) << " " << c.mPercent;
    }
}

// The clip rectangle (0,0,5,20) keeps x from 0 to 4. The frame's left edge survives, its top and
// bottom are cut to x = 4, and its right edge at x = 9 is dropped. Without a clip, the frame is
// one closed polyline. A fill is cut to the clip, skipped when wholly outside, and passed as given
// without a clip. Colours print as four hex digits per channel.
TEST(Utilities, Drawing)
{
    SDrawLog log;
    CRecordingGraphDrawer drawer(&log);
    const GT::CRectT<long> clip(0, 0, 5, 20);
    U::DrawFrameRect(drawer, nullptr, {0, 0, 10, 10}, {1, 2, 3}, &clip);
    U::DrawFrameRect(drawer, nullptr, {0, 0, 10, 10}, {1, 2, 3}, nullptr);
    U::DrawFillRect(drawer, nullptr, {2, 2, 30, 8}, {4, 5, 6}, &clip);
    U::DrawFillRect(drawer, nullptr, {6, 2, 30, 8}, {4, 5, 6}, &clip); // wholly outside
    U::DrawFillRect(drawer, nullptr, {6, 2, 30, 8}, {4, 5, 6}, nullptr);
    const std::vector<std::string> expected = {
        "line 1 000100020003 (0,0)(0,9)",
        "line 1 000100020003 (0,0)(4,0)",
        "line 1 000100020003 (0,9)(4,9)", // the right edge is cut away
        "line 1 000100020003 (0,0)(9,0)(9,9)(0,9)(0,0)",
        "fill 2,2,5,8 000400050006",
        "fill 6,2,30,8 000400050006",
    };
    EXPECT_EQ(log.mLines, expected);
}

TEST(Utilities, TextSize)
{
    CTestTextWriter writer;
    writer.mAttribute.mHeight = 13;
    GT::CSizeT<long> size(7, 7);
    // From a writer height of 13, the size becomes 0 wide and 19 tall, replacing the incoming 7,7.
    EXPECT_TRUE(U::SetupTextSize(writer, size));
    EXPECT_EQ(size, GT::CSizeT<long>(0, 19));
}

// A scope sets the flag and clears it on exit only if it was the one that set it. A scope built
// with false does nothing, whether the flag was set or not.
TEST(Utilities, FlagScope)
{
    bool flag = false;
    {
        U::CFlagScope outer(flag);
        EXPECT_TRUE(flag);
        {
            U::CFlagScope inner(flag);
            EXPECT_TRUE(flag);
        }
        EXPECT_TRUE(flag); // the inner scope found it set and leaves it
        {
            U::CFlagScope off(flag, false);
        }
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
    {
        U::CFlagScope disabled(flag, false);
        EXPECT_FALSE(flag);
    }
}

// A streamer given only an output stream writes "<tag>value</tag>" and a newline. One given only
// an input stream reads the next such line.
TEST(Utilities, TagStreamers)
{
    long volume = 100;
    std::string path = "/songs/a";
    std::ostringstream out;
    EXPECT_TRUE(U::CLongTagStreamer(nullptr, &out, "volume", "%d", &volume).Do());
    EXPECT_TRUE(U::CTextTagStreamer(nullptr, &out, "songPath", "%s", &path).Do());
    EXPECT_EQ(out.str(), "<volume>100</volume>\n<songPath>/songs/a</songPath>\n");

    std::istringstream in("<volume>-7</volume>\n<songPath>/x/y</songPath>\n<volume>abc</volume>\n");
    long read = 0;
    std::string text;
    EXPECT_TRUE(U::CLongTagStreamer(&in, nullptr, "volume", "%d", &read).Do());
    EXPECT_TRUE(U::CTextTagStreamer(&in, nullptr, "songPath", "%s", &text).Do());
    EXPECT_EQ(read, -7);
    EXPECT_EQ(text, "/x/y");
    // A value that is not a number, like "abc", and an empty stream both return false and keep the
    // last value read, -7.
    EXPECT_FALSE(U::CLongTagStreamer(&in, nullptr, "volume", "%d", &read).Do());
    EXPECT_EQ(read, -7);
    std::istringstream empty;
    EXPECT_FALSE(U::CLongTagStreamer(&empty, nullptr, "volume", "%d", &read).Do());
    EXPECT_EQ(read, -7);

    std::ostringstream report;
    U::CReportStream stream(report);
    stream.Out("a ");
    // The report stream writes the whole 300-character argument, not a cut-off piece.
    stream.Out("%s=%d", std::string(300, 'x').c_str(), 5);
    EXPECT_EQ(report.str(), "a " + std::string(300, 'x') + "=5");
}

namespace {

// The label is bound to vs.c.small. The modified list is cleared after the build so that each test
// counts only its own changes.
struct ValueFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildPanel("<control><type>label</type><name>l</name><position>0,0</position>"
                                 "<size>10,10</size><textWriterRef>w0</textWriterRef><valueRef>vs.c.small</valueRef>"
                                 "</control>"))
            << f.mMonitor;
        buffers.ClearModifiedValues();
    }
    CControlFramework f;
    CZulBufferManager& buffers = f.mZul->mBufferManager;
};

} // namespace

TEST_F(ValueFixture, ModifyInteger)
{
    CZulValue* small = U::FindZulValue("vs.c.small"); // range 2 to 9
    ASSERT_NE(small, nullptr);
    struct Case {
        long mN;
        bool mLimit;
        long mStored;
    };
    // vs.c.small is clamped to 2..9 only when limiting: 20 → 9 and -5 → 2. Without limiting, 7 is
    // stored as given. Each of the four calls adds an entry to the modified list.
    const Case cases[] = {{7, false, 7}, {20, true, 9}, {-5, true, 2}, {3, true, 3}};
    for (const Case& c : cases) {
        U::ModifyIntegerValue(small, c.mN, nullptr, c.mLimit, false);
        EXPECT_EQ(small->GetInteger(), c.mStored) << c.mN;
    }
    EXPECT_EQ(buffers.GetModifiedValues().size(), 4u);
    // With the buffer manager and the last flag true, the call leaves the modified list empty.
    U::ModifyIntegerValue(small, 4, &buffers, false, true);
    EXPECT_TRUE(buffers.GetModifiedValues().empty());
    U::ModifyIntegerValue(nullptr, 4, nullptr, true, true); // nothing, no crash
}

TEST_F(ValueFixture, ModifyString)
{
    CZulValue* title = U::FindZulValue("vs.c.title");
    ASSERT_NE(title, nullptr);
    std::string stored;
    // Capture what the store was handed, before the value's own size cuts it.
    struct CHook : IZulBufferHandler {
        std::string* mSeen;
        explicit CHook(std::string* seen) : mSeen(seen) {}
        using IZulBufferHandler::HandlePreSet;
        bool HandlePreSet(const CStringChanges& changes) override
        {
            *mSeen = changes.front().second;
            return false;
        }
    };
    buffers.Handlers().push_back(new CHook(&stored)); // the chain owns its hooks
    // The string is padded with spaces to the given length: "ab" becomes "ab" plus six spaces.
    U::ModifyStringValue(title, "ab", 8);
    EXPECT_EQ(stored, "ab      ");
    // It is cut at the given length, so "abcdefghij" becomes "abcdefgh".
    U::ModifyStringValue(title, "abcdefghij", 8);
    EXPECT_EQ(stored, "abcdefgh");
    // It stops at an embedded NUL before padding, so the text handed on is "ab" plus four spaces.
    U::ModifyStringValue(title, std::string("ab\0cd", 5), 6);
    EXPECT_EQ(stored, "ab    ");
}

TEST_F(ValueFixture, FireUpdates)
{
    CZulControl* label = f.Get<CZulControl>("l");
    U::ModifyIntegerValue(U::FindZulValue("vs.c.n"), 5);
    f.mRedraws.Clear();
    // Even for an unknown value name, the modified values set at the start of the test are
    // flushed.
    U::FireUpdateByValue(std::string("no.such.value"));
    EXPECT_TRUE(buffers.GetModifiedValues().empty()); // the refresh ran all the same

    f.mRedraws.Clear();
    U::FireUpdateByValue(std::string("vs.c.small"));
    EXPECT_TRUE(f.Redrawn(label));
    f.mRedraws.Clear();
    U::FireUpdateByControlValue(*label);
    EXPECT_TRUE(f.Redrawn(label));
    f.mRedraws.Clear();
    // A struct name redraws every control bound to a value under it. An unknown struct redraws
    // nothing.
    U::FireUpdateByStruct("vs");
    EXPECT_TRUE(f.Redrawn(label));
    f.mRedraws.Clear();
    U::FireUpdateByStruct("no.such");
    EXPECT_FALSE(f.Redrawn(label));

    // A value that does not exist yields the given default, -1.
    EXPECT_EQ(U::GetValueInteger("vs.c.ten", -1), 3);
    EXPECT_EQ(U::GetValueInteger("vs.c.none", -1), -1);
    CZulValue* cached = nullptr;
    cached = U::FindZulValueIfNull(cached, "vs.c.ten");
    EXPECT_EQ(cached, f.Value("vs.c.ten"));
    // The lookup happens only when the cached pointer is null. A non-null pointer comes back
    // unchanged, even when the name differs.
    EXPECT_EQ(U::FindZulValueIfNull(cached, "vs.c.n"), cached);
}

TEST_F(ValueFixture, TimerRate)
{
    CZulControl* label = f.Get<CZulControl>("l");
    U::CTimerRateChanger rate(50, 10, 30);
    struct CEnd : U::CTimerRateChanger {
        CEnd() : U::CTimerRateChanger(50, 10, 30) {}
        void ArriveEnd() override { ++mEnds; }
        int mEnds = 0;
    } ending;
    // The last time is 1000. At 1050 the rate stays at its starting 30. At 1120 it becomes 50,
    // records 1120 as the last time and redraws the label.
    rate.SetLastTime(1000);
    f.mClock.mNow = 1050; // not past the interval yet
    rate.TimerOperate(*label);
    EXPECT_EQ(rate.GetRate(), 30);
    f.mClock.mNow = 1120;
    f.mRedraws.Clear();
    rate.TimerOperate(*label);
    EXPECT_EQ(rate.GetRate(), 50);
    EXPECT_EQ(rate.GetLastTime(), 1120);
    EXPECT_TRUE(f.Redrawn(label));
    // Reset puts the rate back to 30 but keeps the last time.
    rate.Reset();
    EXPECT_EQ(rate.GetRate(), 30);
    EXPECT_EQ(rate.GetLastTime(), 1120);

    // A first call with last time 0 jumps to the top at once.
    ending.TimerOperate(*label);
    EXPECT_EQ(ending.GetRate(), 100);
    EXPECT_EQ(ending.mEnds, 1);
    f.mClock.mNow = 5000;
    // A later call at the top neither changes the rate nor calls ArriveEnd again.
    ending.TimerOperate(*label); // already at the top: no change, no second end
    EXPECT_EQ(ending.mEnds, 1);
}

TEST(Utilities, NoneCoordinate)
{
    // The none coordinate is -(2^31 - 1), whose 32-bit pattern is 0x80000001.
    EXPECT_EQ(U::kNoneCoordinate, -2147483647L);
    EXPECT_EQ(static_cast<std::uint32_t>(U::kNoneCoordinate), 0x80000001u);
    EXPECT_TRUE(U::IsNone(U::NoneRect()));
    EXPECT_TRUE(U::IsNone(U::NonePoint()));
    // A rectangle or point is none only when all of its coordinates are. One none coordinate is
    // not enough.
    EXPECT_FALSE(U::IsNone(GT::CRectT<long>(U::kNoneCoordinate, 0, 0, 0)));
    EXPECT_FALSE(U::IsNone(GT::CPointT<long>(0, U::kNoneCoordinate)));
}

// With the lower bound above the upper, clamping still lands 20 on 9 and -5 on 2, and 5 passes
// unchanged.
TEST_F(ValueFixture, ModifyIntegerClampsBetweenInvertedBounds)
{
    CZulValue* n = U::FindZulValue("vs.c.n");
    ASSERT_NE(n, nullptr);
    const CZulValueSpec* saved = n->Spec();
    CZulValueSpec inverted = *saved;
    inverted.mLower = 9;
    inverted.mUpper = 2;
    n->SetSpec(&inverted);
    U::ModifyIntegerValue(n, 20, nullptr, true);
    EXPECT_EQ(n->GetInteger(), 9);
    U::ModifyIntegerValue(n, -5, nullptr, true);
    EXPECT_EQ(n->GetInteger(), 2);
    U::ModifyIntegerValue(n, 5, nullptr, true);
    EXPECT_EQ(n->GetInteger(), 5);
    // The value must get its own spec back, because inverted is a local that goes out of scope
    // when the test ends.
    n->SetSpec(saved);
}
