// Two drag-and-drop operators in one window: take-off, cursors, drops outside the source only,
// Esc, host file drops, foreign and forged payloads.

#include "FreeRectsTestSupport.h"

#include "General/Com/Controls/DragDropOperator.h"

#include <gtest/gtest.h>

namespace {

using CInfo = CDragDropOperator::IHandler::CInfo;
using CItemIds = CDragDropOperator::CItemIds;

// A control that drags its id list from a press on it and accepts what its flags say.
class CDragProbe : public CZulControl, public CDragDropOperator::IHandler {
public:
    static const std::string& Type()
    {
        static const std::string sType = "dragProbe";
        return sType;
    }
    const std::string& GetType() const override { return Type(); }
    // The prefix tag is taken out of the element defs before the base conversion sees them, and
    // the operator is built from its value.
    bool ConvertFromElementDefs(CZulElementDefs& elements) override
    {
        const char* const tags[] = {"prefix"};
        const std::vector<std::string> prefix = TakeTaggedContents(elements, tags);
        mOperator = std::make_unique<CDragDropOperator>(true, true, prefix[0]);
        return CZulControl::ConvertFromElementDefs(elements);
    }
    // The operator is created only once the control itself exists, with the probe serving as both
    // its control and its handler.
    bool Create(CZulPanel* parent) override { return CZulControl::Create(parent) && mOperator->Create(*this, *this); }
    void Draw(UL::ADrawInfo*) override {}
    // Only a press inside the probe starts a drag. Every other mouse event, including moves and
    // the release during capture, goes to the operator.
    bool HandleMouse(CZulMouseInfo* info) override
    {
        if (info->mType == CZulMouseInfo::TypePress && IsInside(mRect, info->GetPoint())) {
            mOperator->Begin();
            return true;
        }
        return mOperator->MouseOperation(info);
    }
    bool HandleKey(CZulKeyInfo* info) override { return mOperator->KeyOperation(info); }
    bool HandleDragDrop(CZulDragDropInfo* info) override { return mOperator->DragDropOperation(info); }

    // Yields the prefix, then whether the payload resolved to an item list, then a file mark. For
    // example: "probe items", "dragPattern none", or "file none file".
    static std::string Describe(const CInfo& info)
    {
        return info.mPrefix + (info.mItems != nullptr ? " items" : " none") + (info.mIsFile ? " file" : "");
    }
    void DdoDragBegin(const CZulMouseInfo*, bool) override { mLog.push_back("begin"); }
    void DdoDragEnd(const CZulMouseInfo* info, bool dropped) override
    {
        mLog.push_back(std::string("end ") + (info != nullptr ? "record" : "null") + (dropped ? " dropped" : ""));
    }
    // Always hands out this probe's own list, so a receiver can compare its pointer with &a->mIds.
    const CItemIds* DdoDragGetItems(const CZulMouseInfo*) override { return &mIds; }
    bool DdoIsDraggingEnable(const GT::CPointT<long>&, CInfo info) override
    {
        mLog.push_back("over " + Describe(info));
        return mAccept;
    }
    // Stores the resolved list so the tests can check that it is the source's list itself.
    bool DdoIsDraggingEnable(const std::string& text, CInfo info) override
    {
        mLog.push_back("accept? " + text + " " + Describe(info));
        mSeenItems = info.mItems;
        return mAccept;
    }
    void DdoDropedItem(const std::string& text, CInfo info) override
    {
        mLog.push_back("drop " + text + " " + Describe(info));
        mDroppedItems = info.mItems;
    }

    std::unique_ptr<CDragDropOperator> mOperator;
    CItemIds mIds;
    bool mAccept = false;
    std::vector<std::string> mLog;
    const CItemIds* mSeenItems = nullptr;
    const CItemIds* mDroppedItems = nullptr;
};

struct DragDrop : ::testing::Test {
    void SetUp() override
    {
        mFactory.Add<CDragProbe>();
        // Probe a spans 10 to 110 and b spans 200 to 300 on both axes. Their prefixes "probe" and
        // "probe:" both end up as "probe:", so b decodes a's payloads.
        ASSERT_TRUE(f.BuildPanel("<control><type>dragProbe</type><name>a</name><position>10,10</position>"
                                 "<size>100,100</size><prefix>probe</prefix></control>"
                                 "<control><type>dragProbe</type><name>b</name><position>200,10</position>"
                                 "<size>100,100</size><prefix>probe:</prefix></control>"))
            << f.mMonitor;
        a = f.Get<CDragProbe>("a");
        b = f.Get<CDragProbe>("b");
        // Only b accepts payloads, and only a holds items (7 and 8).
        b->mAccept = true;
        a->mIds.assign({7, 8});
    }
    void Move(long x, long y) { f.Mouse(CZulMouseInfo::TypeMove, x, y); }
    bool Send(int type, long x, long y, const std::string& text)
    {
        CZulDragDropInfo info;
        info.mType = type;
        info.mPoint = {x, y};
        info.mText = text;
        return f.Root().HandleDragDrop(&info);
    }
    // The same form the operator encodes: prefix, list serial, then "/", as "p:0/" in the prefix
    // test.
    std::string Payload() const { return "probe:" + std::to_string(a->mIds.GetSerial()) + "/"; }

