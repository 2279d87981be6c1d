/*
 * Drives the interactive move and resize of a target view. A press or an arrow key-down picks the
 * mode and anchors mStart; mouse moves and the repeat timer in slot 0 set mStep; MoveView clamps
 * that step to the parent panel, applies it to the view's rect and advances mCurrent by what was
 * really applied. A release or key-up writes the result to the clipboard output and returns to
 * idle. The tip bar and clipboard are reached through the registered view manager, so with none
 * registered both are left alone.
 */
#include "GE/Zul/Control/ZulViewPositionPicker.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/Control/ZulView.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulString.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Key repeat delays in the units of CZulTimeCounter: the first repeat waits longer than the ones
// after it.
constexpr long kKeyFirstRepeat = 150;
constexpr long kKeyRepeat = 30;
// Smallest width and height a resize can leave.
constexpr long kMinimumSize = 4;

CZulTipBar* PickerTipBar()
{
    return CZulView::sViewManager != nullptr ? CZulView::sViewManager->GetTipBar() : nullptr;
}

CZulTextOut* ClipboardOut()
{
    return CZulView::sViewManager != nullptr ? CZulView::sViewManager->Root().GetClipboardOut() : nullptr;
}

} // namespace

void CZulViewPositionPicker::Initialize()
{
    mActive = false;
    mMode = ModeIdle;
    mTarget = nullptr;
    mStart = mCurrent = mStep = GT::CPointT<long>();
    // Also cancels a pending key repeat in timer slot 0.
    mTimers.Remove(0);
}

void CZulViewPositionPicker::ForgetView(const CZulView* view)
{
    if (mTarget == view) {
        mTarget = nullptr;
        // A forgotten target also ends the running move, so no later step touches the destroyed
        // view.
        mMode = ModeIdle;
    }
}

void CZulViewPositionPicker::HandleActivate(CZulView* view, bool active)
{
    if (active) {
        mTarget = view;
        return;
    }
    // Losing activation matters only for the tracked view; the tip bar then hides.
    if (view == mTarget) {
        mTarget = nullptr;
        if (CZulTipBar* tipBar = PickerTipBar()) {
            tipBar->SetVisible(false);
        }
    }
}

void CZulViewPositionPicker::Activate(bool on)
{
    mActive = on;
    CZulView* target = mTarget;
    if (target != nullptr) {
        // The target is active only when it is open and the picker is on, so turning the picker
        // off deactivates it.
        target->Activate(target->IsOpen() && on);
    }
    CZulTipBar* tipBar = PickerTipBar();
    if (tipBar == nullptr) {
        return;
    }
    if (mTarget == nullptr) {
        tipBar->SetVisible(false);
        return;
    }
    tipBar->SetVisible(mTarget->IsOpen() && on);
    if (on) {
        ShowInfo();
    }
}

