/*
 * Base behaviour of every screen element. Global services come from the view manager when it is
 * set and supplies them, and otherwise from the module-wide buffer and resource objects. Reading
 * builds the rectangle relative to the parent, Create shifts it to absolute numbers and binds the
 * value references, and Update answers changed values by rebinding, recaching and invalidating.
 * Focus and dragging are single slots in the view manager that these methods keep, and input
 * handlers hand records to the position picker while it is active.
 */
#include "GE/Zul/Control/ZulView.h"

#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/ZulBuffer.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "Library/GT/Com/FormatString.h"

#include <algorithm>

CZulViewManager* CZulView::sViewManager = nullptr;

// Clears the manager's and the cursor's pointers to this view, so neither refers to a destroyed
// view.
CZulView::~CZulView()
{
    if (sViewManager != nullptr) {
        sViewManager->ForgetView(this);
    }
    if (CZulCursor::sCursor != nullptr) {
        CZulCursor::sCursor->ForgetOwner(this);
    }
}

// This and the next two getters prefer the view manager's service and fall back to the module-wide
// one when the manager or its service is missing.
CZulTextOut* CZulView::GetMonitorOut()
{
    if (sViewManager != nullptr && sViewManager->GetMonitorOut() != nullptr) {
        return sViewManager->GetMonitorOut();
    }
    return CZulBuffer::GetMonitorOut();
}

CZulBufferManager* CZulView::GetBufferManager()
{
    if (sViewManager != nullptr && sViewManager->GetBufferManager() != nullptr) {
        return sViewManager->GetBufferManager();
    }
    return CZulBuffer::sBufferManager;
}

CZulResourceManager* CZulView::GetResourceManager()
{
    if (sViewManager != nullptr && sViewManager->GetResourceManager() != nullptr) {
        return sViewManager->GetResourceManager();
    }
    return CZulResource::sResourceManager;
}

bool CZulView::Report(const std::string& text)
{
    if (CZulTextOut* out = GetMonitorOut()) {
        out->Write(text);
    }
    return false;
}

void CZulView::SetDragging(bool dragging)
{
    // The manager keeps one dragging view; ending any view's drag empties that slot, whichever
    // view it held.
    mDragging = dragging;
    if (sViewManager != nullptr) {
        sViewManager->mDraggingView = dragging ? this : nullptr;
    }
}

bool CZulView::ConvertFromElementDefs(CZulElementDefs& elements)
{
    GT::CPointT<long> position;
    GT::CSizeT<long> size;
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "name") {
            mName = GT::ReplaceXmlToText(it->mContent);
        } else if (it->mName == "position") {
            if (!ParseString(it->mContent, position.x, position.y)) {
                return Report(FormatString("Position is invalid for view. : %s : %s\n", GetAbsoluteName().c_str(),
                                           it->mContent.c_str()));
            }
        } else if (it->mName == "size") {
            if (!ParseString(it->mContent, size.width, size.height)) {
                return Report(FormatString("Size is invalid for view. : %s : %s\n", GetAbsoluteName().c_str(),
                                           it->mContent.c_str()));
            }
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    // Position 10 20 with size 30 40 gives left 10, top 20, right 40 and bottom 60, still relative
    // to the parent until Create.
    mRect = GT::CRectT<long>(position.x, position.y, position.x + size.width, position.y + size.height);
    return true;
}

bool CZulView::Create(CZulPanel* parent)
{
    // Each call adds the parent's origin again, so Create is meant to run once per view.
    if (parent != nullptr) {
        const GT::CRectT<long>& origin = parent->GetRect();
        mRect.left += origin.left;
        mRect.right += origin.left;
        mRect.top += origin.top;
        mRect.bottom += origin.top;
    }
    if (!mValueRefs.Associate()) {
        return Report(FormatString("Unable to associate view %s.\n", mName.c_str()));
    }
    return true;
}

bool CZulView::HandleMouse(CZulMouseInfo* info)
{
    // While the position picker is active it takes mouse, key and timer records; otherwise the
    // base view takes none.
    if (sViewManager != nullptr && sViewManager->mPositionPicker.IsActive()) {
        return sViewManager->mPositionPicker.HandleMouse(this, info);
    }
    return false;
}

bool CZulView::HandleWheel(CZulWheelInfo*)
{
    return false;
}

bool CZulView::HandleKey(CZulKeyInfo* info)
{
    if (sViewManager != nullptr && sViewManager->mPositionPicker.IsActive()) {
        return sViewManager->mPositionPicker.HandleKey(this, info);
    }
    return false;
}

bool CZulView::HandleTimer(CZulTimerInfo* info)
{
    if (sViewManager != nullptr && sViewManager->mPositionPicker.IsActive()) {
        return sViewManager->mPositionPicker.HandleTimer(this, info);
    }
    return false;
}

bool CZulView::HandleDragDrop(CZulDragDropInfo*)
{
    return false;
}

