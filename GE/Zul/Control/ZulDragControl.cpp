/*
 * Implements the drag control base and its single-value form. Conversion builds the key and
 * tip-bar operators from the factory methods, and Create then creates the ones that were kept.
 * Each mouse event goes first to the base control. Then, while dragging or when inside the rect,
 * it goes to the key operator, and through mDragging it drives BeginDrag, DoDrag and EndDrag. A
 * control without a key operator takes the focus itself for the length of a drag. Wheel events
 * build a fresh wheel operator each time, and the free helpers give a value's index count and run
 * the modify, send, refresh and clear sequence.
 */
#include "GE/Zul/Control/ZulDragControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulKeyOperator.h"
#include "GE/Zul/Control/ZulTipBarOperator.h"
#include "GE/Zul/Control/ZulWheelOperator.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulValue.h"

CZulDragControl::CZulDragControl() = default;

// Releases the key operator before the tip-bar operator, the reverse of the order in which the
// members would otherwise be destroyed.
CZulDragControl::~CZulDragControl()
{
    mKeyOperator.reset();
    mTipBarOperator.reset();
}

// A key operator, when the subclass makes one, must convert with a nonzero result or the whole
// conversion fails; the tip-bar operator fails on 0 and is kept only on 2.
bool CZulDragControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    if (std::unique_ptr<CZulKeyOperator> op = ConstructKeyOperator()) {
        if (op->ConvertFromElementDefs(elements) == 0) {
            return Report(FormatString("Unable to convert key operator for drag control. : %s\n",
                                       GetAbsoluteName().c_str()));
        }
        mKeyOperator = std::move(op);
    }
    if (std::unique_ptr<CZulTipBarOperator> op = ConstructTipBarOperator()) {
        const long result = op->ConvertFromElementDefs(elements);
        if (result == 0) {
            return Report(FormatString("Unable to convert tip bar operator for drag control. : %s\n",
                                       GetAbsoluteName().c_str()));
        }
        // Any other nonzero result leaves the control without a tip bar, yet conversion still
        // succeeds.
        if (result == 2) {
            mTipBarOperator = std::move(op);
        }
    }
    return true;
}

