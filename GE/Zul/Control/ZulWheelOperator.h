#pragma once
// Wheel strategies: a control that takes the wheel makes one for each wheel record, lets it
// handle the record and deletes it.

class CZulControl;
class CZulWheelInfo;
class IZulSingleControl;

class CZulWheelOperator {
public:
    explicit CZulWheelOperator(CZulControl& control) : mControl(control) {}
    virtual ~CZulWheelOperator() = default;
    virtual void HandleWheel(CZulWheelInfo& info) = 0;

protected:
    CZulControl& mControl;
};

// Steps the index of a control's single value by the wheel amount.
class CZulSingleWheelOperator : public CZulWheelOperator {
public:
    explicit CZulSingleWheelOperator(IZulSingleControl& single);

    void HandleWheel(CZulWheelInfo& info) override;
    virtual long GetIndexRange() const;
    // False when nothing changed.
    virtual bool IncreaseValueIndex(long n);

    // Whole wheel steps; with shift ten times as many, upward at most half the range.
    long ToIncrement(const CZulWheelInfo& info) const;

private:
    IZulSingleControl& mSingle;
};