bool CZulView::Update(const std::vector<CZulValue*>& values)
{
    // A view with no references never changes and returns false without recaching.
    if (mValueRefs.empty()) {
        return false;
    }
    bool changed = false;
    // A reference counts as changed when one of its dependencies is among the changed values,
    // which triggers a rebind, or when the value it holds is among them.
    for (CZulValueRef& ref : mValueRefs) {
        const auto& deps = ref.GetDependencies();
        const bool indexChanged = std::any_of(deps.begin(), deps.end(), [&values](const CZulValue* v) {
            return std::find(values.begin(), values.end(), v) != values.end();
        });
        if (indexChanged) {
            changed = true;
            // The index may now select another value; a failure leaves the reference as it is.
            ref.Associate();
        } else if (std::find(values.begin(), values.end(), ref.GetValue()) != values.end()) {
            changed = true;
        }
    }
    // The cache and redraw happen once, however many references changed.
    if (changed) {
        UpdateCache();
        Invalidate(nullptr);
    }
    return changed;
}

bool CZulView::Open()
{
    mOpen = true;
    return true;
}

bool CZulView::Close()
{
    mOpen = false;
    return true;
}

bool CZulView::OpenClose(bool open)
{
    if (mOpen == open) {
        return false;
    }
    if (open) {
        Open();
    } else {
        Close();
    }
    return true;
}

void CZulView::Activate(bool active)
{
    if (sViewManager == nullptr) {
        return;
    }
    if (active) {
        // The previous focus holder is deactivated first, so its overrides see the focus leave
        // before this view takes the slot.
        CZulView* focused = sViewManager->mFocusedView;
        if (focused != nullptr && focused != this) {
            focused->Activate(false);
        }
        sViewManager->mFocusedView = this;
    } else if (sViewManager->mFocusedView == this) {
        sViewManager->mFocusedView = nullptr;
    }
    sViewManager->mPositionPicker.HandleActivate(this, active);
}

bool CZulView::IsActive() const
{
    return sViewManager != nullptr && sViewManager->mFocusedView == this;
}

CZulValueRef* CZulView::ValueRef(int index)
{
    // Index -1 is an alias for 0, while other negatives and indexes past the end give null.
    if (index == -1) {
        index = 0;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= mValueRefs.size()) {
        return nullptr;
    }
    return &mValueRefs[static_cast<std::size_t>(index)];
}

const CZulValueRef* CZulView::ValueRef(int index) const
{
    return const_cast<CZulView*>(this)->ValueRef(index);
}

CZulValue* CZulView::Value(int index) const
{
    const CZulValueRef* ref = ValueRef(index);
    return ref != nullptr ? ref->GetValue() : nullptr;
}

void CZulView::MoveRect(const GT::CRectT<long>& rect)
{
    mRect = rect;
}

void CZulView::UpdateCursor(const GT::CPointT<long>& point)
{
    // The cursor is reset only when no drag runs and the point lies outside the rectangle.
    if (mDragging || IsInside(mRect, point)) {
        return;
    }
    CZulCursor::Cursor()->ResetCursor();
}

void CZulView::Dump(CZulTextOut& out) const
{
    out.Write("%s, ", GetAbsoluteName().c_str());
    out.Write("position=%ld %ld, ", mRect.left, mRect.top);
    out.Write("size=%ld %ld, ", mRect.right - mRect.left, mRect.bottom - mRect.top);
}

void CZulView::DumpAbsoluteName(CZulTextOut& out) const
{
    out.Write("%s\n", GetAbsoluteName().c_str());
}

CZulView* CZulView::GetRootPanel() const
{
    const CZulView* view = this;
    // Climbs parent panels to the top; a view without a parent is its own root.
    while (CZulPanel* parent = view->GetParentPanel()) {
        view = parent;
    }
    return const_cast<CZulView*>(view);
}

GT::CRectT<long> CZulView::GetRelativeRect() const
{
    const CZulPanel* parent = GetParentPanel();
    if (parent == nullptr) {
        return mRect;
    }
    const GT::CRectT<long>& origin = parent->GetRect();
    return GT::CRectT<long>(mRect.left - origin.left, mRect.top - origin.top, mRect.right - origin.left,
                            mRect.bottom - origin.top);
}

CZulName CZulView::GetAbsoluteName() const
{
    std::string name = mName;
    // Names join from the root down with dots: a view "volume" in panel "main" gives
    // "main.volume".
    for (const CZulPanel* p = GetParentPanel(); p != nullptr; p = p->GetParentPanel()) {
        name = p->GetName() + "." + name;
    }
    return CZulName(name);
}

bool CZulView::UpdateA()
{
    // Association failures are ignored, and UpdateA answers true in every case.
    for (CZulValueRef& ref : mValueRefs) {
        ref.Associate();
    }
    UpdateCache();
    Invalidate(nullptr);
    // Update is virtual, so the empty call reaches an override; the base version finds no value in
    // the empty list and changes nothing.
    Update({});
    return true;
}
