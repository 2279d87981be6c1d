/*
 * Implements what all pop controls share: reading layout and resource settings, checking them and
 * converting positions to panel coordinates, drawing the text and button, and turning a press or
 * wheel turn into a value change. Settings are read relative to the control, so
 * ConvertFromElementDefs runs before Create, and MoveRect keeps text and button following the
 * control afterwards. A press marks the button pressed and calls the subclass's DoPopup; EndPopup
 * releases it for pop-ups that end later.
 */
#include "GE/Zul/Control/ZulPopControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/Control/ZulWheelOperator.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

bool CZulPopControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    // These defaults mark an unset position and size; they reach mTextRect as (-1,-1,-1,-1), which
    // the subclasses' Create replaces.
    GT::CPointT<long> textPosition(-1, -1);
    GT::CSizeT<long> textSize(0, 0);
    // Each key this class understands is erased after use; unknown keys stay in the list.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        const std::string name = GetAbsoluteName();
        if (it->mName == "textPosition") {
            ParseString(text, textPosition.x, textPosition.y);
        } else if (it->mName == "textSize") {
            ParseString(text, textSize.width, textSize.height);
        } else if (it->mName == "buttonPosition") {
            ParseString(text, mButtonPosition.x, mButtonPosition.y);
        } else if (it->mName == "textWriterRef") {
            mTextWriter = resources != nullptr ? resources->FindTextWriter(text) : nullptr;
            if (mTextWriter == nullptr) {
                return Report(FormatString("Unable to find text writer for pop control. : %s : %s\n", name.c_str(),
                                           text.c_str()));
            }
        } else if (it->mName == "bitmapRef") {
            mButtonBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mButtonBitmap == nullptr) {
                return Report(
                    FormatString("Unable to find bitmap for pop control. : %s : %s\n", name.c_str(), text.c_str()));
            }
        } else if (it->mName == "stringTableRef") {
            mStringTable = resources != nullptr ? resources->FindStringTable(text) : nullptr;
            if (mStringTable == nullptr) {
                // The stop before the colon is the script encoding's full-width one.
                return Report(FormatString("Unable to find string table for pop control\x81\x44: %s : %s\n",
                                           name.c_str(), text.c_str()));
            }
        } else if (it->mName == "offsetValue") {
            long offset = 0;
            if (!ParseString(text, offset)) {
                return Report(FormatString("Offset value is invalid for pop control. : %s : %s\n", name.c_str(),
                                           text.c_str()));
            }
            mOffsetValue = static_cast<std::int32_t>(offset);
        } else if (it->mName == "useWheel") {
            long use = 0;
            if (!ParseString(text, use)) {
                return Report(FormatString("%s is invalid for pop control. : %s : %s\n", it->mName.c_str(),
                                           name.c_str(), text.c_str()));
            }
            // Only the three EUseWheel values are accepted: 0 off, 1 on, 2 reversed.
            if (use < 0 || use > 2) {
                return Report(FormatString("%s value must be [0,2] for pop control. : %s : %s\n", it->mName.c_str(),
                                           name.c_str(), text.c_str()));
            }
            mUseWheel = use;
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    // Still relative to the control; Create shifts it by mRect's top-left.
    mTextRect = GT::CRectT<long>(textPosition.x, textPosition.y, textPosition.x + textSize.width,
                                 textPosition.y + textSize.height);
    return true;
}

bool CZulPopControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return false;
    }
    if (mTextWriter == nullptr) {
        return Report(
            FormatString("There is no text writer reference for pop control. : %s\n", GetAbsoluteName().c_str()));
    }
    if (mButtonBitmap != nullptr && !mButtonBitmap->CreateBitmap()) {
        return Report(FormatString("Unable to create bitmap for pop control. : %s\n", GetAbsoluteName().c_str()));
    }
    const CZulValue* value = Value(0);
    // A string table is indexed by the value, so an integer value is required whenever one is
    // named.
    if (mStringTable != nullptr && (value == nullptr || value->GetType() != CZulValue::KindInteger)) {
        return Report(FormatString(
            "Referred value type must be integer when string table is referred for pop control. : %s\n",
            GetAbsoluteName().c_str()));
    }
    // Converts to panel coordinates: textPosition (4,2) and textSize (50,12) in a control at
    // (10,20) give a text rect of (14,22,64,34). Subclass Create code runs after this and sees
    // panel coordinates.
    mButtonPosition.x += mRect.left;
    mButtonPosition.y += mRect.top;
    mTextRect = GT::CRectT<long>(mTextRect.left + mRect.left, mTextRect.top + mRect.top, mTextRect.right + mRect.left,
                                 mTextRect.bottom + mRect.top);
    return true;
}

