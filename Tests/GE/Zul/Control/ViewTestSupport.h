/*
 * Gives view tests a headless host built around one CZul. The CViewFramework constructor installs
 * its panel factory and clock into process-wide statics and sends monitor and clipboard output
 * into two strings. It also gives the root a view manager, a test resource factory, a tip bar and
 * a progress bar. Every root panel the factory makes logs its invalidations into one shared
 * SRedrawLog, which Redrawn searches. A test calls Build with a script, changes values through
 * Change, and finds values, controls and panels by name. The destructor drops the root before
 * clearing the statics.
 */
#pragma once
// Headless stand-ins for the host: a root panel that records what it is asked to redraw, a
// panel factory, a tip bar, a progress display, a drawing context, a clock the test moves by
// hand, and a framework root built from a script with the view manager installed.

#include "GE/Zul/Control/ZulControlFactory.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"
#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/Control/ZulPanelFactory.h"
#include "GE/Zul/Control/ZulProgressBar.h"
#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class CRecordingOut : public CZulTextOut {
public:
    // sink is not owned and must outlive this writer. Each write appends to it.
    explicit CRecordingOut(std::string* sink) : mSink(sink) {}

protected:
    void DoWrite(const std::string& text) override { *mSink += text; }

private:
    std::string* mSink;
};

// Every invalidation that reaches a window, as the name of the view it was asked for.
struct SRedrawLog {
    // Rects in the order they were asked for. Redrawn matches them against a view's current rect.
    std::vector<GT::CRectT<long>> mRects;
    void Clear() { mRects.clear(); }
};

class CFakeRootPanel : public CZulRootPanel {
public:
    explicit CFakeRootPanel(SRedrawLog* log) : mLog(log) {}
    // The window stands at (1000, 500) on the screen.
    GT::CPointT<long> PanelToScreen(const GT::CPointT<long>& p) const override { return {p.x + 1000, p.y + 500}; }
    // The inverse of PanelToScreen, so the pair maps (1015, 515) back to (15, 15).
    GT::CPointT<long> ScreenToPanel(const GT::CPointT<long>& p) const override { return {p.x - 1000, p.y - 500}; }
    // A null rect stands for the whole panel, so the panel's own mRect is logged.
    void Invalidate(const GT::CRectT<long>* rect) override { mLog->mRects.push_back(rect != nullptr ? *rect : mRect); }
    // Redraws are logged just like invalidations, so tests cannot tell the two apart.
    void RedrawView(const GT::CRectT<long>* rect) override { Invalidate(rect); }

private:
    SRedrawLog* mLog;
};

class CFakePanelFactory : public CZulPanelFactory {
public:
    explicit CFakePanelFactory(SRedrawLog* log) : mLog(log) {}
    // Every root panel shares the one log.
    std::unique_ptr<CZulRootPanel> CreateRootPanel() const override { return std::make_unique<CFakeRootPanel>(mLog); }

private:
    SRedrawLog* mLog;
};

class CFakeTipBar : public CZulTipBar {
public:
    // Update only clears the changed flag and draws nothing.
    void Update() override { ClearChanged(); }
};

class CFakeProgressBar : public CZulProgressBar {
public:
    // Counts starts and resets the step to 0 with the new count, which GetStep and GetStepCount
    // then report.
    void Start(long stepCount, const std::string&, bool) override
    {
        ++mStarts;
        mStepCount = stepCount;
        mStep = 0;
    }
    void End() override { ++mEnds; }
    int mStarts = 0;
    int mEnds = 0;
};

class CFakeDrawInfo : public UL::ADrawInfo {
public:
    // Every rect counts as intersecting, so controls draw everything they have.
    bool IntersectsDrawRegion(const GT::CRectT<long>&) const override { return true; }
};

class CFakeClock : public IZulTimeBase {
public:
    std::int64_t GetCurrentTime() const override { return mNow; }
    // The clock starts at 1000 and moves only when a test adds to mNow.
    std::int64_t mNow = 1000;
};

class CTestTextWriter : public CZulTextWriter {
public:
    bool CreateFont(const SFontCreationAttribute& attribute) override
    {
        // Stores the attribute so that GetAttribute returns the last one created. Write draws
        // nothing.
        mAttribute = attribute;
        return true;
    }
    bool GetAttribute(SFontCreationAttribute& attribute) const override
    {
        attribute = mAttribute;
        return true;
    }
    void Write(UL::ADrawInfo*, const GT::CRectT<long>&, const std::string&) override {}
    SFontCreationAttribute mAttribute;
};

class CTestResourceFactory : public IZulResourceFactory {
public:
    std::unique_ptr<CZulTextWriter> CreateTextWriter() const override { return std::make_unique<CTestTextWriter>(); }
    // No graph drawer is made, so any request for one gets null.
    std::unique_ptr<CZulGraphDrawer> CreateGraphDrawer() const override { return nullptr; }
};