    CKeywordFactory mFactory;
    CRecordingCursor mCursor;
    CControlFramework f;
    CDragProbe* a = nullptr;
    CDragProbe* b = nullptr;
};

} // namespace

TEST_F(DragDrop, TakesOffBeyondTheDistance)
{
    struct Case {
        long mDx;
        long mDy;
        bool mTakesOff;
    };
    // Take-off is measured per axis. A move of 10 on either axis, even (10, 10), stays put, while
    // 11 on one axis takes off.
    const Case cases[] = {{10, 0, false}, {0, -10, false}, {10, 10, false}, {11, 0, true}, {0, -11, true}, {-11, 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mDx << "," << c.mDy);
        a->mLog.clear();
        f.Mouse(CZulMouseInfo::TypePress, 40, 40);
        EXPECT_TRUE(a->IsDragging());
        Move(50, 50); // the first move of the capture is the origin
        Move(50 + c.mDx, 50 + c.mDy);
        EXPECT_EQ(a->mOperator->IsTakenOff(), c.mTakesOff);
        EXPECT_EQ(!a->mLog.empty() && a->mLog.front() == "begin", c.mTakesOff);
        f.Mouse(CZulMouseInfo::TypeRelease, 50, 50);
        EXPECT_FALSE(a->IsDragging());
    }
}

TEST_F(DragDrop, CursorsAndADropOutsideTheSource)
{
    f.Mouse(CZulMouseInfo::TypePress, 40, 40);
    Move(40, 40);
    Move(60, 40);
    EXPECT_EQ(mCursor.mKind, 14); // over the source
    Move(150, 40);
    EXPECT_EQ(mCursor.mKind, 13); // elsewhere in the window
    // b is not consulted while the pointer is over empty window space.
    EXPECT_TRUE(b->mLog.empty());
    Move(250, 40);
    EXPECT_EQ(mCursor.mKind, 14); // over a view that takes the payload
    // Over b, the point check comes first, then the text check with a's payload, which resolves to
    // a's own list.
    EXPECT_EQ(b->mLog, (std::vector<std::string>{"over probe items", "accept? " + Payload() + " probe items"}));
    EXPECT_EQ(b->mSeenItems, &a->mIds);
    Move(500, 40); // outside the window
    EXPECT_EQ(mCursor.mKind, -1);

    b->mLog.clear();
    f.Mouse(CZulMouseInfo::TypeRelease, 250, 40);
    // On release over b, the payload is checked again and then dropped. a then ends its drag with
    // the drop reported.
    EXPECT_EQ(b->mLog,
              (std::vector<std::string>{"accept? " + Payload() + " probe items", "drop " + Payload() + " probe items"}));
    EXPECT_EQ(b->mDroppedItems, &a->mIds);
    EXPECT_EQ(*b->mDroppedItems, (CDragDropOperator::CItemIds::vector{7, 8}));
    EXPECT_EQ(a->mLog.back(), "end record dropped");
    EXPECT_EQ(mCursor.mKind, -1);
}

TEST_F(DragDrop, ReleaseOverTheSourceDropsNothing)
{
    f.Mouse(CZulMouseInfo::TypePress, 40, 40);
    Move(40, 40);
    Move(90, 40);
    b->mLog.clear();
    // The release over the source is not handled: b is never asked, and a ends its drag without a
    // drop.
    EXPECT_FALSE(f.Mouse(CZulMouseInfo::TypeRelease, 90, 40));
    EXPECT_TRUE(b->mLog.empty());
    EXPECT_EQ(a->mLog.back(), "end record");
}

TEST_F(DragDrop, EscEndsEveryDrag)
{
    f.Mouse(CZulMouseInfo::TypePress, 40, 40);
    Move(40, 40);
    Move(250, 40);
    CZulKeyInfo esc;
    esc.mKeyCode = CZulKeyInfo::KeyEscape;
    // One Esc at the root ends both a's drag and b's hover, each with a null mouse record.
    EXPECT_TRUE(f.Root().HandleKey(&esc));
    EXPECT_EQ(a->mLog.back(), "end null");
    EXPECT_EQ(b->mLog.back(), "end null");
    EXPECT_FALSE(a->IsDragging());
    EXPECT_FALSE(a->mOperator->IsTakenOff());
    EXPECT_EQ(mCursor.mKind, -1);
}

