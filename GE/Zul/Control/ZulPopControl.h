#pragma once
// Base of the controls that show a value as text in a text area and, when clicked, pop
// something up over it (a menu, an editor, another display). An optional button image beside
// the text is drawn pressed while the pop-up is open; the wheel can step the value.

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulWheelOperator.h"

#include <cstdint>
#include <memory>
#include <string>

class CZulStateBitmap;
class CZulTextWriter;
class CZulStringTable;

class CZulPopControl : public CZulControl, public IZulSingleControl {
public:
    enum EUseWheel { WheelOff = 0, WheelOn = 1, WheelReversed = 2 };

    explicit CZulPopControl(long useWheel) : mUseWheel(useWheel) {}

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    void MoveRect(const GT::CRectT<long>& rect) override;

    virtual std::unique_ptr<CZulWheelOperator> ConstructWheelOperator();
    CZulControl& Control() override { return *this; }
    long GetIndexRange() const override;
    void ModifyValueIndex(long index) override;
    virtual std::string GetText() const { return mText; }
    virtual void DoPopup() = 0;

    // The button image's rectangle; empty without a button bitmap.
    GT::CRectT<long> GetButtonRect() const;
    void EndPopup(bool);

    const GT::CRectT<long>& GetTextRect() const { return mTextRect; }
    const GT::CPointT<long>& GetButtonPosition() const { return mButtonPosition; }
    bool IsPressed() const { return mPressed; }

protected:
    std::size_t GetRequiredValueRefCount() const override { return 1; }
    // The size of one button image; empty without a bitmap.
    GT::CSizeT<long> ButtonSize() const;
    void InvalidateButton();

    CZulStateBitmap* mButtonBitmap = nullptr;
    GT::CPointT<long> mButtonPosition{-1, -1};
    GT::CRectT<long> mTextRect{-1, -1, -1, -1};
    CZulTextWriter* mTextWriter = nullptr;
    CZulStringTable* mStringTable = nullptr;
    std::int32_t mOffsetValue = 0;
    bool mPressed = false;
    std::string mText;
    long mUseWheel;
};
