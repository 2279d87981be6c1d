#pragma once
// Base of controls changed by dragging: turns presses, moves and releases into BeginDrag,
// DoDrag and EndDrag and manages the focus, with exchangeable key, tip-bar and wheel
// strategies. The single-value form binds the control to its reference 0 seen as an index.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulKeyOperator.h"
#include "GE/Zul/Control/ZulTipBarOperator.h"
#include "GE/Zul/Control/ZulWheelOperator.h"

#include <memory>

class CZulStateBitmap;

// A control bound to one value with an index range.
class IZulSingleControl {
public:
    virtual ~IZulSingleControl() = default;
    virtual CZulControl& Control() = 0;
    virtual long GetIndexRange() const = 0;
    // Sets the main value to the index: modify, send, refresh the views, clear the changes.
    virtual void ModifyValueIndex(long index) = 0;
};

class CZulDragControl : public CZulControl {
public:
    CZulDragControl();
    ~CZulDragControl() override;

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    bool Update(const std::vector<CZulValue*>& values) override;
    bool Close() override;
    void Activate(bool active) override;
    void MoveRect(const GT::CRectT<long>& rect) override;

    virtual std::unique_ptr<CZulKeyOperator> ConstructKeyOperator() { return nullptr; }
    virtual std::unique_ptr<CZulTipBarOperator> ConstructTipBarOperator() { return nullptr; }
    virtual std::unique_ptr<CZulWheelOperator> ConstructWheelOperator() { return nullptr; }
    virtual void BeginDrag(CZulMouseInfo* info) = 0;
    virtual void EndDrag(CZulMouseInfo* info) = 0;
    virtual bool DoDrag(CZulMouseInfo* info) = 0;

    // Activates only a control without a key operator.
    void ActivateA(bool active);

    CZulKeyOperator* GetKeyOperator() const { return mKeyOperator.get(); }
    CZulTipBarOperator* GetTipBarOperator() const { return mTipBarOperator.get(); }

protected:
    std::unique_ptr<CZulKeyOperator> mKeyOperator;
    std::unique_ptr<CZulTipBarOperator> mTipBarOperator;
};

class CZulSingleDragControl : public CZulDragControl, public IZulSingleControl {
public:
    std::unique_ptr<CZulKeyOperator> ConstructKeyOperator() override;
    std::unique_ptr<CZulTipBarOperator> ConstructTipBarOperator() override;
    std::unique_ptr<CZulWheelOperator> ConstructWheelOperator() override;

    CZulControl& Control() override { return *this; }
    long GetIndexRange() const override;
    void ModifyValueIndex(long index) override;

protected:
    std::size_t GetRequiredValueRefCount() const override { return 1; }
    // Creates the control on its one integer value of two indexes or more and
    // makes its bitmap; `kind` names the control in what is reported.
    bool CreateOnIntegerValue(CZulPanel* parent, const char* kind, CZulStateBitmap* bitmap);
    // A press with the second modifier puts the value back to its default and
    // starts no drag; true when the press was one.
    bool ResetOnDefaultClick(const CZulMouseInfo* info);
};

// The number of indexes of a value: its number table's size, else maximum - minimum + 1.
long GetValueIndexRange(const CZulValue* value);
// The value-change sequence of the controls: modify, send, refresh the views, clear.
void ModifyValueIndexAndUpdate(CZulValue* value, long index);
