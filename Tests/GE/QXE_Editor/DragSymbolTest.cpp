// The pattern drag symbol: disabled while the working pattern is edited, telling its listeners
// when a drag begins and ends (Escape, release, deactivation), and keeping the model's
// modified flags in step with the edit values.

#include "ViewsTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/DragSymbol.h"

using namespace EditorTest;

namespace {

// The symbol stands at (360, 10); its picture has three states of 20 x 10.
std::string SymbolControl(const std::string& extra = "<bitmapRef>btn3</bitmapRef>")
{
    return "<control><type>dragSymbol</type><name>sym</name><position>360,10</position><size>20,20</size>" + extra +
           "<valueRef>vs.patternEdit.isEdit</valueRef></control>";
}

class CDragLog : public CDragSymbol::IListener {
public:
    void Handle(EEvent event) override { mEvents.push_back(event); }
    std::vector<int> mEvents;
};

struct DragSymbol : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildViews(SymbolControl())) << f.mMonitor;
        sym = f.Get<CDragSymbol>("sym");
        ASSERT_NE(sym, nullptr);
        ASSERT_TRUE(f.Start());
        f.TakeError();
        f.Set("vs.patternEdit.isEdit", 0);
    }
    // The operator notes where the mouse was at the first move; the drag takes off at the next.
    void Drag()
    {
        f.Mouse(CZulMouseInfo::TypeMove, 366, 15);
        f.Mouse(CZulMouseInfo::TypeMove, 300, 100);
    }
    CViewsFramework f;
    CDragSymbol* sym = nullptr;
    CDragLog log;
};

} // namespace

TEST_F(DragSymbol, DisabledWhileThePatternIsEdited)
{
    EXPECT_EQ(sym->GetRect(), GT::CRectT<long>(360, 10, 380, 20));
    EXPECT_EQ(sym->GetState(), 0);
    f.Set("vs.patternEdit.isEdit", 1);
    EXPECT_EQ(sym->GetState(), 2);
    f.Mouse(CZulMouseInfo::TypePress, 365, 15);
    EXPECT_FALSE(CDragSymbol::sDraggingInfo.mPressed);
    f.Mouse(CZulMouseInfo::TypeMove, 200, 100);
    f.Mouse(CZulMouseInfo::TypeRelease, 200, 100);
    EXPECT_TRUE(log.mEvents.empty());
}

TEST_F(DragSymbol, ListenersHearTheDragBeginAndEnd)
{
    // A press and release without movement: no drag.
    f.Click(365, 15);
    EXPECT_TRUE(log.mEvents.empty());
    EXPECT_EQ(sym->GetState(), 0);

    f.Mouse(CZulMouseInfo::TypePress, 365, 15);
    EXPECT_EQ(sym->GetState(), 1);
    EXPECT_EQ(f.mCursor.mKind, 14);
    Drag();
    EXPECT_TRUE(CDragSymbol::sDraggingInfo.mDragging);
    EXPECT_EQ(log.mEvents, (std::vector<int>{0}));
    f.Mouse(CZulMouseInfo::TypeRelease, 300, 100);
    EXPECT_EQ(log.mEvents, (std::vector<int>{0, 1}));
    EXPECT_EQ(sym->GetState(), 0);

    // Escape abandons a drag; deactivation does too.
    log.mEvents.clear();
    f.Mouse(CZulMouseInfo::TypePress, 365, 15);
    Drag();
    sym->HandleKey([] {
        static CZulKeyInfo key;
        key.mType = CZulKeyInfo::TypeDown;
        key.mKeyCode = CZulKeyInfo::KeyEscape;
        return &key;
    }());
    EXPECT_EQ(log.mEvents, (std::vector<int>{0, 1}));
    EXPECT_FALSE(CDragSymbol::sDraggingInfo.mDragging);
    f.Mouse(CZulMouseInfo::TypeRelease, 300, 100);
    log.mEvents.clear();
    f.Mouse(CZulMouseInfo::TypePress, 365, 15);
    Drag();
    sym->Activate(false);
    EXPECT_EQ(log.mEvents, (std::vector<int>{0, 1}));
    EXPECT_EQ(sym->GetState(), 0);
}

TEST_F(DragSymbol, KeepsTheModifiedFlagsInStep)
{
    ASSERT_FALSE(Model().GetTemporaryArrange().IsModified());
    f.Set("vs.arrangeEdit.isEdit", 1);
    EXPECT_TRUE(Model().GetTemporaryArrange().IsModified());
    f.Set("vs.arrangeEdit.isEdit", 0);
    EXPECT_FALSE(Model().GetTemporaryArrange().IsModified());
}

TEST(DragSymbolScript, NeedsItsBitmap)
{
    CViewsFramework f;
    EXPECT_FALSE(f.BuildViews(SymbolControl("")));
    EXPECT_NE(f.mMonitor.find("There is no bitmap reference for dragSymbol. : sym"), std::string::npos)
        << f.mMonitor;
    CViewsFramework g;
    EXPECT_FALSE(g.BuildViews(SymbolControl("<bitmapRef>nothing</bitmapRef>")));
    EXPECT_NE(g.mMonitor.find("bitmapRef is invalid for dragSymbol. : sym : nothing"), std::string::npos)
        << g.mMonitor;
}
