/*
 * Builds, updates, draws and routes input through a tree of panels, each owning its child panels
 * and controls. Conversion consumes the element definitions a panel understands, then Create
 * builds children in order, handing each its parent panel. Update lets a panel ask to be open only
 * while its parent is open, and refreshes children top-down. Drawing goes bitmap, child panels,
 * then controls, and default mouse routing runs the other way so the topmost item is asked first.
 * Root panels wrap each dispatch in a view-manager scope and offer keys to key handlers before the
 * focused view, while node panels forward coordinate conversion, invalidation and redraw to their
 * parent.
 */
#include "GE/Zul/Control/ZulPanel.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulKeyHandler.h"
#include "GE/Zul/Control/ZulPanelFactory.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "Library/UL/Linux/DrawInfo.h"

void CZulPanels::Initialize()
{
    // Resetting each pointer in turn destroys the panels first to last, in a fixed order, before
    // clear drops the now-empty slots.
    for (auto& panel : *this) {
        panel.reset();
    }
    clear();
}

// With no openCondition element the condition is the constant expression 1, matching the default
// cached result of 1, so the panel wants to be open whenever its parent is.
CZulPanel::CZulPanel() : mOpenCondition("1") {}

CZulPanel::~CZulPanel()
{
    // Derived destructors have already released the children, so this second pass finds both lists
    // empty.
    ReleaseChildren();
}

void CZulPanel::ReleaseChildren()
{
    mControls.Initialize();
    mChildPanels.Initialize();
}

std::unique_ptr<CZulPanel> CZulPanel::Construct(EType type)
{
    CZulPanelFactory* factory = PanelFactory();
    // Without an installed factory no panel of either kind can be made.
    if (factory == nullptr) {
        return nullptr;
    }
    if (type == TypeRoot) {
        return factory->CreateRootPanel();
    }
    if (type == TypeNode) {
        return factory->CreateNodePanel();
    }
    return nullptr;
}