void CZulViewPositionPicker::ShowInfo()
{
    CZulTipBar* tipBar = PickerTipBar();
    if (tipBar == nullptr || mTarget == nullptr) {
        return;
    }
    const GT::CRectT<long> rect = mTarget->GetRelativeRect();
    std::vector<std::string> lines;
    lines.push_back(mTarget->GetAbsoluteName());
    lines.push_back(FormatString("position : %d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top)));
    lines.push_back(FormatString("size : %d,%d", static_cast<int>(rect.right - rect.left),
                                 static_cast<int>(rect.bottom - rect.top)));
    // The tip sits 20 units right of and below the current point, turned into screen coordinates
    // by the target.
    tipBar->SetTexts(lines, mTarget->PanelToScreen(GT::CPointT<long>(mCurrent.x + 20, mCurrent.y + 20)));
}

bool CZulViewPositionPicker::HandleMouse(CZulView* view, CZulMouseInfo* info)
{
    const GT::CPointT<long> point = info->GetPoint();
    // Points outside the view are ignored unless a drag is running, so a drag keeps going when the
    // pointer leaves the view.
    if (!view->IsDragging() && !IsInside(view->GetRect(), point)) {
        return false;
    }
    switch (info->mType) {
    case CZulMouseInfo::TypePress:
    case CZulMouseInfo::TypeDoublePress:
        mTarget = view;
        view->Activate(true);
        mTarget = view;
        view->SetDragging(true);
        // A modifier value of exactly 2 starts a resize, anything else a move; mStart and mCurrent
        // both take the press point.
        mMode = info->mModifiers == 2 ? ModeMouseResize : ModeMouseMove;
        mStart = mCurrent = point;
        if (CZulTipBar* tipBar = PickerTipBar()) {
            tipBar->SetVisible(true);
        }
        ShowInfo();
        return true;
    case CZulMouseInfo::TypeRelease:
        if (!view->IsDragging()) {
            return false;
        }
        if (mTarget != nullptr) {
            mTarget->SetDragging(false);
        }
        // Written before the mode goes idle, since WriteClipboard picks position or size from the
        // mode and writes nothing when idle.
        WriteClipboard();
        mStep = GT::CPointT<long>();
        mMode = ModeIdle;
        return true;
    case CZulMouseInfo::TypeMove:
        if (!view->IsDragging()) {
            return false;
        }
        // A view without a parent panel is not moved, but the move is still consumed.
        if (mTarget == nullptr || mTarget->GetParentPanel() == nullptr) {
            return true;
        }
        // Bit 1 of the modifiers switches to the axis-locked variant of the current mode and its
        // absence switches back, so the lock can change in the middle of a drag.
        if ((info->mModifiers & 1) != 0) {
            if (mMode == ModeMouseMove) {
                mMode = ModeMouseMoveAxis;
            } else if (mMode == ModeMouseResize) {
                mMode = ModeMouseResizeAxis;
            }
        } else if (mMode == ModeMouseMoveAxis) {
            mMode = ModeMouseMove;
        } else if (mMode == ModeMouseResizeAxis) {
            mMode = ModeMouseResize;
        }
        // Example: mCurrent (100,100) and pointer (110,95) give a step of (10,-5) before MoveView
        // clamps it.
        mStep = GT::CPointT<long>(point.x - mCurrent.x, point.y - mCurrent.y);
        MoveView();
        return true;
    default:
        return false;
    }
}

bool CZulViewPositionPicker::HandleKey(CZulView*, CZulKeyInfo* info)
{
    if (mTarget == nullptr || mTarget->GetParentPanel() == nullptr) {
        // Every branch returns true, so each key is consumed whether or not it moved anything.
        return true;
    }
    const int code = info->mKeyCode;
    const bool arrow = code == CZulKeyInfo::KeyUp || code == CZulKeyInfo::KeyDown || code == CZulKeyInfo::KeyLeft ||
                       code == CZulKeyInfo::KeyRight;
    if (!arrow) {
        return true;
    }
    if (info->mType == CZulKeyInfo::TypeDown) {
        switch (code) {
        case CZulKeyInfo::KeyUp:
            mStep = GT::CPointT<long>(0, -1);
            break;
        case CZulKeyInfo::KeyDown:
            mStep = GT::CPointT<long>(0, 1);
            break;
        case CZulKeyInfo::KeyLeft:
            mStep = GT::CPointT<long>(-1, 0);
            break;
        default:
            mStep = GT::CPointT<long>(1, 0);
            break;
        }
        // The first move happens at once; HandleTimer repeats it after kKeyFirstRepeat and then
        // every kKeyRepeat until the key comes up.
        mTimers.Set(0, kKeyFirstRepeat);
        mMode = info->mModifiers == 2 ? ModeKeyResize : ModeKeyMove;
        // mStart is set to mCurrent so the axis lock measures from where this key press began.
        mStart = mCurrent;
        MoveView();
    } else if (info->mType == CZulKeyInfo::TypeUp) {
        mTimers.Remove(0);
        WriteClipboard();
        mStep = GT::CPointT<long>();
        mMode = ModeIdle;
    }
    return true;
}

bool CZulViewPositionPicker::HandleTimer(CZulView* view, CZulTimerInfo*)
{
    if (!view->IsActive()) {
        return false;
    }
    // Repeats only in a key mode with a nonzero step, once timer slot 0 has run out.
    if (mTarget != nullptr && (mMode == ModeKeyMove || mMode == ModeKeyResize) && !(mStep == GT::CPointT<long>()) &&
        mTimers.IsTimeout(0)) {
        mTimers.Set(0, kKeyRepeat);
        MoveView();
    }
    return true;
}

void CZulViewPositionPicker::MoveView()
{
    if (mTarget == nullptr || mTarget->GetParentPanel() == nullptr) {
        return;
    }
    GT::CPointT<long> proposed(mCurrent.x + mStep.x, mCurrent.y + mStep.y);
    // Key modes always lock to one axis, like the mouse axis modes.
    const bool oneAxis = mMode == ModeMouseMoveAxis || mMode == ModeKeyMove || mMode == ModeMouseResizeAxis ||
                         mMode == ModeKeyResize;
    if (oneAxis) {
        // Keeps the axis with the larger distance from mStart, x on a tie. Example: mStart (0,0)
        // and proposed (7,3) give (7,0).
        if (std::labs(proposed.y - mStart.y) <= std::labs(proposed.x - mStart.x)) {
            proposed.y = mStart.y;
        } else {
            proposed.x = mStart.x;
        }
        mStep = GT::CPointT<long>(proposed.x - mCurrent.x, proposed.y - mCurrent.y);
    }
    const GT::CRectT<long> r = mTarget->GetRect();
    const GT::CRectT<long>& p = mTarget->GetParentPanel()->GetRect();
    GT::CRectT<long> moved;
    const bool resize = mMode == ModeMouseResizeAxis || mMode == ModeMouseResize || mMode == ModeKeyResize;
    if (resize) {
        // Right and bottom are capped at the parent's and kept at least kMinimumSize past left and
        // top. Example: left 10, right 30, parent right 200, step.x -25 give right max(14, 5) = 14
        // and a step of -16.
        const long right = std::max(r.left + kMinimumSize, std::min(r.right + mStep.x, p.right));
        const long bottom = std::max(r.top + kMinimumSize, std::min(r.bottom + mStep.y, p.bottom));
        mStep = GT::CPointT<long>(right - r.right, bottom - r.bottom);
        moved = GT::CRectT<long>(r.left, r.top, right, bottom);
    } else {
        // The step is clamped so the rect stays inside the parent's: x between p.left - r.left and
        // p.right - r.right, y likewise.
        mStep.x = std::max(p.left - r.left, std::min(mStep.x, p.right - r.right));
        mStep.y = std::max(p.top - r.top, std::min(mStep.y, p.bottom - r.bottom));
        moved = GT::CRectT<long>(r.left + mStep.x, r.top + mStep.y, r.right + mStep.x, r.bottom + mStep.y);
    }
    // Invalidated before and after the move so both the old and the new area are redrawn.
    mTarget->Invalidate(nullptr);
    mTarget->MoveRect(moved);
    mTarget->Invalidate(nullptr);
    // mCurrent follows the clamped step, so at an edge it stops while the pointer goes on, and the
    // next mouse step is measured from the clamped point.
    mCurrent = GT::CPointT<long>(mCurrent.x + mStep.x, mCurrent.y + mStep.y);
    if (CZulTipBar* tipBar = PickerTipBar()) {
        tipBar->SetVisible(true);
    }
    ShowInfo();
}

void CZulViewPositionPicker::WriteClipboard()
{
    CZulTextOut* out = ClipboardOut();
    if (out == nullptr || mTarget == nullptr || mMode == ModeIdle) {
        return;
    }
    const GT::CRectT<long> rect = mTarget->GetRelativeRect();
    // Modes 1 to 3 are moves and write the position, 4 to 6 are resizes and write the size.
    // Example: relative rect (12,8)-(52,28) writes <position>12,8</position> or
    // <size>40,20</size>.
    if (mMode <= ModeKeyMove) {
        out->Write("<position>%d,%d</position>", static_cast<int>(rect.left), static_cast<int>(rect.top));
    } else {
        out->Write("<size>%d,%d</size>", static_cast<int>(rect.right - rect.left),
                   static_cast<int>(rect.bottom - rect.top));
    }
}
