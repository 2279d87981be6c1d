// The struct walk and the three change hooks: effect swapper blocks, fade range pairs and the
// synchronizer's linked segments, driven through the buffer manager's modify operations.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulBufferOperation.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTable.h"

#include <gtest/gtest.h>

namespace {

// Leaf types LA and LB each hold x, y and z with defaults 1, 2 and 3. Node types N1 and N2 each
// hold one LA and one LB. M holds a five-byte mask and a selector sel with range 0 to 9 and
// default 1. The root R holds n1, n2 and m, so values are named like r.n1.a.x.
const char kTree[] =
    "<structType><type>LA</type><name>a</name><address>00 00</address>"
    "<value><type>int1x7</type><name>x</name><default>1</default></value>"
    "<value><type>int1x7</type><name>y</name><default>2</default></value>"
    "<value><type>int1x7</type><name>z</name><default>3</default></value></structType>"
    "<structType><type>LB</type><name>b</name><address>00 10</address>"
    "<value><type>int1x7</type><name>x</name><default>1</default></value>"
    "<value><type>int1x7</type><name>y</name><default>2</default></value>"
    "<value><type>int1x7</type><name>z</name><default>3</default></value></structType>"
    "<structType><type>N1</type><name>n1</name><address>00 00 00</address>"
    "<struct><type>LA</type></struct><struct><type>LB</type></struct></structType>"
    "<structType><type>N2</type><name>n2</name><address>01 00 00</address>"
    "<struct><type>LA</type></struct><struct><type>LB</type></struct></structType>"
    "<structType><type>M</type><name>m</name><address>02 00 00</address>"
    "<value><type>int5x7</type><name>mask</name><range>0,2147483647</range><default>0</default></value>"
    "<value><type>int1x7</type><name>sel</name><range>0,9</range><default>1</default></value></structType>"
    "<structType><type>R</type><name>r</name><address>10 00 00 00</address>"
    "<struct><type>N1</type></struct><struct><type>N2</type></struct><struct><type>M</type></struct></structType>"
    "<struct><type>R</type></struct>";

// Records each entry to and exit from a struct by its name, so the order of the walk can be
// compared as a list.
class CRecorder : public CZulBufferOperation::IVisitor {
public:
    void Visit(CZulStruct& s) override { mLog.push_back("visit " + s.GetName()); }
    void Leave(CZulStruct& s) override { mLog.push_back("leave " + s.GetName()); }
    std::vector<std::string> mLog;
};

class BufferOperationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mFramework.Build(kTree)) << mFramework.mMonitor; }
    // NameToStruct's result is ignored, so an unknown name returns null.
    CZulStruct* Struct(const char* name)
    {
        CZulStruct* s = nullptr;
        mFramework.mZul->mBufferManager.NameToStruct(CZulName(name), s);
        return s;
    }
    CZulValue* Value(const char* name) { return mFramework.Value(name); }
    CZulBufferManager& Buffers() { return mFramework.mZul->mBufferManager; }

    CTestFramework mFramework;
};

} // namespace

TEST_F(BufferOperationTest, TraversalVisitsDepthFirst)
{
    CRecorder recorder;
    CZulBufferOperation::Traverse(*Struct("r.n1"), recorder);
    const std::vector<std::string> expected{"visit n1", "visit a", "leave a", "visit b", "leave b", "leave n1"};
    EXPECT_EQ(recorder.mLog, expected);
    recorder.mLog.clear();
    CZulBufferOperation::Traverse(*Struct("r"), recorder);
    // The whole tree has eight structs: r, n1, n2, m and four leaves. Each is logged on Visit and
    // on Leave, giving 16 entries. Entry 7 is n2's visit, right after the seven entries for r and
    // n1's subtree.
    ASSERT_EQ(recorder.mLog.size(), 16u);
    EXPECT_EQ(recorder.mLog.front(), "visit r");
    EXPECT_EQ(recorder.mLog[7], "visit n2");
    EXPECT_EQ(recorder.mLog.back(), "leave r");
}

