// Refreshing the views from the modified list while a view's own refresh stores and refreshes
// again.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulViewManagerInterface.h"

#include <gtest/gtest.h>

namespace {

// A view layer whose first refresh runs a nested store-and-refresh, as a control does that
// writes a value from its cache update, and then looks at the list it was handed.
class CNestingViewManager : public IZulViewManager {
public:
    void AddPanelTypeDef(const CZulTypeDef&) override {}
    void AddRootPanelDef(const CZulDef&) override {}
    bool Create(CZulBufferManager& buffers, CZulResourceManager&) override
    {
        mBuffers = &buffers;
        return true;
    }
    void Initialize() override {}
    void SetMonitorOut(CZulTextOut*) override {}
    void Update(const std::vector<CZulValue*>& values) override
    {
        ++mUpdates;
        if (mUpdates == 1) {
            mBuffers->UpdateView();
            mBuffers->ClearModifiedValues();
            mSeenAfterNested = values;
        }
    }
    std::size_t GetRootPanelCount() const override { return 0; }
    std::string GetRootPanelName(std::size_t) const override { return {}; }
    bool IsRootPanelOpen(std::size_t) const override { return false; }
    void CloseRootPanel(std::size_t) override {}
    void GetWindowPosition(std::size_t, long&, long&) const override {}
    void SetWindowPosition(std::size_t, long, long) override {}

    CZulBufferManager* mBuffers = nullptr;
    int mUpdates = 0;
    std::vector<CZulValue*> mSeenAfterNested;
};

} // namespace

TEST(ZulUpdateView, ANestedRefreshLeavesTheOuterRefreshItsValues)
{
    CTestFramework framework;
    auto views = std::make_unique<CNestingViewManager>();
    CNestingViewManager* seen = views.get();
    framework.mZul->SetViewManager(std::move(views));
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml"))) << framework.mMonitor;

    CZulBufferManager& buffers = framework.mZul->mBufferManager;
    CZulValue* tempo = framework.Value("vs.common.tempo");
    CZulValue* wide = framework.Value("vs.common.wide");
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(wide, nullptr);
    buffers.ModifyValueInteger(tempo, 3);
    buffers.ModifyValueInteger(wide, 4);
    buffers.UpdateView();

    EXPECT_EQ(seen->mUpdates, 2);
    EXPECT_EQ(seen->mSeenAfterNested, (std::vector<CZulValue*>{tempo, wide}));
    EXPECT_TRUE(buffers.GetModifiedValues().empty());
}
