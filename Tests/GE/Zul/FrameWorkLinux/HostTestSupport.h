#pragma once
// The host's windows under a real X display (Xvfb in the test runs): a framework built from a
// fixture script with the host's panel factory and resource factory, a recording control that
// logs every record it gets, waits on conditions with generous deadlines, and xdotool and
// ImageMagick run beside the toolkit's loop.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulControlFactory.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Linux/BaseZulWindow.h"
#include "GE/Zul/FrameWork/Linux/MacPanelFactory.h"
#include "GE/Zul/FrameWork/Linux/MacResourceFactory.h"
#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"
#include "Tests/Platform/Ui/LoopWait.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// What the recording controls got, one line per record; timer ticks are counted apart.
struct SRecords {
    std::vector<std::string> lines;
    int ticks = 0;
    void Clear()
    {
        lines.clear();
        ticks = 0;
    }
    bool Has(const std::string& line) const
    {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }
    std::string Text() const
    {
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        return text;
    }
};

inline SRecords& Records()
{
    static SRecords records;
    return records;
}

// Records what reaches it; the one named "closer" closes its own root panel on a press.
class CRecorderControl : public CZulControl {
public:
    const std::string& GetType() const override
    {
        static const std::string type = "recorder";
        return type;
    }
    void Draw(UL::ADrawInfo*) override {}
    bool HandleMouse(CZulMouseInfo* info) override
    {
        if (!IsInside(mRect, info->GetPoint()) && !IsDragging())
            return false;
        Log("mouse " + std::to_string(info->mType) + " " + std::to_string(info->GetPoint().x) + "," +
            std::to_string(info->GetPoint().y) + " " + std::to_string(info->mModifiers));
        if (info->mType == CZulMouseInfo::TypePress || info->mType == CZulMouseInfo::TypeDoublePress ||
            info->mType == CZulMouseInfo::TypeControlClick) {
            if (sViewManager != nullptr)
                sViewManager->mFocusedView = this;
            if (GetName() == "closer") {
                GetRootPanel()->Close();
                return true;
            }
            if (onPress)
                onPress();
            SetDragging(true);
        } else if (info->mType == CZulMouseInfo::TypeRelease) {
            SetDragging(false);
            if (onRelease)
                onRelease();
        }
        return true;
    }
    bool HandleKey(CZulKeyInfo* info) override
    {
        Log("key " + std::to_string(info->mType) + " " + std::to_string(info->mKeyCode) + " " +
            std::to_string(info->mModifiers));
        return true;
    }
    bool HandleWheel(CZulWheelInfo* info) override
    {
        Log("wheel " + std::to_string(static_cast<long>(info->mDelta)) + " " + std::to_string(info->mHorizontal) + " " +
            std::to_string(info->mModifiers));
        return true;
    }
    bool HandleTimer(CZulTimerInfo*) override
    {
        ++Records().ticks;
        if (onTick)
            onTick();
        return false;
    }
    bool HandleDragDrop(CZulDragDropInfo* info) override
    {
        Log("drop " + std::to_string(info->mType) + " " + info->mText);
        return true;
    }
    void Log(const std::string& line) { Records().lines.push_back(GetName() + ": " + line); }

    // Runs inside the press record, before the drag starts (a menu, say).
    static std::function<void()> onPress;
    // Runs inside the release record.
    static std::function<void()> onRelease;
    // Runs at every timer tick.
    static std::function<void()> onTick;
};

inline std::function<void()> CRecorderControl::onPress;
inline std::function<void()> CRecorderControl::onRelease;
inline std::function<void()> CRecorderControl::onTick;

class CTestControlFactory : public CZulControlFactory {
public:
    CTestControlFactory() : CZulControlFactory(Registered) {}
    std::unique_ptr<CZulControl> CreateControl(const std::string& type) const override
    {
        if (type == "recorder")
            return std::make_unique<CRecorderControl>();
        return CZulControlFactory::CreateControl(type);
    }
};

class CSinkOut : public CZulTextOut {
public:
    explicit CSinkOut(std::string* sink) : mSink(sink) {}

protected:
    void DoWrite(const std::string& text) override { *mSink += text; }

private:
    std::string* mSink;
};

inline bool DisplayAvailable()
{
    return QxTest::OpenTestDisplay();
}

// Runs the loop until the condition holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& condition, double seconds = 20.0)
{
    return QxTest::RunLoopUntil(condition, seconds);
}

using QxTest::RunBeside;

inline std::string ReadHostFixture(const std::string& name)
{
    std::ifstream in(std::string(QX_FIXTURES_DIR) + "/Script/Host/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A framework built from the host fixture script, with the host's factories installed.
struct CHostFramework {
    CHostFramework()
    {
        Records().Clear();
        CRecorderControl::onPress = nullptr;
        CRecorderControl::onRelease = nullptr;
        CRecorderControl::onTick = nullptr;
        CZulPanelFactory::sInstance = PanelFactoryA();
        CZulStateBitmap::SetDirectoryName(std::string(QX_FIXTURES_DIR) + "/Script/Host/");
        mZul = std::make_unique<CZul>();
        mZul->SetMonitorOut(new CSinkOut(&mMonitor));
        mZul->mResourceManager.SetFactory(std::make_unique<CMacResourceFactory>());
        auto views = std::make_unique<CZulViewManager>();
        mViews = views.get();
        mViews->SetRoot(mZul.get());
        mZul->SetViewManager(std::move(views));
    }
    ~CHostFramework()
    {
        mZul.reset();
        CZulStateBitmap::SetDirectoryName("");
        CZulPanelFactory::sInstance = nullptr;
        // Windows let go of inside handlers are destroyed from the loop.
        Platform::Ui::ProcessPending();
    }
    bool Build(const std::string& script = ReadHostFixture("Host.xml"))
    {
        std::istringstream in(script);
        return mZul->ReadScript(in) && mZul->Create();
    }
    CMacRootPanel* Root(const std::string& name) const
    {
        for (auto& panel : mViews->RootPanels())
            if (panel->GetName() == name)
                return static_cast<CMacRootPanel*>(panel.get());
        return nullptr;
    }
    // Opens the panel and waits until its window is on the screen and active.
    bool OpenShown(const std::string& name)
    {
        if (!mViews->OpenRootPanel(name) || Root(name)->GetWindow() == nullptr)
            return false;
        return WaitFor([this, name] {
            CBaseZulWindow* window = Root(name)->GetWindow();
            int x = 0, y = 0;
            return window != nullptr && window->PlatformWindow().Origin(x, y) && window->IsActive();
        });
    }
    GT::CPointT<long> Screen(const std::string& name, long x, long y) const
    {
        return Root(name)->PanelToScreen({x, y});
    }

    CTestControlFactory mControls;
    std::string mMonitor;
    std::unique_ptr<CZul> mZul;
    CZulViewManager* mViews = nullptr;
};

#define QX_REQUIRE_DISPLAY() QX_NEED_TEST_DISPLAY()