TEST_F(BufferOperationTest, EffectSwapperKeepsOneBlockPerSelectorValue)
{
    auto* swapper = new CZulEffectSwapper;
    Buffers().Handlers().push_back(swapper);
    CZulStruct* leaf = Struct("r.n1.a");
    CZulValue* sel = Value("r.m.sel");
    // The swap block set is registered under id 7, and sel selects among its blocks.
    swapper->RegisterSwapStruct(*sel, *leaf, 7, 0);
    Buffers().ModifyValueInteger(Value("r.n1.a.x"), 50);
    Buffers().ModifyValueInteger(Value("r.n1.a.y"), 60);
    Buffers().ClearModifiedValues();

    CZulStringTable table;
    // Entries name values from the swapped struct down.
    table.SetElements({"a.x", "DELIMITER", "a.y", "DELIMITER", "DELIMITER"});
    // The table splits into blocks at each DELIMITER. The three delimiters give the three blocks
    // counted in the return value.
    EXPECT_EQ(swapper->InitializeSwapBuffer(7, table, nullptr), 3);
    using Bytes = std::vector<unsigned char>;
    EXPECT_EQ(*swapper->SpecifySwapBuffer(7, 0), (Bytes{1, 60, 3}));
    EXPECT_EQ(*swapper->SpecifySwapBuffer(7, 1), (Bytes{1, 2, 3}));
    // Block indexes outside 0 to 2, such as 3 or -1, give null.
    EXPECT_EQ(swapper->SpecifySwapBuffer(7, 3), nullptr);
    EXPECT_EQ(swapper->SpecifySwapBuffer(7, -1), nullptr);

    // The selector's own value is handled without a change.
    Buffers().ModifyValueInteger(sel, 1);
    EXPECT_TRUE(Buffers().GetModifiedValues().empty());
    // Edit block 1, switch to 0 and back: each block keeps its own bytes.
    Buffers().ModifyValueInteger(Value("r.n1.a.z"), 9);
    // Switching from block 1 to block 0 loads block 0's bytes into the leaf, where y is 60.
    Buffers().ModifyValueInteger(sel, 0);
    EXPECT_EQ(sel->GetInteger(), 0);
    EXPECT_EQ(Value("r.n1.a.y")->GetInteger(), 60);
    // Switching back shows that leaving block 1 saved the edit z=9 into it first.
    Buffers().ModifyValueInteger(sel, 1);
    EXPECT_EQ(Value("r.n1.a.z")->GetInteger(), 9);
    // No block 5: the selector stays, though block 1 was refreshed.
    Buffers().ModifyValueInteger(Value("r.n1.a.z"), 11);
    // The refused switch to 5 still stored the leaf's current bytes into block 1. That is why byte
    // 2, the z value, reads 11.
    Buffers().ModifyValueInteger(sel, 5);
    EXPECT_EQ(sel->GetInteger(), 1);
    EXPECT_EQ((*swapper->SpecifySwapBuffer(7, 1))[2], 11);
    // Two changes at once are never the swapper's.
    EXPECT_FALSE(swapper->HandlePreSet(IZulBufferHandler::CIntegerChanges{{sel, 0}, {sel, 2}}));
    // A block of another length is copied only as far as both reach.
    swapper->SpecifySwapBuffer(7, 2)->assign(1000, 0x55);
    EXPECT_TRUE(swapper->Restore({leaf, 7, 1}, 2));
    EXPECT_EQ(*leaf->GetData(), (Bytes{1, 0x55, 0x55}));
}

TEST_F(BufferOperationTest, FadeRangeClipperKeepsPairsInOrder)
{
    auto* clipper = new CZulFadeRangeClipper;
    Buffers().Handlers().push_back(clipper);
    CZulValue* start = Value("r.n2.a.x");
    CZulValue* end = Value("r.n2.a.y");
    // Ranges whose pointers interleave cannot confuse the lookup.
    clipper->Register(Value("r.n2.b.x"), Value("r.n1.a.z"));
    clipper->Register(start, end);
    clipper->Register(Value("r.n1.b.x"), Value("r.n2.b.z"));
    struct Case {
        CZulValue* mSet;
        long mValue;
        long mStart;
        long mEnd;
    };
    // start and end begin at their defaults 1 and 2. Setting one past the other drags the other
    // along. start=25 with end=20 gives (25, 25), and end=5 with start=25 then gives (5, 5). Equal
    // values leave both as they are.
    const Case cases[] = {{end, 20, 1, 20}, {start, 10, 10, 20}, {start, 25, 25, 25}, {end, 5, 5, 5},
                          {end, 20, 5, 20}, {start, 20, 20, 20}, {end, 20, 20, 20}};
    for (const Case& c : cases) {
        Buffers().ModifyValueInteger(c.mSet, c.mValue);
        EXPECT_EQ(start->GetInteger(), c.mStart) << c.mValue;
        EXPECT_EQ(end->GetInteger(), c.mEnd) << c.mValue;
    }
    // A value that is in no registered pair is not handled, so HandlePostSet returns false.
    EXPECT_FALSE(clipper->HandlePostSet({Value("r.m.sel")}));
}

TEST_F(BufferOperationTest, SynchronizerCopiesIntoLinkedSegmentsOnly)
{
    auto* sync = new CZulBufferSynchronizer;
    Buffers().Handlers().push_back(sync);
    // Segments are numbered in registration order: 0 is n1.a, 1 is n1.b, 2 is n2.a and 3 is n2.b.
    for (const char* name : {"r.n1.a", "r.n1.b", "r.n2.a", "r.n2.b"}) {
        sync->Register(*Struct(name));
    }
    CZulValue* mask = Value("r.m.mask");
    sync->SetLinkMask(mask);
    // The mask is written directly rather than through ModifyValueInteger. Bits 0 and 2 link n1.a
    // with n2.a.
    mask->SetIntegerDirect(0b0101);
    // The write into segment 0 is copied into segment 2 only, and the unlinked b leaves keep their
    // default 2.
    Buffers().ModifyValueInteger(Value("r.n1.a.y"), 42);
    EXPECT_EQ(Value("r.n2.a.y")->GetInteger(), 42);
    EXPECT_EQ(Value("r.n1.b.y")->GetInteger(), 2);
    EXPECT_EQ(Value("r.n2.b.y")->GetInteger(), 2);
    Buffers().ModifyValueInteger(Value("r.n1.b.y"), 43); // segment 1 is not linked
    EXPECT_EQ(Value("r.n2.b.y")->GetInteger(), 2);
    EXPECT_EQ(Value("r.n1.a.y")->GetInteger(), 42);

    // Beyond 32 segments nothing is linked, whatever the mask holds.
    auto* wide = new CZulBufferSynchronizer;
    Buffers().Handlers().push_back(wide);
    // 33 registrations of n1.b plus one of n2.b make 34 segments, above the 32 the mask bits can
    // cover.
    for (int i = 0; i < 33; ++i) {
        wide->Register(*Struct("r.n1.b"));
    }
    wide->Register(*Struct("r.n2.b"));
    wide->SetLinkMask(mask);
    // 0x7FFFFFFF is the top of the mask's range, so every bit the mask can hold is set.
    mask->SetIntegerDirect(0x7FFFFFFF);
    EXPECT_FALSE(wide->HandlePostSet({Value("r.n2.b.x")}));
}
