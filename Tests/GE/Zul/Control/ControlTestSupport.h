/*
 * Supplies recording replacements for the host's text writing, graph drawing, pop-up menu and
 * pop-up editor, and a test framework that installs them. Each draw call from a writer or drawer
 * made by the factory becomes one text line in a shared SDrawLog, so a test can compare a whole
 * drawing as strings. The menu and editor keep the arguments of their last pop-up and return the
 * answer the test set beforehand. CControlFramework wires them in on construction and unhooks them
 * on destruction. It builds a panel "main" from the base script plus the test's controls, and
 * tests then drive it with mouse, wheel and timer events.
 */
#pragma once
// Recording stand-ins for the host's drawing and pop-up services, and a framework built from
// the controls' base script plus a panel of the test's own.

#include "ViewTestSupport.h"

#include "GE/Zul/Control/ZulGraphDrawer.h"
#include "GE/Zul/Control/ZulPopupEdit.h"
#include "GE/Zul/FrameWork/ZulFunctionManager.h"
#include "GE/Zul/FrameWork/ZulPopupMenu.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/GT/Com/FormatString.h"

#include <memory>
#include <string>
#include <vector>

// Everything the services were asked to draw, one line each, in order.
struct SDrawLog {
    std::vector<std::string> mLines;
    void Clear() { mLines.clear(); }
};