bool CZulPanel::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulView::ConvertFromElementDefs(elements)) {
        return false;
    }
    // Understood elements are erased after use so later stages see only the rest; unknown ones are
    // stepped over by the continue, which skips the erase.
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "bitmapRef") {
            CZulResourceManager* resources = GetResourceManager();
            CZulStateBitmap* bitmap = resources != nullptr ? resources->FindBitmap(it->mContent) : nullptr;
            if (bitmap == nullptr) {
                // A missing bitmap stops conversion with Report's result, leaving the remaining
                // elements unconsumed.
                return Report(FormatString("Unable to find bitmap for panel. : %s : %s\n", GetAbsoluteName().c_str(),
                                           it->mContent.c_str()));
            }
            mBitmap = bitmap;
        } else if (it->mName == "openCondition") {
            mOpenCondition = CZulExpression(it->mContent);
            long result = 0;
            // The expression is evaluated at load time so one that cannot be interpreted is
            // rejected here, and its result seeds the cached value before any update.
            if (!mOpenCondition.EvaluateFirst(result, mValueRefs)) {
                return Report(FormatString("Unable to interpret open condition for panel. : %s : %s\n",
                                           GetAbsoluteName().c_str(), it->mContent.c_str()));
            }
            mOpenConditionResult = result;
        } else if (it->mName == "reverseHandleMouse") {
            long flag = 0;
            if (!ParseString(it->mContent, flag)) {
                return Report(FormatString("Panel %s reverseHandleMouse is invalid. : %s\n", GetAbsoluteName().c_str(),
                                           it->mContent.c_str()));
            }
            // Any nonzero number turns reverse order on, so 2 counts the same as 1.
            mReverseHandleMouse = flag != 0;
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulPanel::NameToPanel(const CZulName& name, CZulPanel*& panel)
{
    CZulName rest;
    // The name must begin with this panel's name; only the remainder is searched below.
    if (!name.GetRelativeName(CZulName(mName), rest)) {
        return false;
    }
    // An empty remainder means the name is this panel itself; otherwise the first child panel that
    // matches the remainder wins.
    if (rest.empty()) {
        panel = this;
        return true;
    }
    for (auto& child : mChildPanels) {
        if (child->NameToPanel(rest, panel)) {
            return true;
        }
    }
    return false;
}

bool CZulPanel::NameToControl(const CZulName& name, CZulControl*& control)
{
    CZulName rest;
    if (!name.GetRelativeName(CZulName(mName), rest)) {
        return false;
    }
    // Direct controls are compared with the whole remainder before any child panel is searched, so
    // a control here shadows a same-named one deeper down.
    for (auto& child : mControls) {
        if (child->GetName() == rest) {
            control = child.get();
            return true;
        }
    }
    for (auto& child : mChildPanels) {
        if (child->NameToControl(rest, control)) {
            return true;
        }
    }
    return false;
}

void CZulPanel::MoveRect(const GT::CRectT<long>& rect)
{
    // The offset is taken before mRect is overwritten. Children keep their distance from this
    // panel: moving from (10,20) to (30,25) gives dx 20, dy 5, so a child at (15,22) goes to
    // (35,27).
    const long dx = rect.left - mRect.left;
    const long dy = rect.top - mRect.top;
    mRect = rect;
    auto shifted = [dx, dy](const GT::CRectT<long>& r) {
        return GT::CRectT<long>(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    };
    for (auto& child : mChildPanels) {
        child->MoveRect(shifted(child->GetRect()));
    }
    for (auto& child : mControls) {
        child->MoveRect(shifted(child->GetRect()));
    }
}

bool CZulPanel::Open()
{
    const bool result = CZulView::Open();
    // The base result is returned whatever the bitmap does; a failed load only leaves
    // mBitmapLoaded false, so Draw and Close skip the bitmap, and an already loaded one is not
    // loaded twice.
    if (mBitmap != nullptr && !mBitmapLoaded) {
        mBitmapLoaded = mBitmap->CreateBitmap();
    }
    return result;
}

bool CZulPanel::Close()
{
    const bool result = CZulView::Close();
    // Only an image that was actually loaded is released.
    if (mBitmap != nullptr && mBitmapLoaded) {
        mBitmap->DestroyBitmap();
        mBitmapLoaded = false;
    }
    return result;
}

void CZulPanel::UpdateCache()
{
    long result = 0;
    // If evaluation fails, the previous result stays cached.
    if (mOpenCondition.Evaluate(result, mValueRefs)) {
        mOpenConditionResult = result;
    }
}

bool CZulPanel::Update(const std::vector<CZulValue*>& values)
{
    bool changed = CZulView::Update(values);
    const CZulPanel* parent = GetParentPanel();
    // A root panel has no parent, so only its own cached condition decides.
    const bool wanted = (parent == nullptr || parent->IsOpen()) && mOpenConditionResult != 0;
    // When OpenClose returns true every child is refreshed with UpdateA instead of the value list;
    // the && makes this full refresh depend on that result, and it runs even when the panel has
    // just been closed.
    if (OpenClose(wanted) && UpdateChilds(values, true)) {
        changed = true;
    }
    // A closed panel passes no values down.
    if (!mOpen) {
        return changed;
    }
    // An open panel then hands the values down, even right after a full refresh.
    if (UpdateChilds(values, false)) {
        changed = true;
    }
    return changed;
}

bool CZulPanel::UpdateChilds(const std::vector<CZulValue*>& values, bool full)
{
    // Every child is visited even after one reports a change; the result is true if any did.
    bool changed = false;
    for (auto& child : mChildPanels) {
        if (full ? child->UpdateA() : child->Update(values)) {
            changed = true;
        }
    }
    for (auto& child : mControls) {
        if (full ? child->UpdateA() : child->Update(values)) {
            changed = true;
        }
    }
    return changed;
}

void CZulPanel::Draw(UL::ADrawInfo* drawInfo)
{
    // A closed panel or one outside the draw region skips its whole subtree.
    if (!mOpen || drawInfo == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    if (mBitmap != nullptr && mBitmapLoaded) {
        // The bitmap is the background at state 0; child panels and then controls paint over it.
        mBitmap->DrawState(drawInfo, GT::CPointT<long>(mRect.left, mRect.top), 0);
    }
    for (auto& child : mChildPanels) {
        child->Draw(drawInfo);
    }
    for (auto& child : mControls) {
        child->Draw(drawInfo);
    }
}

bool CZulPanel::TakesPoint(const GT::CPointT<long>& point) const
{
    // While dragging, points outside the rectangle are taken too, so the drag keeps reaching this
    // panel.
    return mOpen && (mDragging || IsInside(mRect, point));
}

bool CZulPanel::HandleMouse(CZulMouseInfo* info)
{
    if (!TakesPoint(info->GetPoint())) {
        return false;
    }
    // With reverse set, children are asked in drawing order.
    if (mReverseHandleMouse) {
        for (auto& child : mChildPanels) {
            if (child->HandleMouse(info)) {
                return true;
            }
        }
        for (auto& child : mControls) {
            if (child->HandleMouse(info)) {
                return true;
            }
        }
    } else {
        // By default controls, then child panels, are asked last to first, the reverse of drawing,
        // so the item drawn on top sees the click first. The first child that handles it ends the
        // search; the panel's own view handling runs only if none does.
        for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
            if ((*it)->HandleMouse(info)) {
                return true;
            }
        }
        for (auto it = mChildPanels.rbegin(); it != mChildPanels.rend(); ++it) {
            if ((*it)->HandleMouse(info)) {
                return true;
            }
        }
    }
    return CZulView::HandleMouse(info);
}

bool CZulPanel::HandleWheel(CZulWheelInfo* info)
{
    if (!TakesPoint(info->GetPoint())) {
        return false;
    }
    // Wheel and drop records always go in drawing order, whatever mReverseHandleMouse says.
    for (auto& child : mChildPanels) {
        if (child->HandleWheel(info)) {
            return true;
        }
    }
    for (auto& child : mControls) {
        if (child->HandleWheel(info)) {
            return true;
        }
    }
    return CZulView::HandleWheel(info);
}

bool CZulPanel::HandleDragDrop(CZulDragDropInfo* info)
{
    if (!TakesPoint(info->GetPoint())) {
        return false;
    }
    for (auto& child : mChildPanels) {
        if (child->HandleDragDrop(info)) {
            return true;
        }
    }
    for (auto& child : mControls) {
        if (child->HandleDragDrop(info)) {
            return true;
        }
    }
    return CZulView::HandleDragDrop(info);
}

bool CZulPanel::HandleTimer(CZulTimerInfo* info)
{
    // Timers reach the children of any open panel without a position test.
    if (!mOpen) {
        return false;
    }
    for (auto& child : mChildPanels) {
        if (child->HandleTimer(info)) {
            return true;
        }
    }
    for (auto& child : mControls) {
        if (child->HandleTimer(info)) {
            return true;
        }
    }
    return CZulView::HandleTimer(info);
}

void CZulPanel::Dump(CZulTextOut& out) const
{
    // The indent wraps the whole subtree, so each nesting level is written 4 deeper than its
    // parent.
    out.Indent(4);
    CZulView::Dump(out);
    if (mBitmap != nullptr) {
        out.Write("bitmap=%s, ", mBitmap->GetName().c_str());
    }
    out.Write("openCondition=" + mOpenCondition.GetText() + "\n");
    out.Write("<!--child panels-->\n");
    for (const auto& child : mChildPanels) {
        child->Dump(out);
    }
    out.Write("<!--child controls-->\n");
    for (const auto& child : mControls) {
        child->Dump(out);
    }
    out.Indent(-4);
}

void CZulPanel::DumpAbsoluteName(CZulTextOut& out) const
{
    out.Indent(4);
    CZulView::DumpAbsoluteName(out);
    for (const auto& child : mChildPanels) {
        child->DumpAbsoluteName(out);
    }
    for (const auto& child : mControls) {
        child->DumpAbsoluteName(out);
    }
    out.Indent(-4);
}

// Node panels.

void CZulNodePanel::SetDragging(bool dragging)
{
    // The parent is told first and a node parent passes it on, so every panel up the chain keeps
    // taking points during the drag.
    if (mParent != nullptr) {
        mParent->SetDragging(dragging);
    }
    CZulView::SetDragging(dragging);
}

GT::CPointT<long> CZulNodePanel::PanelToScreen(const GT::CPointT<long>& point) const
{
    // Node panels share their parent's coordinate space, so conversion is left to the panels
    // above; a node with no parent returns the point unchanged.
    return mParent != nullptr ? mParent->PanelToScreen(point) : point;
}

GT::CPointT<long> CZulNodePanel::ScreenToPanel(const GT::CPointT<long>& point) const
{
    return mParent != nullptr ? mParent->ScreenToPanel(point) : point;
}

void CZulNodePanel::Invalidate(const GT::CRectT<long>* rect)
{
    if (mParent != nullptr) {
        // A null rectangle stands for the whole panel and is replaced by its own rectangle before
        // going up; without a parent nothing happens.
        mParent->Invalidate(rect != nullptr ? rect : &mRect);
    }
}

void CZulNodePanel::RedrawView(const GT::CRectT<long>* rect)
{
    if (mParent != nullptr) {
        mParent->RedrawView(rect != nullptr ? rect : &mRect);
    }
}

namespace {

// Creates the children of a panel whose own rectangle is already absolute.
bool CreateChildren(CZulPanel& panel, CZulPanels& panels, CZulControls& controls,
                    bool (*report)(const std::string&))
{
    // Child panels are created before controls; the first failure stops creation and reports that
    // child's name.
    for (auto& child : panels) {
        if (!child->Create(&panel)) {
            return report(FormatString("Unable to create child panel %s.\n", child->GetName().c_str()));
        }
    }
    for (auto& child : controls) {
        if (!child->Create(&panel)) {
            return report(FormatString("Unable to create child control %s.\n", child->GetName().c_str()));
        }
    }
    return true;
}

} // namespace

bool CZulNodePanel::Create(CZulPanel* parent)
{
    if (!CZulView::Create(parent)) {
        return Report(FormatString("Unable to create node panel %s.\n", mName.c_str()));
    }
    // The parent is recorded only after the base creation succeeds, so a panel that fails stays
    // detached.
    mParent = parent;
    return CreateChildren(*this, mChildPanels, mControls, &CZulView::Report);
}

// Root panels.

bool CZulRootPanel::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulPanel::ConvertFromElementDefs(elements)) {
        return false;
    }
    bool hasCloseValueRef = false;
    std::string closeValueRef;
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "windowPosition") {
            // The position is read as two numbers, x then y.
            if (!ParseString(it->mContent, mWindowPosition.x, mWindowPosition.y)) {
                return Report(FormatString("Window position is invalid for root panel. : %s : %s\n",
                                           GetAbsoluteName().c_str(), it->mContent.c_str()));
            }
        } else if (it->mName == "closeValueRef") {
            hasCloseValueRef = true;
            closeValueRef = it->mContent;
        } else if (it->mName == "closeValue") {
            if (!ParseString(it->mContent, mCloseValue)) {
                return Report(FormatString("Close value is invalid for root panel. : %s : %s\n",
                                           GetAbsoluteName().c_str(), it->mContent.c_str()));
            }
        } else if (it->mName == "modal") {
            long modal = 0;
            if (!ParseString(it->mContent, modal)) {
                return Report(FormatString("Modal is invalid for root panel. : %s : %s\n", GetAbsoluteName().c_str(),
                                           it->mContent.c_str()));
            }
            mModal = modal != 0;
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    // An explicit closeValueRef is appended as the last value reference and its index kept;
    // without one the first existing reference is used, and with no references the index stays -1.
    if (hasCloseValueRef) {
        mCloseValueRefIndex = static_cast<long>(mValueRefs.size());
        mValueRefs.emplace_back(CZulName(closeValueRef));
    } else if (!mValueRefs.empty()) {
        mCloseValueRefIndex = 0;
    }
    return true;
}

