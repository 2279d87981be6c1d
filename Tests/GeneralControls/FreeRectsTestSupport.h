/*
 * Builds a test panel holding one sample free-rectangles control, created through a keyword
 * factory as CRecordingSample so each overridden hook appends a text line to mHooks.
 * CFreeRectsPanel owns the factory, a recording cursor and the control framework. Build assembles
 * the view XML from the base fixture, the value definitions and the control description, opens
 * panel main and looks up control s. Press, Move, Release, Click and Key then feed input through
 * the framework, and At maps an item's contents rectangle to control coordinates. Because mFactory
 * and mCursor are declared before f, they are constructed before the framework and destroyed after
 * it.
 */
#pragma once
// The demonstration free-rectangles control in a panel of its own, with scroll values, an
// activate value, embankments and a text writer, its hooks recorded; and a recording cursor.

#include "KeywordFactory.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include "GE/Zul/Control/ZulCursor.h"
#include "General/Com/Controls/SampleFreeRectsControl.h"

#include <string>
#include <vector>

// Stores itself in sCursor from construction until destruction, so cursor requests made during a
// test reach this recorder.
class CRecordingCursor : public CZulCursor {
public:
    CRecordingCursor() { sCursor = this; }
    ~CRecordingCursor() override { sCursor = nullptr; }
    void SetCursor(EType type, CZulView& view) override
    {
        // mKind holds only the latest type, while mKinds keeps every request in order, so a test
        // can check the whole sequence.
        mKind = type;
        mOwner = &view;
        mKinds.push_back(type);
    }
    void ResetCursor() override
    {
        // Reset clears the current type and owner but leaves the mKinds history intact.
        mKind = -1;
        mOwner = nullptr;
    }
    int mKind = -1;
    std::vector<int> mKinds;
};

// Every hook call as text; items named by their index in the model list.
class CRecordingSample : public CSampleFreeRectsControl {
public:
    std::string Index(std::uint64_t id) const
    {
        // A negative index means the id is not in mModelItems, and it prints as "-".
        const long index = AModelItem::FindModelItemIndex(mModelItems, id);
        return index < 0 ? "-" : std::to_string(index);
    }
    void HandleMousePress(const CMotionInfo& m) override
    {
        mHooks.push_back("press " + std::to_string(m.mState) + " " + Index(m.mModelItemId));
    }
    void HandleMouseHolding(const CMotionInfo& m) override
    {
        const std::string line = "hold " + std::to_string(m.mState);
        // Holding is reported repeatedly during a drag, so only a change of state adds a line:
        // three holds in state 2 leave a single "hold 2", and a later state 3 adds "hold 3".
        if (mHooks.empty() || mHooks.back() != line) {
            mHooks.push_back(line);
        }
    }
    void HandleMouseRelease(const CMotionInfo& m, bool cancelled) override
    {
        // Deactivation ends "any" gesture; a focus change with none under way is not a gesture.
        if (m.mState != MOTION_NONE || !cancelled) {
            mHooks.push_back("release " + std::to_string(m.mState) + (cancelled ? " cancel" : ""));
        }
        // The base release still runs after recording, so the sample's own end-of-gesture handling
        // is kept.
        CSampleFreeRectsControl::HandleMouseRelease(m, cancelled);
    }
    void HandleMouseContextMenu(const CItemAreaInfo& a) override
    {
        mHooks.push_back("context " + std::to_string(a.mArea) + " " + Index(a.mAbsoluteId));
    }
    void HandleMouseDblClk(const CItemAreaInfo& a) override
    {
        mHooks.push_back("double " + std::to_string(a.mArea) + " " + Index(a.mAbsoluteId));
    }
    bool HandleDelKeyDelete(const std::vector<std::uint64_t>& ids) override
    {
        std::string line = "delete";
        for (std::uint64_t id : ids) {
            line += " " + Index(id);
        }
        mHooks.push_back(line);
        // Returning true reports the deletion as handled for every id passed.
        return true;
    }
    // Clearing mEnableMotion switches motion off for every item; while it is true, the base
    // AFreeRectsControl decision stands.
    bool IsEnableMotion(const CItemAreaInfo& info) override { return mEnableMotion && AFreeRectsControl::IsEnableMotion(info); }

    // Indexes of the selected items, and of the current item (-1 for none).
    std::vector<long> Selected() const
    {
        std::vector<long> out;
        // Indexes come out in the cache's item order.
        for (const auto& item : Cache()->GetItems()) {
            if (item->IsSelect()) {
                out.push_back(item->GetIndex());
            }
        }
        return out;
    }
    long Current() const
    {
        const ACache::AItem* item = Cache()->GetCurrentItem();
        return item != nullptr ? item->GetIndex() : -1;
    }
    // The index is not range-checked, so it must name an existing cache item.
    const ACache::AItem& Item(long index) const { return *Cache()->GetItems()[static_cast<std::size_t>(index)]; }
    std::uint64_t Id(long index) const { return Item(index).GetAbsoluteId(); }

    std::vector<std::string> mHooks;
    bool mEnableMotion = true;
};

