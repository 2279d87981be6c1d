#pragma once
// Panels: views that hold child panels and controls, with an optional background bitmap and
// an open condition over parameter values. A root panel is the top panel of one window (the
// host derives its own and binds it to the window); a node panel lies inside another panel.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/FrameWork/ZulExpression.h"

#include <memory>
#include <vector>

class CZulStateBitmap;
class CZulPanel;

// Child panels (or the view manager's root panels), owned; destroyed first to last.
class CZulPanels : public std::vector<std::unique_ptr<CZulPanel>> {
public:
    CZulPanels() = default;
    CZulPanels(CZulPanels&&) = default;
    CZulPanels& operator=(CZulPanels&&) = default;
    ~CZulPanels() { Initialize(); }
    void Initialize();
};

class CZulPanel : public CZulView {
public:
    enum EType { TypeRoot = 0, TypeNode = 1 };

    CZulPanel();
    ~CZulPanel() override;

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    bool HandleDragDrop(CZulDragDropInfo* info) override;
    bool Update(const std::vector<CZulValue*>& values) override;
    bool Open() override;
    bool Close() override;
    void UpdateCache() override;
    void MoveRect(const GT::CRectT<long>& rect) override;
    void Dump(CZulTextOut& out) const override;
    void DumpAbsoluteName(CZulTextOut& out) const override;

    virtual EType GetType() const = 0;
    virtual bool NameToControl(const CZulName& name, CZulControl*& control);
    virtual bool NameToPanel(const CZulName& name, CZulPanel*& panel);

    bool UpdateChilds(const std::vector<CZulValue*>& values, bool full);
    // A new panel of the kind from the installed panel factory; null for another value.
    static std::unique_ptr<CZulPanel> Construct(EType type);

    CZulPanels& ChildPanels() { return mChildPanels; }
    const CZulPanels& ChildPanels() const { return mChildPanels; }
    CZulControls& Controls() { return mControls; }
    const CZulControls& Controls() const { return mControls; }
    CZulStateBitmap* GetBitmap() const { return mBitmap; }
    const CZulExpression& GetOpenCondition() const { return mOpenCondition; }
    long GetOpenConditionResult() const { return mOpenConditionResult; }
    bool IsReverseHandleMouse() const { return mReverseHandleMouse; }

protected:
    // Controls first, then child panels, each child panel's tree before its next sibling. The
    // node and root panels run it in their own destructors, so that children going away still
    // find a whole parent above them.
    void ReleaseChildren();

    // Both are tested the same way for mouse, wheel and drop records.
    bool TakesPoint(const GT::CPointT<long>& point) const;

    CZulPanels mChildPanels;
    CZulControls mControls;
    CZulStateBitmap* mBitmap = nullptr;
    CZulExpression mOpenCondition;
    long mOpenConditionResult = 1;
    bool mReverseHandleMouse = false;
    // Whether the background bitmap's image was loaded when the panel opened; one that failed
    // to load is neither drawn nor released.
    bool mBitmapLoaded = false;
};

class CZulNodePanel : public CZulPanel {
public:
    ~CZulNodePanel() override { ReleaseChildren(); }
    void SetDragging(bool dragging) override;
    CZulPanel* GetParentPanel() const override { return mParent; }
    GT::CPointT<long> PanelToScreen(const GT::CPointT<long>& point) const override;
    GT::CPointT<long> ScreenToPanel(const GT::CPointT<long>& point) const override;
    bool Create(CZulPanel* parent) override;
    void Invalidate(const GT::CRectT<long>* rect) override;
    void RedrawView(const GT::CRectT<long>* rect) override;
    EType GetType() const override { return TypeNode; }

private:
    CZulPanel* mParent = nullptr;
};

// The host derives its own root panel: coordinate conversion, invalidation and redrawing
// reach its window, and Open, Close, IsActive and MoveRect show, hide, activate and move it.
class CZulRootPanel : public CZulPanel {
public:
    ~CZulRootPanel() override { ReleaseChildren(); }
    CZulPanel* GetParentPanel() const override { return nullptr; }
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    bool HandleKey(CZulKeyInfo* info) override;
    // Records handed down from the window; the view manager holds back destruction meanwhile.
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    bool HandleDragDrop(CZulDragDropInfo* info) override;
    EType GetType() const override { return TypeRoot; }

    void MoveRootPanel();
    void CloseRootPanel();
    bool IsActiveRootPanel() const;
    void ActivateRootPanel(bool activate);

    const GT::CPointT<long>& GetWindowPosition() const { return mWindowPosition; }
    void SetWindowPosition(const GT::CPointT<long>& position) { mWindowPosition = position; }
    long GetCloseValueRefIndex() const { return mCloseValueRefIndex; }
    long GetCloseValue() const { return mCloseValue; }
    bool IsModal() const { return mModal; }

protected:
    GT::CPointT<long> mWindowPosition;
    long mCloseValueRefIndex = -1;
    long mCloseValue = 0;
    bool mModal = false;
};