inline std::string RectText(const GT::CRectT<long>& r)
{
    // Edges in left, top, right, bottom order, e.g. "10,20,50,36".
    return GT::FormatString("%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
}

inline std::string ColorText(const CZulColor& c)
{
    // Each component is written as four hex digits, so a colour reads as twelve characters like
    // "2B0013005800".
    return GT::FormatString("%04X%04X%04X", c.mRed, c.mGreen, c.mBlue);
}

inline std::string PointsText(const std::vector<GT::CPointT<long>>& points)
{
    std::string text;
    for (const auto& p : points) {
        // Points are joined with no separator: "(0,0)(24,0)".
        text += GT::FormatString("(%ld,%ld)", p.x, p.y);
    }
    return text;
}

class CRecordingTextWriter : public CTestTextWriter {
public:
    explicit CRecordingTextWriter(SDrawLog* log) : mLog(log) {}
    void Write(UL::ADrawInfo*, const GT::CRectT<long>& rect, const std::string& text) override
    {
        // Each line carries the writer's name so tests can tell which writer drew, e.g. "text w0
        // 10,20,50,36 10 dB".
        mLog->mLines.push_back("text " + GetName() + " " + RectText(rect) + " " + text);
    }

private:
    SDrawLog* mLog;
};

class CRecordingGraphDrawer : public CZulGraphDrawer {
public:
    explicit CRecordingGraphDrawer(SDrawLog* log) : mLog(log) {}
    void FillSolidRect(UL::ADrawInfo*, const GT::CRectT<long>& rect, const CZulColor& color) override
    {
        mLog->mLines.push_back("fill " + RectText(rect) + " " + ColorText(color));
    }
    void DrawLine(UL::ADrawInfo*, const std::vector<GT::CPointT<long>>& points, long width,
                  const CZulColor& color) override
    {
        mLog->mLines.push_back(GT::FormatString("line %ld ", width) + ColorText(color) + " " + PointsText(points));
    }
    void MoveTo(UL::ADrawInfo*, const GT::CPointT<long>& p) override
    {
        mLog->mLines.push_back(GT::FormatString("move %ld,%ld", p.x, p.y));
    }
    void LineTo(UL::ADrawInfo*, const GT::CPointT<long>& p, long width, const CZulColor& color) override
    {
        mLog->mLines.push_back(GT::FormatString("lineto %ld,%ld %ld ", p.x, p.y, width) + ColorText(color));
    }
    void FillSolidPolygon(UL::ADrawInfo*, const std::vector<GT::CPointT<long>>& points, const CZulColor& color) override
    {
        mLog->mLines.push_back("polygon " + ColorText(color) + " " + PointsText(points));
    }
    // Records the clip and reports success, so drawing goes on inside it.
    bool ClipToIntersection(UL::ADrawInfo*, const GT::CRectT<long>& rect) override
    {
        mLog->mLines.push_back("clip " + RectText(rect));
        return true;
    }
    bool RestoreFromClip(UL::ADrawInfo*) override
    {
        mLog->mLines.push_back("restore");
        return true;
    }

private:
    SDrawLog* mLog;
};

class CRecordingResourceFactory : public IZulResourceFactory {
public:
    // The log is shared, not owned: every writer and drawer made here appends to the same
    // SDrawLog, which must outlive them.
    explicit CRecordingResourceFactory(SDrawLog* log) : mLog(log) {}
    std::unique_ptr<CZulTextWriter> CreateTextWriter() const override
    {
        return std::make_unique<CRecordingTextWriter>(mLog);
    }
    std::unique_ptr<CZulGraphDrawer> CreateGraphDrawer() const override
    {
        return std::make_unique<CRecordingGraphDrawer>(mLog);
    }

private:
    SDrawLog* mLog;
};

// Describes each tree it is shown ("a,b,[c,d],e" with sub-menus bracketed and labelled) and
// answers the choice the test set.
class CRecordingPopupMenu : public CZulPopupMenu {
public:
    // Records the tree, the checked entry, the position and the mode, then returns mAnswer as the
    // chosen index; in the tests, -1 stands for a dismissed menu.
    long Popup(const CItems& items, long checked, const GT::CPointT<long>* where, bool relative) override
    {
        mTree = Describe(items);
        mChecked = checked;
        // A null position is stored as -1,-1.
        mWhere = where != nullptr ? *where : GT::CPointT<long>(-1, -1);
        mRelative = relative;
        ++mCount;
        return mAnswer;
    }
    long Popup(const CItems& items, std::vector<long>& path, const GT::CPointT<long>* where, bool relative) override
    {
        // The path overload keeps the path and reports its checked entry as -1.
        mPath = path;
        return Popup(items, -1, where, relative);
    }
    static std::string Describe(const CItems& items)
    {
        std::string text;
        for (const auto& item : items) {
            if (!text.empty()) {
                text += ",";
            }
            text += item->mText;
            if (item->mSubItems != nullptr) {
                text += "[" + Describe(*item->mSubItems) + "]";
            }
        }
        return text;
    }
    std::string mTree;
    // Stays -2 until the first pop-up, so a test can tell "never shown" from "shown unchecked".
    long mChecked = -2;
    GT::CPointT<long> mWhere;
    bool mRelative = true;
    std::vector<long> mPath;
    long mAnswer = -1;
    int mCount = 0;
};

class CRecordingPopupEdit : public CZulPopupEdit {
public:
    bool Popup(CZulRootPanel&, const GT::CRectT<long>& rect, std::string& result, const std::string& initial,
               CZulTextWriter& writer) override
    {
        mRect = rect;
        mInitial = initial;
        mWriter = writer.GetName();
        ++mCount;
        // A refusal leaves result as the caller passed it.
        if (!mAccept) {
            return false;
        }
        result = mTyped;
        return true;
    }
    GT::CRectT<long> mRect;
    std::string mInitial;
    std::string mWriter;
    std::string mTyped;
    bool mAccept = true;
    int mCount = 0;
};

// A framework with the recording services, built from the base script and the test's panel
// "main" (its controls given as text), opened and drawn once.
struct CControlFramework : CViewFramework {
    // Each framework replaces the resource factory and menu of its own CZul, but the pop-up editor
    // hook and the bitmap directory are static, so only one framework should be alive at a time.
    CControlFramework()
    {
        mZul->mResourceManager.SetFactory(std::make_unique<CRecordingResourceFactory>(&mDraws));
        mZul->SetPopupMenu(mMenuOwner);
        CZulPopupEdit::sInstance = &mEdit;
        CZulStateBitmap::SetDirectoryName(std::string(QX_FIXTURES_DIR) + "/Script/Controls/");
    }
    ~CControlFramework()
    {
        // The hook is cleared first so nothing can reach mEdit after this framework is gone; then
        // the CZul is released before the bitmap directory is reset.
        CZulPopupEdit::sInstance = nullptr;
        mZul.reset();
        CZulStateBitmap::SetDirectoryName("");
    }
    bool BuildPanel(const std::string& controls)
    {
        // The panel is opened only after a successful build; either failure returns false with the
        // reason in mMonitor.
        return Build(ReadViewFixture("Controls/Base.xml") + "<panelType><type>M</type><name>main</name>" +
                     "<size>400,300</size>" + controls + "</panelType><panel><type>M</type></panel>") &&
               mViews->OpenRootPanel("main");
    }
    // Returns null when the name is unknown or the control is of another type.
    template <class T> T* Get(const std::string& name) const { return dynamic_cast<T*>(Control("main." + name)); }
    bool Mouse(int type, long x, long y, int modifiers = 0)
    {
        CZulMouseInfo info(type, GT::CPointT<long>(x, y), modifiers);
        return Root().HandleMouse(&info);
    }
    bool Click(long x, long y, int modifiers = 0)
    {
        // The release is always sent so no press state is left over; only the press's answer is
        // returned.
        const bool taken = Mouse(CZulMouseInfo::TypePress, x, y, modifiers);
        Mouse(CZulMouseInfo::TypeRelease, x, y, modifiers);
        return taken;
    }
    bool Wheel(long x, long y, double delta, int horizontal = 0)
    {
        CZulWheelInfo info(GT::CPointT<long>(x, y), delta, 0, horizontal);
        return Root().HandleWheel(&info);
    }
    void Tick(long advance)
    {
        // The fake clock advances before the timer event, so time-based controls see the new time.
        mClock.mNow += advance;
        CZulTimerInfo info;
        Root().HandleTimer(&info);
    }
    void Draw(CZulView* view)
    {
        // The log is cleared first, so it holds only this view's drawing.
        mDraws.Clear();
        CFakeDrawInfo draw;
        view->Draw(&draw);
    }
    long Integer(const std::string& name) const { return Value(name)->GetInteger(); }
    long Index(const std::string& name) const { return Value(name)->GetIndex(); }

    SDrawLog mDraws;
    std::shared_ptr<CRecordingPopupMenu> mMenuOwner = std::make_shared<CRecordingPopupMenu>();
    // Bound to the object mMenuOwner holds; it must stay declared after mMenuOwner so the pointer
    // is set before the reference is bound.
    CRecordingPopupMenu& mMenu = *mMenuOwner;
    CRecordingPopupEdit mEdit;
};
