/*
 * Shows a shared tip bar near the mouse after a delay and hides it after a duration. Setup records
 * the tip point, schedules both times and makes this operator the one whose timer events drive the
 * bar; Activate turns the tip on or off, and wheel or key input turns it off. Only the operator
 * held in sSetupOperator acts on timer events.
 */
#include "General/Com/Controls/TipBarOperator.h"

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

CTipBarOperator* CTipBarOperator::sSetupOperator = nullptr;

namespace {

CZulTipBar* TipBar()
{
    return CZulView::sViewManager != nullptr ? CZulView::sViewManager->GetTipBar() : nullptr;
}

} // namespace

CTipBarOperator::~CTipBarOperator()
{
    // Clears the shared pointer so it never points at a destroyed operator.
    if (sSetupOperator == this) {
        sSetupOperator = nullptr;
    }
}

long CTipBarOperator::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // Defaults to 1 when no useTipBar element is present; each valid one is erased, while a bad
    // value stops with an error and leaves its element in place.
    long use = 1;
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "useTipBar") {
            ++it;
            continue;
        }
        const char* format = nullptr;
        if (!ParseString(it->mContent, use)) {
            format = "Use tip bar description is invalid. : %s : %s\n";
        } else if (use != 0 && use != 1) {
            format = "Use tip bar value must be 0 or 1. : %s : %s\n";
        }
        if (format != nullptr) {
            if (CZulTextOut* out = CZulView::GetMonitorOut()) {
                out->Write(FormatString(format, mControl.GetAbsoluteName().c_str(), it->mContent.c_str()));
            }
            return ConvertError;
        }
        it = elements.erase(it);
    }
    return use == 0 ? ConvertNoTipBar : ConvertTipBar;
}

void CTipBarOperator::RestartCounter()
{
    // E.g. delay 500 and duration 3000 at time 1000 give show time 1500 and hide time 4500.
    mShowTime = CZulTimeCounter::GetCurrentTime() + mDelay;
    mHideTime = mShowTime + mDuration;
}

void CTipBarOperator::Setup(const CZulMouseInfo* info)
{
    if (info == nullptr) {
        return;
    }
    const GT::CPointT<long> point(info->GetPoint().x + 10, info->GetPoint().y + 20);
    // An unchanged point keeps the running schedule, so a still pointer is not delayed again.
    if (point == mTipPoint) {
        return;
    }
    mTipPoint = point;
    RestartCounter();
    sSetupOperator = this;
}

void CTipBarOperator::ResetCounter(bool onlyWhenActive)
{
    if (!onlyWhenActive || mActive) {
        RestartCounter();
    }
}

void CTipBarOperator::Activate(bool on)
{
    const bool wanted = on && mControl.IsActive();
    CZulTipBar* tipBar = TipBar();
    if (tipBar == nullptr || wanted == mActive) {
        return;
    }
    mActive = wanted;
    if (!wanted) {
        tipBar->SetText("");
        tipBar->SetVisible(false);
        mShowTime = 0;
        mHideTime = 0;
        sSetupOperator = nullptr;
    }
    Update();
    tipBar->Update();
}

bool CTipBarOperator::HandleWheel(CZulWheelInfo*)
{
    Activate(false);
    return false;
}

bool CTipBarOperator::HandleKey(CZulKeyInfo*)
{
    Activate(false);
    return false;
}

bool CTipBarOperator::HandleTimer(CZulTimerInfo*)
{
    CZulTipBar* tipBar = TipBar();
    // A show time of 0 means nothing is scheduled, as after Activate(false); once the hide time
    // passes the tip is turned off.
    if (sSetupOperator != this || tipBar == nullptr || !mActive || mShowTime == 0) {
        return false;
    }
    const bool wasShown = tipBar->IsVisible();
    const std::int64_t now = CZulTimeCounter::GetCurrentTime();
    bool visible = false;
    if (now >= mHideTime) {
        Activate(false);
    } else {
        visible = now >= mShowTime;
    }
    // The bar is moved and redrawn only when its visibility changes; the event is never consumed.
    if (visible != wasShown) {
        tipBar->SetPosition(mControl.PanelToScreen(mTipPoint));
        tipBar->SetVisible(visible);
        Update();
        tipBar->Update();
    }
    return false;
}