bool CZulDragControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create drag control. : %s\n", GetAbsoluteName().c_str()));
    }
    // Only operators kept by conversion are created, and only after the base control; a failure in
    // either step ends creation.
    if (mKeyOperator != nullptr && !mKeyOperator->Create()) {
        return Report(FormatString("Unable to create key operator for drag control. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    if (mTipBarOperator != nullptr && !mTipBarOperator->Create()) {
        return Report(FormatString("Unable to create tip bar operator for drag control. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    return true;
}

bool CZulDragControl::HandleMouse(CZulMouseInfo* info)
{
    if (CZulControl::HandleMouse(info)) {
        return true;
    }
    // The inside test is skipped while mDragging is set, so moves and the release are still taken
    // after the pointer leaves the rect.
    if (!mDragging && !IsInside(mRect, info->GetPoint())) {
        return false;
    }
    if (mKeyOperator != nullptr) {
        mKeyOperator->HandleMouse(info);
    }
    switch (info->mType) {
    case CZulMouseInfo::TypePress:
    case CZulMouseInfo::TypeDoublePress:
        // Without a key operator the control activates itself for the drag and deactivates on
        // release; with one, the focus is left to the operator.
        if (!IsActive() && mKeyOperator == nullptr) {
            Activate(true);
        }
        SetDragging(true);
        BeginDrag(info);
        return true;
    case CZulMouseInfo::TypeRelease:
        // A release with no drag in progress, for example after a press the base handler took, is
        // passed on.
        if (!mDragging) {
            return false;
        }
        SetDragging(false);
        EndDrag(info);
        if (IsActive() && mKeyOperator == nullptr) {
            Activate(false);
        }
        return true;
    case CZulMouseInfo::TypeMove:
        if (!mDragging) {
            return false;
        }
        DoDrag(info);
        return true;
    default:
        return false;
    }
}

bool CZulDragControl::HandleWheel(CZulWheelInfo* info)
{
    if (CZulControl::HandleWheel(info)) {
        return true;
    }
    // Any wheel event inside the rect is consumed, even when no operator acts on it.
    if (!IsInside(mRect, info->GetPoint())) {
        return false;
    }
    if (mKeyOperator != nullptr) {
        mKeyOperator->HandleWheel(info);
    }
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->HandleWheel(info);
    }
    // The wheel operator is made anew for each event and dropped at once, so it keeps nothing
    // between turns.
    if (std::unique_ptr<CZulWheelOperator> op = ConstructWheelOperator()) {
        op->HandleWheel(*info);
    }
    return true;
}

bool CZulDragControl::HandleKey(CZulKeyInfo* info)
{
    if (CZulControl::HandleKey(info)) {
        return true;
    }
    // After the base handler, only the key operator can take keys; without one they fall through.
    return mKeyOperator != nullptr && mKeyOperator->HandleKey(info);
}

bool CZulDragControl::HandleTimer(CZulTimerInfo* info)
{
    if (CZulControl::HandleTimer(info)) {
        return true;
    }
    return mKeyOperator != nullptr && mKeyOperator->HandleTimer(info);
}

bool CZulDragControl::Update(const std::vector<CZulValue*>& values)
{
    const bool changed = CZulControl::Update(values);
    // The tip bar is refreshed only when the base reports that the values changed.
    if (changed && mTipBarOperator != nullptr) {
        mTipBarOperator->Update();
    }
    return changed;
}

bool CZulDragControl::Close()
{
    // Deactivating first also cancels a drag in progress and tells both operators.
    if (IsActive()) {
        Activate(false);
    }
    return CZulControl::Close();
}

void CZulDragControl::Activate(bool active)
{
    CZulControl::Activate(active);
    // Losing the focus clears the drag without calling EndDrag, so a subclass is not told that
    // this drag ended.
    if (!active && mDragging) {
        SetDragging(false);
    }
    if (mKeyOperator != nullptr) {
        mKeyOperator->Activate(active);
    }
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->Activate(active);
    }
}

void CZulDragControl::MoveRect(const GT::CRectT<long>& rect)
{
    CZulControl::MoveRect(rect);
    // The cached drawing depends on the rect, so it is rebuilt after each move.
    UpdateCache();
}

void CZulDragControl::ActivateA(bool active)
{
    if (mKeyOperator == nullptr) {
        Activate(active);
    }
}

long GetValueIndexRange(const CZulValue* value)
{
    if (value == nullptr || value->Spec() == nullptr) {
        return 0;
    }
    const CZulValueSpec& spec = *value->Spec();
    if (spec.mNumberTable != nullptr) {
        return spec.mNumberTable->GetElementCount();
    }
    // Both bounds are widened to long before subtracting; for example, mLower 0 and mUpper 127
    // give 128. A missing value or spec gives 0, which CreateOnIntegerValue rejects.
    return static_cast<long>(spec.mUpper) - static_cast<long>(spec.mLower) + 1;
}

void ModifyValueIndexAndUpdate(CZulValue* value, long index)
{
    CZulBufferManager* buffers = CZulView::GetBufferManager();
    // Does nothing when the value or the view's buffer manager is missing; the changes are cleared
    // only after the views have been refreshed.
    if (value == nullptr || buffers == nullptr) {
        return;
    }
    buffers->ModifyValueIndex(value, index);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}

std::unique_ptr<CZulKeyOperator> CZulSingleDragControl::ConstructKeyOperator()
{
    // The key and wheel operators reach the control through IZulSingleControl, while the tip-bar
    // operator gets the control itself.
    return std::make_unique<CZulSingleKeyOperator>(static_cast<IZulSingleControl&>(*this));
}

std::unique_ptr<CZulTipBarOperator> CZulSingleDragControl::ConstructTipBarOperator()
{
    return std::make_unique<CZulSingleTipBarOperator>(*this);
}

std::unique_ptr<CZulWheelOperator> CZulSingleDragControl::ConstructWheelOperator()
{
    return std::make_unique<CZulSingleWheelOperator>(static_cast<IZulSingleControl&>(*this));
}

bool CZulSingleDragControl::CreateOnIntegerValue(CZulPanel* parent, const char* kind, CZulStateBitmap* bitmap)
{
    // The qualified call runs the inherited Create without virtual dispatch, so a subclass Create
    // that calls this method does not call itself again.
    if (!CZulSingleDragControl::Create(parent)) {
        return Report(FormatString("Unable to create %s. : %s\n", kind, GetAbsoluteName().c_str()));
    }
    const CZulValue* value = Value(0);
    if (value == nullptr) {
        return Report(FormatString("Value references are necessary for %s. : %s.\n", kind, GetAbsoluteName().c_str()));
    }
    if (value->Spec() == nullptr || !value->Spec()->IsInteger()) {
        return Report(FormatString("Referred value must be integer for %s. : %s\n", kind, GetAbsoluteName().c_str()));
    }
    // A value with mLower 0 and mUpper 0 has a range of 1 and fails here.
    if (GetIndexRange() < 2) {
        return Report(FormatString("Referred value range must be greater than 1 for %s. : %s\n", kind,
                                   GetAbsoluteName().c_str()));
    }
    if (bitmap == nullptr || !bitmap->CreateBitmap()) {
        return Report(FormatString("Unable to create bitmap for %s. : %s\n", kind, GetAbsoluteName().c_str()));
    }
    return true;
}

bool CZulSingleDragControl::ResetOnDefaultClick(const CZulMouseInfo* info)
{
    // Only a modifier value of exactly 2 qualifies.
    if (info->mModifiers != 2) {
        return false;
    }
    const CZulValue* value = Value(0);
    if (value != nullptr && value->Spec() != nullptr) {
        ModifyValueIndex(value->Spec()->GetDefaultIndex());
    }
    // Clearing the drag state makes the moves and the release that follow fall through rather than
    // drive a drag.
    SetDragging(false);
    return true;
}

long CZulSingleDragControl::GetIndexRange() const
{
    return GetValueIndexRange(Value(-1));
}

void CZulSingleDragControl::ModifyValueIndex(long index)
{
    CZulValue* value = Value(-1);
    // When the value already has that index, the whole update sequence is skipped and no message
    // is sent.
    if (value == nullptr || value->GetIndex() == index) {
        return;
    }
    ModifyValueIndexAndUpdate(value, index);
}