// Scroll values in units of 5 pixels, wide enough for the sample's contents.
inline const char* FreeRectsValues()
{
    // Defines struct f, with eight scroll range values and the activate value act, nested under
    // root fr, so that refs read "fr.f.<name>".
    return "<structType><type>FreeRects</type><name>f</name><address>00 00 00 00</address>"
           "<value><type>int2x7</type><name>vcl</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int2x7</type><name>vcu</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int2x7</type><name>vsl</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int2x7</type><name>vsu</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int2x7</type><name>hcl</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int2x7</type><name>hcu</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int2x7</type><name>hsl</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int2x7</type><name>hsu</name><range>0,16383</range><default>0</default></value>"
           "<value><type>int1x7</type><name>act</name><range>0,1</range><default>0</default></value>"
           "</structType>"
           "<structType><type>FreeRectsRoot</type><name>fr</name><address>50 00 00 00</address>"
           "<struct><type>FreeRects</type></struct></structType>"
           "<struct><type>FreeRectsRoot</type></struct>";
}

inline std::string VerticalRefs()
{
    return "<vCurrentRangeLowerValueRef>fr.f.vcl</vCurrentRangeLowerValueRef>"
           "<vCurrentRangeUpperValueRef>fr.f.vcu</vCurrentRangeUpperValueRef>"
           "<vScrollRangeLowerValueRef>fr.f.vsl</vScrollRangeLowerValueRef>"
           "<vScrollRangeUpperValueRef>fr.f.vsu</vScrollRangeUpperValueRef>";
}

inline std::string HorizontalRefs()
{
    return "<hCurrentRangeLowerValueRef>fr.f.hcl</hCurrentRangeLowerValueRef>"
           "<hCurrentRangeUpperValueRef>fr.f.hcu</hCurrentRangeUpperValueRef>"
           "<hScrollRangeLowerValueRef>fr.f.hsl</hScrollRangeLowerValueRef>"
           "<hScrollRangeUpperValueRef>fr.f.hsu</hScrollRangeUpperValueRef>";
}

// The control stands at (10, 10), 320 x 140, with embankments left 20, top 10 and bottom 10:
// its list area is (30, 20)-(330, 140), 300 x 120 pixels.
inline std::string SampleControl(const std::string& extra)
{
    // extra is spliced in just before the closing tag, so callers can append attributes such as
    // the scroll value refs.
    return "<control><type>sampleFreeRectsControl</type><name>s</name><position>10,10</position>"
           "<size>320,140</size><embankmentLeft>20</embankmentLeft><embankmentTop>10</embankmentTop>"
           "<embankmentBottom>10</embankmentBottom><textWriterRef>w0</textWriterRef>"
           "<activateValueRef>fr.f.act</activateValueRef>" +
           extra + "</control>";
}

struct CFreeRectsPanel {
    // Registers the recording subclass under the sample's own type keyword, so the panel XML
    // builds a CRecordingSample.
    CFreeRectsPanel() { mFactory.Add<CRecordingSample>(CSampleFreeRectsControl::Type()); }
    // extra: more attributes of the control; others: more controls of the panel.
    bool Build(const std::string& extra = VerticalRefs() + HorizontalRefs(), const std::string& others = "")
    {
        // OpenRootPanel runs only if the build succeeded, yet s is looked up in either case. Build
        // reports success only when both steps worked and control s is a CRecordingSample.
        const bool built = f.Build(ReadViewFixture("Controls/Base.xml") + FreeRectsValues() +
                                   "<panelType><type>M</type><name>main</name><size>400,300</size>" +
                                   SampleControl(extra) + others + "</panelType><panel><type>M</type></panel>") &&
                           f.mViews->OpenRootPanel("main");
        s = f.Get<CRecordingSample>("s");
        return built && s != nullptr;
    }
    // The centre of item i in control coordinates, as the view now stands.
    GT::CPointT<long> At(long index, long dx = 0, long dy = 0) const
    {
        const GT::CRectT<long> r = s->Cache()->ContentsToControl(s->Item(index).GetRect());
        // Integer division truncates: a rect from left 30 to right 61 gives x 45, before dx is
        // added.
        return {(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
    }
    void Press(const GT::CPointT<long>& p, int modifiers = 0) { f.Mouse(CZulMouseInfo::TypePress, p.x, p.y, modifiers); }
    void Move(const GT::CPointT<long>& p, int modifiers = 0) { f.Mouse(CZulMouseInfo::TypeMove, p.x, p.y, modifiers); }
    void Release(const GT::CPointT<long>& p, int modifiers = 0)
    {
        f.Mouse(CZulMouseInfo::TypeRelease, p.x, p.y, modifiers);
    }
    void Click(const GT::CPointT<long>& p, int modifiers = 0)
    {
        // Press and release land on the same point with the same modifiers.
        Press(p, modifiers);
        Release(p, modifiers);
    }
    bool Key(int code, int type = CZulKeyInfo::TypeDown, int modifiers = 0)
    {
        CZulKeyInfo info;
        info.mType = type;
        info.mKeyCode = code;
        info.mModifiers = modifiers;
        // The key goes to the framework's root view rather than straight to the control, and the
        // result says whether anything handled it.
        return f.Root().HandleKey(&info);
    }
    long VisibleLeft() const { return s->Cache()->GetVisibleLeft(); }
    long VisibleTop() const { return s->Cache()->GetVisibleTop(); }

    CKeywordFactory mFactory;
    CRecordingCursor mCursor;
    CControlFramework f;
    CRecordingSample* s = nullptr;
};
