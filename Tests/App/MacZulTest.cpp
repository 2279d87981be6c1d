#include "GE/QXE_Editor/Executable/Linux/MacZul.h"
#include "GE/Zul/FrameWork/Linux/MacTextOuts.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "Platform/Ui/Alert.h"
#include "Platform/Ui/Guard.h"
#include "Tests/App/AppTestSupport.h"

namespace {

class CCountingZul : public CMacZul {
public:
    unsigned long GetAppCreator() const override { return 0; }
    void HandlePostEvent() override
    {
        ++mSteps;
        CMacZul::HandlePostEvent();
    }
    int mSteps = 0;
};

TEST(MacZul, AnAlertShownByThePostStepWhileTimersTickRunsTheStepOnce)
{
    QX_REQUIRE_APP_DISPLAY();
    CCountingZul app;
    Zul().SetErrorOut(new CMacErrorOut);
    Zul().SetBufferedErrorOut(new CZulTextOutBuffer);
    Platform::Ui::SetPostStepHook([&app] { app.HandlePostEvent(); });

    int ticks = 0;
    const auto timer = Platform::Ui::AddTimeout(10, [&ticks] {
        ++ticks;
        return true;
    });
    std::vector<std::string> alerts;
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& d) {
        alerts.push_back(d.Message());
        // The window's timers keep ticking under the alert, each a handler of its own.
        LoopUntil([&ticks] { return ticks >= 5; });
        d.Press(1);
    });
    // Two errors collected during one handler come out as one alert after it.
    Platform::Ui::RunGuarded([] {
        Zul().GetBufferedErrorOut()->Write("first error\n");
        Zul().GetBufferedErrorOut()->Write("second error\n");
    });
    Platform::Ui::RemoveSource(timer);
    Platform::Ui::SetAlertHook(nullptr);
    Platform::Ui::SetPostStepHook(nullptr);
    Zul().Initialize();

    EXPECT_EQ(app.mSteps, 1);
    EXPECT_GE(ticks, 5);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("second error"), std::string::npos);
}

TEST(MacZul, AnEmptyErrorBufferShowsNoAlert)
{
    QX_REQUIRE_APP_DISPLAY();
    CCountingZul app;
    Zul().SetErrorOut(new CMacErrorOut);
    Zul().SetBufferedErrorOut(new CZulTextOutBuffer);
    int alerts = 0;
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& d) {
        ++alerts;
        d.Press(1);
    });
    app.HandlePostEvent();
    Platform::Ui::SetAlertHook(nullptr);
    Zul().Initialize();
    EXPECT_EQ(alerts, 0);
}

} // namespace
