#pragma once
// Tip-bar strategies of the drag controls: while the control has the focus its value shows in
// the framework's tip bar under the control.

#include "GE/Zul/FrameWork/ZulDef.h"

class CZulControl;
class CZulWheelInfo;
class CZulStringTable;

class CZulTipBarOperator {
public:
    enum EConvertResult { ConvertError = 0, ConvertNoTipBar = 1, ConvertTipBar = 2 };

    explicit CZulTipBarOperator(CZulControl& control) : mControl(control) {}
    virtual ~CZulTipBarOperator() = default;
    CZulTipBarOperator(const CZulTipBarOperator&) = delete;
    CZulTipBarOperator& operator=(const CZulTipBarOperator&) = delete;

    virtual long ConvertFromElementDefs(CZulElementDefs& elements) = 0;
    virtual bool Create() = 0;
    virtual bool HandleWheel(CZulWheelInfo* info) = 0;
    virtual void Activate(bool active) = 0;
    virtual void Update() = 0;

protected:
    CZulControl& mControl;
};

class CZulSingleTipBarOperator : public CZulTipBarOperator {
public:
    explicit CZulSingleTipBarOperator(CZulControl& control) : CZulTipBarOperator(control) {}

    // Reads "useTipBar", "offsetValue" and "stringTableRef".
    long ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create() override;
    bool HandleWheel(CZulWheelInfo* info) override;
    void Activate(bool active) override;
    void Update() override;

    long GetOffsetValue() const { return mOffsetValue; }
    const CZulStringTable* GetStringTable() const { return mStringTable; }

private:
    long mOffsetValue = 0;
    const CZulStringTable* mStringTable = nullptr;
};