// The framework's own factory, which also makes the test's control TControl (by its Type()).
template <class TControl>
class TAppFactory : public CZulControlFactory {
public:
    TAppFactory() : CZulControlFactory(Registered) {}
    std::unique_ptr<CZulControl> CreateControl(const std::string& type) const override
    {
        if (type == TControl::Type()) {
            return std::make_unique<TControl>();
        }
        // Any type other than TControl::Type() falls back to the framework's own factory.
        return CZulControlFactory::CreateControl(type);
    }
};

inline std::string ReadViewFixture(const std::string& name)
{
    // If the file cannot be opened, nothing is read and the text comes back empty.
    std::ifstream in(std::string(QX_FIXTURES_DIR) + "/Script/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A framework root with the view manager, the fake host services and a recording monitor.
struct CViewFramework {
    CViewFramework() : mPanelFactory(&mRedraws)
    {
        // These are process-wide statics: a second framework alive at the same time would replace
        // them, and the first one's destructor would clear them.
        CZulPanelFactory::sInstance = &mPanelFactory;
        CZulTimeCounter::SetTimeBase(&mClock);
        mZul = std::make_unique<CZul>();
        mZul->SetMonitorOut(new CRecordingOut(&mMonitor));
        mZul->SetClipboardOut(new CRecordingOut(&mClipboard));
        mZul->mResourceManager.SetFactory(std::make_unique<CTestResourceFactory>());
        auto views = std::make_unique<CZulViewManager>();
        // A non-owning pointer, kept before ownership moves into the root.
        mViews = views.get();
        mViews->SetRoot(mZul.get());
        mZul->SetViewManager(std::move(views));
        mZul->SetTipBar(mTipBarOwner);
        mZul->SetProgressBar(mProgressOwner);
    }
    ~CViewFramework()
    {
        // The root is torn down first, while the factory and clock statics still point at live
        // members.
        mZul.reset();
        // The folder is reset only if Build set it, leaving alone a folder a test chose.
        if (mSetBitmapFolder) {
            CZulStateBitmap::SetDirectoryName("");
        }
        CZulPanelFactory::sInstance = nullptr;
        CZulTimeCounter::SetTimeBase(nullptr);
    }
    // Bitmaps come from the fixtures' script folder unless a test has chosen a folder of its own.
    bool Build(const std::string& script)
    {
        // The fixtures folder is chosen only when no folder has been set yet.
        if (CZulStateBitmap::GetDirectoryName().empty()) {
            CZulStateBitmap::SetDirectoryName(std::string(QX_FIXTURES_DIR) + "/Script/Views/");
            mSetBitmapFolder = true;
        }
        std::istringstream in(script);
        // Create runs only if the script was read without failing.
        return mZul->ReadScript(in) && mZul->Create();
    }
    CZulValue* Value(const std::string& name) const
    {
        // Stays null unless NameToValue finds the name. Control and Panel follow the same rule.
        CZulValue* v = nullptr;
        mZul->mBufferManager.NameToValue(CZulName(name), v);
        return v;
    }
    CZulControl* Control(const std::string& name) const
    {
        CZulControl* c = nullptr;
        mViews->NameToControl(CZulName(name), c);
        return c;
    }
    CZulPanel* Panel(const std::string& name) const
    {
        CZulPanel* p = nullptr;
        mViews->NameToPanel(CZulName(name), p);
        return p;
    }
    // The cast relies on every root panel coming from CFakePanelFactory, which the constructor
    // installs.
    CFakeRootPanel& Root(std::size_t i = 0) const { return static_cast<CFakeRootPanel&>(*mViews->RootPanels()[i]); }
    // The change sequence a control runs.
    void Change(const std::string& name, long index)
    {
        CZulBufferManager& buffers = mZul->mBufferManager;
        // Order matters: modify the index, send the change messages, update the views, then clear
        // the modified set, so the next Change starts clean.
        buffers.ModifyValueIndex(Value(name), index);
        buffers.SendMessage();
        buffers.UpdateView();
        buffers.ClearModifiedValues();
    }
    bool Redrawn(const CZulView* view) const
    {
        // True only when a logged rect equals the view's current rect exactly. A redraw of part of
        // the view does not count.
        for (const auto& r : mRedraws.mRects) {
            if (r == view->GetRect()) {
                return true;
            }
        }
        return false;
    }

    std::string mMonitor;
    std::string mClipboard;
    bool mSetBitmapFolder = false;
    SRedrawLog mRedraws;
    // Members are built in declaration order, so mRedraws exists before the factory takes its
    // address.
    CFakePanelFactory mPanelFactory;
    CFakeClock mClock;
    std::shared_ptr<CFakeTipBar> mTipBarOwner = std::make_shared<CFakeTipBar>();
    std::shared_ptr<CFakeProgressBar> mProgressOwner = std::make_shared<CFakeProgressBar>();
    // Declared after the shared owners, so each raw pointer is taken from an owner that is already
    // built.
    CFakeTipBar* mTipBar = mTipBarOwner.get();
    CFakeProgressBar* mProgress = mProgressOwner.get();
    std::unique_ptr<CZul> mZul;
    CZulViewManager* mViews = nullptr;
};