bool CZulRootPanel::Create(CZulPanel* parent)
{
    if (!CZulView::Create(parent)) {
        return Report(FormatString("Unable to create root panel %s.\n", mName.c_str()));
    }
    return CreateChildren(*this, mChildPanels, mControls, &CZulView::Report);
}

bool CZulRootPanel::HandleKey(CZulKeyInfo* info)
{
    const CZulViewManager::CDispatchScope scope;
    if (KeyHandlers().HandleKey(info)) {
        return true;
    }
    // Keys the handlers decline go to the focused view; the root never hands a key to itself,
    // which would call this method again.
    CZulView* focused = sViewManager != nullptr ? sViewManager->mFocusedView : nullptr;
    if (focused == nullptr || focused == this) {
        return false;
    }
    return focused->HandleKey(info);
}

bool CZulRootPanel::HandleMouse(CZulMouseInfo* info)
{
    const CZulViewManager::CDispatchScope scope;
    return CZulPanel::HandleMouse(info);
}

bool CZulRootPanel::HandleWheel(CZulWheelInfo* info)
{
    const CZulViewManager::CDispatchScope scope;
    return CZulPanel::HandleWheel(info);
}

bool CZulRootPanel::HandleTimer(CZulTimerInfo* info)
{
    const CZulViewManager::CDispatchScope scope;
    return CZulPanel::HandleTimer(info);
}