TEST_F(DragDrop, PayloadsFromOutsideAndForged)
{
    struct Case {
        std::string mText;
        std::vector<std::string> mLog;
    };
    // The list is destroyed right after its serial is taken, so the payload names a serial that no
    // live list has.
    auto lost = std::make_unique<CDragDropOperator::CItemIds>();
    const std::string gone = "probe:" + std::to_string(lost->GetSerial()) + "/";
    lost.reset();
    // A file payload is reported as a file with the prefix "file", and a foreign prefix is passed
    // on with no items. "probe:" payloads whose serial is unknown, gone, zero or not a number, or
    // that lack the "/", reach b's handler not at all, yet Send still returns true.
    const Case cases[] = {
        {"file:/tmp/a.wav////tmp/b.wav",
         {"accept? file:/tmp/a.wav////tmp/b.wav file none file", "drop file:/tmp/a.wav////tmp/b.wav file none file"}},
        {"dragPattern:5/", {"accept? dragPattern:5/ dragPattern none", "drop dragPattern:5/ dragPattern none"}},
        {"probe:123456789/", {}}, // a number no live list has
        {gone, {}},                 // a list that is gone
        {"probe:0/", {}},
        {"probe:abc/", {}},
        {"probe:" + std::to_string(a->mIds.GetSerial()), {}}, // no separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        b->mLog.clear();
        EXPECT_TRUE(Send(CZulDragDropInfo::TypeDropped, 250, 40, c.mText));
        EXPECT_EQ(b->mLog, c.mLog);
    }
    // Outside the target, or with drops switched off, the record is not taken.
    b->mLog.clear();
    // The point (350, 40) lies beyond b's right edge at 300.
    EXPECT_FALSE(Send(CZulDragDropInfo::TypeDropped, 350, 40, Payload()));
    b->mOperator->SetDropEnabled(false);
    EXPECT_FALSE(Send(CZulDragDropInfo::TypeDropped, 250, 40, Payload()));
    // With drops switched off, b refuses both the drop and the hover over it.
    EXPECT_FALSE(Send(CZulDragDropInfo::TypeDraggingOver, 250, 40, Payload()));
    EXPECT_TRUE(b->mLog.empty());
}

TEST(DragDropOperator, PrefixesAndTakeOffOrigin)
{
    // A colon is appended to the prefix unless it is empty or already ends in one.
    EXPECT_EQ(CDragDropOperator(true, true, "").GetPrefix(), "");
    EXPECT_EQ(CDragDropOperator(true, true, "dragPattern").GetPrefix(), "dragPattern:");
    EXPECT_EQ(CDragDropOperator(true, true, "x:").GetPrefix(), "x:");
    CDragDropOperator op(true, true, "p");
    std::string text;
    op.EncodeDropObject(text, nullptr);
    // A null list encodes as serial 0.
    EXPECT_EQ(text, "p:0/");
    CDragDropOperator::CItemIds ids;
    op.EncodeDropObject(text, &ids);
    const CDragDropOperator::CItemIds* decoded = nullptr;
    op.DecodeDropObject(text, &decoded);
    EXPECT_EQ(decoded, &ids);
    const CDragDropOperator::CItemIds copy = ids; // a copy is a list of its own
    EXPECT_NE(copy.GetSerial(), ids.GetSerial());
    // At distance 0, any movement at all takes off, while the same point does not.
    op.SetTakeOffDistance(0);
    EXPECT_FALSE(op.IsDragTakeOffDistance({5, 5}, {5, 5}));
    EXPECT_TRUE(op.IsDragTakeOffDistance({5, 5}, {5, 6}));
}

TEST_F(DragDrop, AFirstMoveAtTheOriginLeavesThePressPointUnset)
{
    a->mOperator->SetTakeOffDistance(0);
    f.Mouse(CZulMouseInfo::TypePress, 40, 40);
    // The move to (0, 0) leaves the origin unset, so (5, 5) becomes the origin and (5, 6) is the
    // first move to take off.
    Move(0, 0);
    Move(5, 5); // becomes the origin
    EXPECT_FALSE(a->mOperator->IsTakenOff());
    Move(5, 6);
    EXPECT_TRUE(a->mOperator->IsTakenOff());
    f.Mouse(CZulMouseInfo::TypeRelease, 40, 40);
}

TEST_F(DragDrop, TheFreeRectanglesPrefixTreatsEveryPayloadAsForeign)
{
    CDragDropOperator unknown(true, true, "<unknown>:");
    CDragDropOperator::CItemIds ids;
    std::string text;
    unknown.EncodeDropObject(text, &ids);
    EXPECT_EQ(text, "<unknown>:" + std::to_string(ids.GetSerial()) + "/");
    b->mLog.clear();
    EXPECT_TRUE(Send(CZulDragDropInfo::TypeDropped, 250, 40, text));
    // b reports the prefix without its colon and resolves no items, even though the payload names
    // a live list.
    EXPECT_EQ(b->mLog.front(), "accept? " + text + " <unknown> none");
}
