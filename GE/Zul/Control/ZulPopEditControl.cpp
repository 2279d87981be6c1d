/*
 * Implements the edit control: Create lays out the button at the left with the text beside it,
 * UpdateCache turns the value into the shown text, and DoPopup opens the installed pop-up editor
 * and hands accepted text to SetValueText. SetValueText converts the text back by the value's
 * kind, limits it to the spec bounds and commits it through the buffer manager at once.
 */
#include "GE/Zul/Control/ZulPopEditControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/Control/ZulPopupEdit.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>
#include <cstdio>

const std::string& CZulPopEditControl::Type()
{
    static const std::string sType = "edit";
    return sType;
}

bool CZulPopEditControl::Create(CZulPanel* parent)
{
    if (!CZulPopControl::Create(parent)) {
        return Report(FormatString("Unable to create edit. : %s\n", GetAbsoluteName().c_str()));
    }
    const std::string name = GetAbsoluteName();
    // An unset button goes to the top-left corner and the text starts right after it: mRect
    // (10,20,110,40) with a 16-wide button gives text left 26, and with no size the text fills
    // (26,20,110,40).
    if (mButtonPosition.x < mRect.left || mButtonPosition.y < mRect.top) {
        mButtonPosition = GT::CPointT<long>(mRect.left, mRect.top);
    }
    if (mTextRect.left < mRect.left || mTextRect.top < mRect.top) {
        const long width = mTextRect.right - mTextRect.left;
        const long height = mTextRect.bottom - mTextRect.top;
        const long left = mButtonPosition.x + ButtonSize().width;
        mTextRect = GT::CRectT<long>(left, mButtonPosition.y, left + width, mButtonPosition.y + height);
    }
    if (mTextRect.right - mTextRect.left < 1 || mTextRect.bottom - mTextRect.top < 1) {
        mTextRect = GT::CRectT<long>(mTextRect.left, mTextRect.top, mRect.right, mRect.bottom);
    }
    if (mButtonBitmap != nullptr && !IsInside(mRect, mButtonPosition)) {
        return Report(FormatString("Button position is invalid for edit control. : %s\n", name.c_str()));
    }
    if (!IsInside(mRect, GT::CPointT<long>(mTextRect.left, mTextRect.top))) {
        return Report(FormatString("Text position is invalid for edit control. : %s\n", name.c_str()));
    }
    if (mTextRect.right - mTextRect.left < 1 || mTextRect.bottom - mTextRect.top < 1) {
        return Report(FormatString("Text size is invalid for edit control. : %s\n", name.c_str()));
    }
    return true;
}

void CZulPopEditControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    if (value == nullptr) {
        return;
    }
    // Strings show as stored; integers show a string table element or the number plus
    // mOffsetValue; other kinds keep the previous text.
    switch (value->GetType()) {
    case CZulValue::KindString:
        mText = value->GetString();
        break;
    case CZulValue::KindInteger:
        if (mStringTable != nullptr) {
            mText = StringTableElement(*mStringTable, value->GetIndex());
        } else {
            mText = FormatString("%ld", value->GetInteger() + static_cast<long>(mOffsetValue));
        }
        break;
    default:
        break;
    }
}

void CZulPopEditControl::DoPopup()
{
    // The edit box lies over the text it replaces.
    const GT::CRectT<long> rect = mRect;
    // Without a root panel, an installed editor or a text writer nothing opens and the value is
    // kept.
    auto* root = dynamic_cast<CZulRootPanel*>(GetRootPanel());
    CZulPopupEdit* editor = PopupEdit();
    std::string result;
    if (root != nullptr && editor != nullptr && mTextWriter != nullptr &&
        editor->Popup(*root, rect, result, GetText(), *mTextWriter)) {
        SetValueText(result);
    }
    // The button is released whether the edit was accepted or cancelled.
    mPressed = false;
    InvalidateButton();
    Activate(false);
}

void CZulPopEditControl::SetValueText(const std::string& text)
{
    CZulValue* value = Value(0);
    CZulBufferManager* buffers = GetBufferManager();
    if (value == nullptr || value->Spec() == nullptr || buffers == nullptr) {
        return;
    }
    // The spec bounds may come in either order, so they are sorted first.
    const long lower = std::min<long>(value->Spec()->mLower, value->Spec()->mUpper);
    const long upper = std::max<long>(value->Spec()->mLower, value->Spec()->mUpper);
    switch (value->GetType()) {
    case CZulValue::KindString: {
        std::string stored = text;
        // The text is fit to the value's address range size, cut or padded with the spec's lower
        // bound: size 4 and "ab" give "ab" plus two pad characters. Each character is then clamped
        // to the bounds as a signed value.
        stored.resize(static_cast<std::size_t>(std::max<std::int32_t>(0, value->GetAddressRange().GetSize())), static_cast<char>(value->Spec()->mLower));
        for (char& c : stored) {
            c = static_cast<char>(std::clamp<long>(static_cast<signed char>(c), lower, upper));
        }
        buffers->ModifyValueString(value, stored);
        break;
    }
    case CZulValue::KindInteger:
        if (mStringTable != nullptr) {
            const long count = mStringTable->GetElementCount();
            const long index = std::clamp(mStringTable->NumericStringToBoundInteger(text), 0L, std::max(0L, count - 1));
            buffers->ModifyValueIndex(value, index);
        } else {
            long number = 0;
            long v = value->Spec()->mLower;
            // Inverse of the display: with offset 1 and bounds [0,9], "5" stores 4; text that does
            // not parse as a number stores the lower bound.
            if (std::sscanf(text.c_str(), "%ld", &number) == 1) {
                v = number - static_cast<long>(mOffsetValue);
            }
            buffers->ModifyValueInteger(value, std::clamp(v, lower, upper));
        }
        break;
    default:
        break;
    }
    // The change is sent, views refreshed and the modified list cleared right away, in this order.
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}
