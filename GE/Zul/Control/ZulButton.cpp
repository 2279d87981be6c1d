/*
 * Turns the button's script elements into a state bitmap, text writers, a label, a feedback mode
 * and an enable condition, then sizes the button to one image of that bitmap. States come in
 * pairs: the even image of a pair is the resting look and the odd one the feedback look.
 * UpdateStateId switches between them whenever a press, release, enter, exit or timer tick may
 * have changed the feedback. HandleMouse tracks a drag that starts with a press inside the button,
 * and it keeps mInside current so IsPressing sees each event's position. Draw paints the current
 * image, then the label through a writer picked from the state.
 */
#include "GE/Zul/Control/ZulButton.h"

#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>

// Runs the base conversion first, then takes out only the elements it recognises and leaves every
// other one in the list for later conversions; the first failure stops the conversion and returns
// the Report result.
bool CZulButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        if (it->mName == "bitmapRef") {
            // Each bitmapRef replaces the previous one; without a resource manager the lookup
            // counts as not found.
            mStateBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mStateBitmap == nullptr) {
                return Report(FormatString("Unable to find bitmap for button. : %s : %s\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
        } else if (it->mName == "textWriterRef") {
            CZulTextWriter* writer = resources != nullptr ? resources->FindTextWriter(text) : nullptr;
            if (writer == nullptr) {
                return Report(FormatString("Unable to find text writer for button. : %s : %s.\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
            // Writers accumulate in element order; ChooseTextWriter later indexes them by state or
            // by state pair.
            mTextWriters.push_back(writer);
        } else if (it->mName == "label") {
            mLabel = GT::ReplaceXmlToText(text);
        } else if (it->mName == "flatLabel") {
            long flat = 0;
            if (!ParseString(text, flat)) {
                return Report(FormatString("Flat label is invalid for button. : %s\n", GetAbsoluteName().c_str()));
            }
            // Any nonzero number makes the label flat, so Draw does not shift it while
            // feedbacking.
            mFlatLabel = flat != 0;
        } else if (it->mName == "enableCondition") {
            mEnableCondition = CZulExpression(text);
            long result = 0;
            // The condition is evaluated once here only to check that it can be interpreted; the
            // value it gives is ignored.
            if (!mEnableCondition.EvaluateFirst(result, mValueRefs)) {
                return Report(FormatString("Unable to interpret enable condition for button. : %s : %s\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
        } else if (it->mName == "feedback") {
            long feedback = 0;
            if (!ParseString(text, feedback)) {
                return Report(FormatString("Feedback is invalid for button. : %s\n", GetAbsoluteName().c_str()));
            }
            // IsFeedbacking gives meaning only to 0 and 1; any other value turns feedback off.
            mFeedback = static_cast<std::int32_t>(feedback);
        } else {
            // Unknown elements stay in the list for the subclass or caller to handle.
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    // A button cannot be drawn without images, so a definition without bitmapRef is refused.
    if (mStateBitmap == nullptr) {
        return Report(FormatString("There is no bitmap reference for button. : %s\n", GetAbsoluteName().c_str()));
    }
    return true;
}

bool CZulButton::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create button. : %s", GetAbsoluteName().c_str()));
    }
    if (mStateBitmap == nullptr || !mStateBitmap->CreateBitmap()) {
        return Report(FormatString("Unable to create bitmap for button. : %s\n", GetAbsoluteName().c_str()));
    }
    // The rectangle always takes the size of one state image from its top-left corner, whatever
    // size the script gave; MoveRect keeps that size too.
    const GT::CSizeT<long> size = mStateBitmap->GetStateSize();
    mRect.right = mRect.left + size.width;
    mRect.bottom = mRect.top + size.height;
    return true;
}

long CZulButton::GetStateCount() const
{
    return mStateBitmap != nullptr ? mStateBitmap->GetStateCount() : 0;
}

void CZulButton::SetStateId(long id)
{
    // Keeps the id in [0, count - 1]; with no bitmap or no states the upper bound is max(0, -1) =
    // 0, so the id becomes 0.
    mStateId = std::clamp(id, 0L, std::max(0L, GetStateCount() - 1));
}

void CZulButton::UpdateStateId()
{
    // Keeps the pair and sets only the low bit from the feedback: id 5 becomes 4 while not
    // feedbacking, and id 4 becomes 5 while feedbacking.
    const long id = (mStateId / 2) * 2 + (IsFeedbacking() ? 1 : 0);
    // Repaints only on a real change, so the timer-driven calls do not invalidate the button on
    // every tick.
    if (id == mStateId) {
        return;
    }
    SetStateId(id);
    Invalidate(nullptr);
}

bool CZulButton::IsPressing() const
{
    // Pressed means a drag is running and the pointer is still over the button; dragging out of it
    // shows the button as released.
    return mDragging && mInside;
}

bool CZulButton::IsFeedbacking() const
{
    // Mode 0 shows feedback only while the button is pressed.
    if (mFeedback == 0) {
        return IsPressing();
    }
    if (mFeedback != 1) {
        return false;
    }
    CZulView* root = GetRootPanel();
    if (root == nullptr) {
        return false;
    }
    // Mode 1 shows feedback while the cursor hovers; the cursor's screen position is converted
    // into the root panel's coordinates and tested against mRect.
    const GT::CPointT<long> point = root->ScreenToPanel(CZulCursor::Cursor()->GetPosition());
    if (!IsInside(mRect, point)) {
        return false;
    }
    // Hover does not light the button while another view holds a drag; it still does while this
    // button is the one dragging.
    const CZulView* dragging = sViewManager != nullptr ? sViewManager->mDraggingView : nullptr;
    return dragging == nullptr || dragging == this;
}

void CZulButton::EnterExit(bool wasInside, bool isInside, CZulMouseInfo* info)
{
    // Calls HandleEnter or HandleExit only when the inside flag changed; nothing is called when it
    // stayed the same.
    if (!wasInside && isInside) {
        HandleEnter(info);
    } else if (wasInside && !isInside) {
        HandleExit(info);
    }
}

void CZulButton::HandlePress(CZulMouseInfo*)
{
    // The four handlers only refresh the state image; they are virtual so derived buttons can add
    // their own behaviour.
    UpdateStateId();
}

void CZulButton::HandleRelease(CZulMouseInfo*)
{
    UpdateStateId();
}

void CZulButton::HandleEnter(CZulMouseInfo*)
{
    UpdateStateId();
}

void CZulButton::HandleExit(CZulMouseInfo*)
{
    UpdateStateId();
}

bool CZulButton::HandleMouse(CZulMouseInfo* info)
{
    // The base class gets the event first; an event it consumes never reaches the button.
    if (CZulControl::HandleMouse(info)) {
        return true;
    }
    // A disabled button ignores mouse events and leaves mInside and any drag as they were.
    if (!IsEnable()) {
        return false;
    }
    const bool wasInside = mInside;
    const bool isInside = IsInside(mRect, info->GetPoint());
    // mInside is updated before the handlers run, so IsPressing and UpdateStateId see this event's
    // position.
    mInside = isInside;
    switch (info->mType) {
    case CZulMouseInfo::TypePress:
    case CZulMouseInfo::TypeDoublePress:
        // A press starts a drag only inside the button and only when no drag is running.
        if (mDragging || !isInside) {
            return false;
        }
        SetDragging(true);
        Activate(true);
        // Enter is raised before press, so the hover state is set first.
        if (!wasInside) {
            HandleEnter(info);
        }
        HandlePress(info);
        return true;
    case CZulMouseInfo::TypeRelease:
        if (!mDragging) {
            return false;
        }
        // Dragging is cleared before the handlers run, so IsPressing is false when HandleRelease
        // updates the image.
        SetDragging(false);
        Activate(false);
        EnterExit(wasInside, isInside, info);
        HandleRelease(info);
        return true;
    case CZulMouseInfo::TypeMove:
        // Moves matter only during a drag; otherwise they are left to other views.
        if (!mDragging) {
            return false;
        }
        EnterExit(wasInside, isInside, info);
        return true;
    default:
        return false;
    }
}

bool CZulButton::HandleTimer(CZulTimerInfo* info)
{
    if (CZulControl::HandleTimer(info)) {
        return true;
    }
    // Hover feedback gets no mouse events without a drag, so mode 1 polls the cursor on every
    // timer tick; the timer is still reported as not handled.
    if (mFeedback == 1) {
        UpdateStateId();
    }
    return false;
}

void CZulButton::MoveRect(const GT::CRectT<long>& rect)
{
    // Only the position is taken from rect; the width and height stay those of the state image.
    const long width = mRect.right - mRect.left;
    const long height = mRect.bottom - mRect.top;
    CZulControl::MoveRect(GT::CRectT<long>(rect.left, rect.top, rect.left + width, rect.top + height));
}

CZulTextWriter* CZulButton::ChooseTextWriter() const
{
    const long n = static_cast<long>(mTextWriters.size());
    if (n == 0) {
        return nullptr;
    }
    const long states = GetStateCount();
    // The writer count n is compared with the state count. Fewer than one writer per pair uses the
    // first writer for everything. At least one per state indexes by state id, and anything
    // between indexes by pair. With 8 states: 2 writers always give the first, 8 writers give
    // writer 5 for state 5, and 4 writers give writer 2 for state 5.
    if (n < states / 2) {
        return mTextWriters.front();
    }
    if (n >= states) {
        return mTextWriters[static_cast<std::size_t>(std::clamp(mStateId, 0L, n - 1))];
    }
    return mTextWriters[static_cast<std::size_t>(std::clamp(mStateId / 2, 0L, n - 1))];
}

void CZulButton::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    if (mStateBitmap != nullptr) {
        mStateBitmap->DrawState(drawInfo, GT::CPointT<long>(mRect.left, mRect.top), mStateId);
    }
    CZulTextWriter* writer = ChooseTextWriter();
    if (writer == nullptr) {
        return;
    }
    GT::CRectT<long> label = mRect;
    // Unless the label is flat, it moves one pixel right and down while the feedback image shows.
    if (IsFeedbacking() && !mFlatLabel) {
        label = GT::CRectT<long>(label.left + 1, label.top + 1, label.right + 1, label.bottom + 1);
    }
    // GetText is virtual, so derived buttons can draw text other than the label.
    writer->Write(drawInfo, label, GetText());
}

long CZulButton::EvaluateEnableCondition() const
{
    long result = 0;
    // A failed evaluation yields 0, the same as a false condition.
    if (!mEnableCondition.Evaluate(result, mValueRefs)) {
        return 0;
    }
    return result;
}