GT::CSizeT<long> CZulPopControl::ButtonSize() const
{
    // One state's size, since the bitmap holds the images drawn with state 0 and 1.
    return mButtonBitmap != nullptr ? mButtonBitmap->GetStateSize() : GT::CSizeT<long>();
}

GT::CRectT<long> CZulPopControl::GetButtonRect() const
{
    const GT::CSizeT<long> size = ButtonSize();
    return GT::CRectT<long>(mButtonPosition.x, mButtonPosition.y, mButtonPosition.x + size.width,
                            mButtonPosition.y + size.height);
}

void CZulPopControl::InvalidateButton()
{
    if (mButtonBitmap != nullptr) {
        const GT::CRectT<long> button = GetButtonRect();
        Invalidate(&button);
    }
}

void CZulPopControl::EndPopup(bool)
{
    // For pop-ups that end outside DoPopup: releases the button and repaints it.
    mPressed = false;
    InvalidateButton();
}

void CZulPopControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr) {
        return;
    }
    if (mTextWriter != nullptr && drawInfo->IntersectsDrawRegion(mTextRect)) {
        mTextWriter->Write(drawInfo, mTextRect, GetText());
    }
    if (mButtonBitmap != nullptr && drawInfo->IntersectsDrawRegion(GetButtonRect())) {
        mButtonBitmap->DrawState(drawInfo, mButtonPosition, mPressed ? 1 : 0);
    }
}

bool CZulPopControl::HandleMouse(CZulMouseInfo* info)
{
    if (CZulControl::HandleMouse(info)) {
        return true;
    }
    // Only presses and double presses open the pop-up; other mouse events fall through.
    if (info->mType != CZulMouseInfo::TypePress && info->mType != CZulMouseInfo::TypeDoublePress) {
        return false;
    }
    // A drag in progress keeps the control handling presses outside its rectangle.
    if (!mDragging && !IsInside(mRect, info->GetPoint())) {
        return false;
    }
    // Focus is taken before the button test, so a click elsewhere in the control still activates
    // it.
    if (sViewManager == nullptr || sViewManager->mFocusedView != this) {
        Activate(true);
    }
    // With a button bitmap only the button opens the pop-up; without one the whole rectangle does.
    if (mButtonBitmap != nullptr && !IsInside(GetButtonRect(), info->GetPoint())) {
        return false;
    }
    // The pressed state is set and painted before DoPopup, which may return only after the pop-up
    // closes.
    mPressed = true;
    InvalidateButton();
    DoPopup();
    return true;
}

bool CZulPopControl::HandleWheel(CZulWheelInfo* info)
{
    if (CZulControl::HandleWheel(info)) {
        return true;
    }
    if (!mDragging && !IsInside(mRect, info->GetPoint())) {
        return false;
    }
    if (mUseWheel == WheelOff) {
        return false;
    }
    // Reversal flips the caller's delta in place.
    if (mUseWheel == WheelReversed) {
        info->mDelta = -info->mDelta;
    }
    std::unique_ptr<CZulWheelOperator> op = ConstructWheelOperator();
    // The control is active only while the operator applies the step.
    Activate(true);
    if (op != nullptr) {
        op->HandleWheel(*info);
    }
    Activate(false);
    return true;
}

void CZulPopControl::MoveRect(const GT::CRectT<long>& rect)
{
    const GT::CRectT<long> old = mRect;
    CZulControl::MoveRect(rect);
    // Each text edge moves with the matching control edge, so a resize stretches the text:
    // mRect.right going from 110 to 150 moves mTextRect.right by 40. The button follows only the
    // top-left corner.
    mTextRect.left += mRect.left - old.left;
    mTextRect.top += mRect.top - old.top;
    mTextRect.right += mRect.right - old.right;
    mTextRect.bottom += mRect.bottom - old.bottom;
    mButtonPosition.x += mRect.left - old.left;
    mButtonPosition.y += mRect.top - old.top;
}

std::unique_ptr<CZulWheelOperator> CZulPopControl::ConstructWheelOperator()
{
    return std::make_unique<CZulSingleWheelOperator>(static_cast<IZulSingleControl&>(*this));
}

long CZulPopControl::GetIndexRange() const
{
    return GetValueIndexRange(Value(0));
}

void CZulPopControl::ModifyValueIndex(long index)
{
    CZulValue* value = Value(0);
    // An unchanged index is not sent again; the combo overrides this to always send.
    if (value == nullptr || value->GetIndex() == index) {
        return;
    }
    ModifyValueIndexAndUpdate(value, index);
}
