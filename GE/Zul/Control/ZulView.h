#pragma once
// Base of every element of a script screen, panels and controls alike: its rectangle, name,
// open and dragging state and the value references that bind it to parameter values, with the
// base behaviour of refreshing, input dispatch and focus.

#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulName.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"
#include "Library/GT/Com/Geometry.h"

#include <vector>

namespace UL {
class ADrawInfo;
}

class CZulPanel;
class CZulViewManager;
class CZulBufferManager;
class CZulResourceManager;
class CZulTextOut;
class CZulValue;
class CZulMouseInfo;
class CZulWheelInfo;
class CZulKeyInfo;
class CZulTimerInfo;
class CZulDragDropInfo;

class CZulView {
public:
    CZulView() = default;
    CZulView(const CZulView&) = delete;
    CZulView& operator=(const CZulView&) = delete;
    virtual ~CZulView();

    virtual void SetDragging(bool dragging);
    virtual CZulPanel* GetParentPanel() const = 0;
    virtual GT::CPointT<long> PanelToScreen(const GT::CPointT<long>& point) const = 0;
    virtual GT::CPointT<long> ScreenToPanel(const GT::CPointT<long>& point) const = 0;
    // Takes the elements it recognises out of the list; the caller reports what is left.
    virtual bool ConvertFromElementDefs(CZulElementDefs& elements);
    virtual bool Create(CZulPanel* parent);
    virtual void Draw(UL::ADrawInfo* drawInfo) = 0;
    // Each handler answers true when it took the record.
    virtual bool HandleMouse(CZulMouseInfo* info);
    virtual bool HandleWheel(CZulWheelInfo* info);
    virtual bool HandleKey(CZulKeyInfo* info);
    virtual bool HandleTimer(CZulTimerInfo* info);
    virtual bool HandleDragDrop(CZulDragDropInfo* info);
    // Null means the whole view.
    virtual void Invalidate(const GT::CRectT<long>* rect) = 0;
    virtual void RedrawView(const GT::CRectT<long>* rect) = 0;
    // The values that changed; true when the view changed.
    virtual bool Update(const std::vector<CZulValue*>& values);
    virtual bool Open();
    virtual bool Close();
    virtual void UpdateCache() {}
    virtual void Activate(bool active);
    virtual bool IsActive() const;
    // Index -1 stands for reference 0. An index past the references gives null.
    virtual CZulValueRef* ValueRef(int index);
    virtual const CZulValueRef* ValueRef(int index) const;
    virtual CZulValue* Value(int index) const;
    virtual void MoveRect(const GT::CRectT<long>& rect);
    virtual void UpdateCursor(const GT::CPointT<long>& point);
    virtual void Dump(CZulTextOut& out) const;
    virtual void DumpAbsoluteName(CZulTextOut& out) const;

    // Opens or closes; false when the view already was in that state.
    bool OpenClose(bool open);
    CZulView* GetRootPanel() const;
    GT::CRectT<long> GetRelativeRect() const;
    CZulName GetAbsoluteName() const;
    // The full refresh of a panel that opens.
    bool UpdateA();

    const GT::CRectT<long>& GetRect() const { return mRect; }
    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    bool IsOpen() const { return mOpen; }
    bool IsDragging() const { return mDragging; }
    CZulValueRefs& ValueRefs() { return mValueRefs; }
    const CZulValueRefs& ValueRefs() const { return mValueRefs; }

    static CZulTextOut* GetMonitorOut();
    static CZulBufferManager* GetBufferManager();
    static CZulResourceManager* GetResourceManager();

    // Set by the framework before any view is created; not owned.
    static CZulViewManager* sViewManager;

protected:
    // Writes one line to the monitor output and answers false, for the readers' failures.
    static bool Report(const std::string& text);

    GT::CRectT<long> mRect;
    bool mDragging = false;
    std::string mName;
    CZulValueRefs mValueRefs;
    bool mOpen = false;
};