bool CZulRootPanel::HandleDragDrop(CZulDragDropInfo* info)
{
    const CZulViewManager::CDispatchScope scope;
    return CZulPanel::HandleDragDrop(info);
}

void CZulRootPanel::MoveRootPanel()
{
    // The window's rectangle is not touched here; moving only deactivates the focused view.
    if (sViewManager != nullptr && sViewManager->mFocusedView != nullptr) {
        sViewManager->mFocusedView->Activate(false);
    }
}

bool CZulRootPanel::IsActiveRootPanel() const
{
    return sViewManager != nullptr && sViewManager->mActiveRootPanel == this;
}

void CZulRootPanel::ActivateRootPanel(bool activate)
{
    if (sViewManager == nullptr) {
        return;
    }
    if (activate) {
        sViewManager->mActiveRootPanel = this;
        return;
    }
    // The active-root pointer is cleared only if it still names this panel, so a root activated
    // since then is kept; the focused view is deactivated either way.
    if (sViewManager->mActiveRootPanel == this) {
        sViewManager->mActiveRootPanel = nullptr;
    }
    if (sViewManager->mFocusedView != nullptr) {
        sViewManager->mFocusedView->Activate(false);
    }
}

void CZulRootPanel::CloseRootPanel()
{
    // Without value references the panel closes itself; otherwise it only writes the close value
    // and does not call Close.
    if (mValueRefs.empty()) {
        Close();
        return;
    }
    CZulValue* value = Value(static_cast<int>(mCloseValueRefIndex));
    CZulBufferManager* buffers = GetBufferManager();
    // Without the referenced value or a buffer manager the request is dropped.
    if (value == nullptr || buffers == nullptr) {
        return;
    }
    // The changed value is sent and the views refreshed before the modified set is cleared.
    buffers->ModifyValueInteger(value, mCloseValue);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}
