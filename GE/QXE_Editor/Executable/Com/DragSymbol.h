#pragma once
// The pattern drag symbol: a picture standing for the working pattern that the user drags onto
// the arrangement timeline, which inserts a map of it. It can be dragged only while the working
// pattern holds no unsaved edits (its own value, the pattern's edit value, is 0). Listeners
// (the timeline) hear when a drag begins and ends.
//
// It also keeps the model's three modified flags in step with the three edit values.

#include "GE/Zul/Control/ZulControl.h"
#include "General/Com/Controls/DragDropOperator.h"

#include <string>
#include <vector>

class CZulStateBitmap;

class CDragSymbol : public CZulControl, public CDragDropOperator::IHandler {
public:
    // The cursor types it shows: over the symbol, and while the symbol is dragged.
    static constexpr int kCursorHover = 3;
    static constexpr int kCursorDragging = 14;

    class IListener {
    public:
        enum EEvent { eDragBegin = 0, eDragEnd = 1 };
        IListener();
        IListener(const IListener&) = delete;
        IListener& operator=(const IListener&) = delete;
        virtual ~IListener();
        virtual void Handle(EEvent) {}
        static void Fire(EEvent event);
        static std::vector<IListener*> sListeners;
    };

    struct SDraggingInfo {
        CDragDropOperator::CItemIds mIds;
        bool mDragging = false;
        bool mPressed = false;
    };
    static SDraggingInfo sDraggingInfo;

    // The drag object name the timeline accepts.
    static const std::string& DragPrefix();
    static const std::string& Type();

    CDragSymbol();
    ~CDragSymbol() override;

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override;
    bool HandleDragDrop(CZulDragDropInfo* info) override;
    void UpdateCache() override;
    void Activate(bool active) override;
    const std::string& GetType() const override { return Type(); }

    const CDragDropOperator::CItemIds* DdoDragGetItems(const CZulMouseInfo*) override { return &sDraggingInfo.mIds; }
    void DdoDragBegin(const CZulMouseInfo*, bool) override;
    void DdoDragEnd(const CZulMouseInfo*, bool) override;

    void EndDrag();
    // 0 ready, 1 pressed or dragging, 2 disabled.
    long GetState() const;

private:
    bool IsEnabled() const;

    CDragDropOperator mDragDropOperator;
    bool mOperatorActive = true;
    CZulStateBitmap* mBitmap = nullptr;
};
