/*
 * Builds and owns the root panels from collected definitions and routes values and lookups through
 * them. Definitions gathered by AddPanelTypeDef and AddRootPanelDef are turned by Create, through
 * the recursive PanelDefToPanel, into root panels with child panels and controls, then dropped.
 * Update feeds values to every root panel in fixed-size chunks. CDispatchScope objects count
 * nested event handling in mDispatchDepth; while it is above zero, Initialize parks the old panels
 * in mRetired and Defer queues actions, and the end of the outermost scope runs the queue and then
 * frees the parked panels.
 */
#include "GE/Zul/Control/ZulViewManager.h"

#include "GE/Zul/Control/ZulControlFactory.h"
#include "GE/Zul/Control/ZulPanelFactory.h"
#include "GE/Zul/Control/ZulProgressBar.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <algorithm>

namespace {

constexpr int kRefreshProgressCode = 6;

} // namespace

CZulViewManager::CZulViewManager() = default;

CZulViewManager::~CZulViewManager()
{
    mRootPanels.Initialize();
    mRetired.clear();
    // The static pointer is cleared only while it still names this manager, so another manager
    // that registered itself through Create keeps its registration.
    if (CZulView::sViewManager == this) {
        CZulView::sViewManager = nullptr;
    }
}

CZul& CZulViewManager::Root() const
{
    // Falls back to the global Zul() when SetRoot was never called or was given null.
    return mRoot != nullptr ? *mRoot : Zul();
}

CZulTipBar* CZulViewManager::GetTipBar() const
{
    return Root().GetTipBar();
}

void CZulViewManager::Initialize()
{
    // Inside a dispatch the whole panel list is moved into a heap block kept in mRetired, so views
    // still running on the call stack live until EndDispatch clears mRetired.
    if (mDispatchDepth > 0) {
        // Views of these panels are still on the call stack; they go when the record is done.
        auto retired = std::make_unique<CZulPanels>(std::move(mRootPanels));
        // Reassigned so the member starts from a fresh empty value whatever state the move left it
        // in.
        mRootPanels = CZulPanels();
        mRetired.push_back(std::move(retired));
    } else {
        mRootPanels.Initialize();
    }
    // The definitions go too, so a new set must be added before the next Create.
    mPanelTypeDefs.clear();
    mRootPanelDefs.clear();
    // These pointers may point into the panels just let go, so they are cleared together with the
    // picker's state.
    mFocusedView = nullptr;
    mActiveRootPanel = nullptr;
    mDraggingView = nullptr;
    mPositionPicker.Initialize();
}

void CZulViewManager::ForgetView(const CZulView* view)
{
    if (mFocusedView == view) {
        mFocusedView = nullptr;
    }
    if (mActiveRootPanel == view) {
        mActiveRootPanel = nullptr;
    }
    if (mDraggingView == view) {
        mDraggingView = nullptr;
    }
    mPositionPicker.ForgetView(view);
}

// Binds to the manager registered at construction and keeps that pointer, so the scope ends on the
// same manager it started on; with none registered the scope does nothing.
CZulViewManager::CDispatchScope::CDispatchScope() : mManager(CZulView::sViewManager)
{
    if (mManager != nullptr) {
        ++mManager->mDispatchDepth;
    }
}

CZulViewManager::CDispatchScope::~CDispatchScope()
{
    if (mManager != nullptr) {
        mManager->EndDispatch();
    }
}

void CZulViewManager::EndDispatch()
{
    // Only the end of the outermost scope goes on; inner ones just lower the count.
    if (--mDispatchDepth > 0) {
        return;
    }
    // Deferred actions may handle records of their own; each batch is taken whole first.
    while (!mDeferred.empty()) {
        // Swapping into a local empties mDeferred before any action runs; actions added meanwhile
        // land in the emptied vector and the loop takes them as the next batch.
        std::vector<std::function<void()>> actions;
        actions.swap(mDeferred);
        for (auto& action : actions) {
            action();
        }
    }
    // Retired panels are freed only after every deferred action has run, so those actions may
    // still touch views of the old tree.
    mRetired.clear();
}

void CZulViewManager::Defer(std::function<void()> action)
{
    // Example: with one scope open the action is queued and runs when that scope's destructor
    // brings the depth to 0.
    if (mDispatchDepth > 0) {
        mDeferred.push_back(std::move(action));
    } else {
        action();
    }
}

bool CZulViewManager::Create(CZulBufferManager& buffers, CZulResourceManager& resources)
{
    mBufferManager = &buffers;
    mResourceManager = &resources;
    // Registered before any panel is built, so views made below can already reach the manager
    // through the static pointer.
    CZulView::sViewManager = this;
    // Writes to the monitor output when one is set and always yields false, so each failure is
    // returned as report(...).
    auto report = [this](const std::string& text) {
        if (mMonitorOut != nullptr) {
            mMonitorOut->Write(text);
        }
        return false;
    };
    // Stops at the first root panel that fails; panels built so far stay in mRootPanels and the
    // definitions are kept.
    for (const CZulDef& def : mRootPanelDefs) {
        CZulPanelFactory* factory = PanelFactory();
        // Without a panel factory no root panel can be made and Create fails.
        std::unique_ptr<CZulRootPanel> made = factory != nullptr ? factory->CreateRootPanel() : nullptr;
        if (made == nullptr) {
            return report(FormatString("Unable to convert root panel definition %s to root panel.\n",
                                       def.mType.c_str()));
        }
        CZulRootPanel& panel = *made;
        // Moved into the list before it is filled, so a failed conversion still leaves it owned
        // there; the reference stays valid because the object itself does not move.
        mRootPanels.push_back(std::move(made));
        if (!PanelDefToPanel(def, panel)) {
            return report(FormatString("Unable to convert root panel definition %s to root panel.\n",
                                       def.mType.c_str()));
        }
        if (!panel.Create(nullptr)) {
            return report(FormatString("Unable to create root panel %s.\n", panel.GetName().c_str()));
        }
    }
    mPanelTypeDefs.clear();
    mRootPanelDefs.clear();
    return true;
}

bool CZulViewManager::PanelDefToPanel(const CZulDef& def, CZulPanel& panel)
{
    auto report = [this](const std::string& text) {
        if (mMonitorOut != nullptr) {
            mMonitorOut->Write(text);
        }
        return false;
    };
    auto reportLeft = [this](const char* format, const std::string& name, const CZulElementDefs& left) {
        if (mMonitorOut != nullptr) {
            std::string text = FormatString(format, name.c_str());
            for (const CZulElementDef& e : left) {
                text += e.mName + ", ";
            }
            mMonitorOut->Write(text + "\n");
        }
        return false;
    };
    // def.mType names a panel type; def.mElements holds this instance's own values, used to
    // resolve the type's macros.
    const CZulTypeDef* found = mPanelTypeDefs.Find(def.mType);
    if (found == nullptr) {
        return report(FormatString("Unable to find panel definition %s.\n", def.mType.c_str()));
    }
    // Copied so macro resolution works on a private copy and the stored type stays reusable for
    // other instances of it.
    CZulTypeDef type = *found;
    if (!ResolveMacro(def.mElements, type.mElements)) {
        return report(FormatString("Unable to resolve macros %s.\n", def.mType.c_str()));
    }
    CZulElementDefs elements = type.mElements;
    // The panel takes the elements it knows from this copy; whatever is left afterwards is
    // reported by name as unknown tags.
    if (!panel.ConvertFromElementDefs(elements)) {
        return report(FormatString("Unable to convert panel from element definitions %s.\n", type.mType.c_str()));
    }
    if (!elements.empty()) {
        // Example: leftovers named a and b give the formatted text followed by "a, b, " and a line
        // break.
        return reportLeft("Panel %s unknown tags. : ", panel.GetName(), elements);
    }
    // Each child definition is copied by the loop, resolved with the parent instance's elements,
    // checked to name a known type, then built recursively into a new node panel appended to the
    // panel's children.
    for (CZulDef child : type.mChildStructDefs) {
        if (!ResolveMacro(def.mElements, child.mElements)) {
            return report(FormatString("Unable to resolve macros %s.\n", def.mType.c_str()));
        }
        if (mPanelTypeDefs.Find(child.mType) == nullptr) {
            return report(FormatString("Unable to find child panel type definition %s.\n", child.mType.c_str()));
        }
        CZulPanelFactory* factory = PanelFactory();
        // Without a panel factory a plain CZulNodePanel is used here, whereas root panels then
        // fail.
        std::unique_ptr<CZulNodePanel> node = factory != nullptr ? factory->CreateNodePanel()
                                                                 : std::make_unique<CZulNodePanel>();
        CZulNodePanel& nodeRef = *node;
        panel.ChildPanels().push_back(std::move(node));
        if (!PanelDefToPanel(child, nodeRef)) {
            return report(
                FormatString("Unable to convert child panel definition %s to child panel.\n", child.mType.c_str()));
        }
    }
    // Child controls are made by type name through the control factory and take their elements
    // like panels do, leftovers reported as unknown tags.
    for (CZulDef child : type.mChildValueDefs) {
        if (!ResolveMacro(def.mElements, child.mElements)) {
            return report(FormatString("Unable to resolve macros %s.\n", def.mType.c_str()));
        }
        std::unique_ptr<CZulControl> control = ControlFactory().CreateControl(child.mType);
        if (control == nullptr) {
            return report(FormatString("Unable to create child control %s.\n", child.mType.c_str()));
        }
        CZulControl& controlRef = *control;
        panel.Controls().push_back(std::move(control));
        CZulElementDefs controlElements = child.mElements;
        if (!controlRef.ConvertFromElementDefs(controlElements)) {
            return report(
                FormatString("Unable to convert child control from element definitions %s.\n", child.mType.c_str()));
        }
        if (!controlElements.empty()) {
            return reportLeft("Control %s unknown tags. : ", controlRef.GetName(), controlElements);
        }
    }
    return true;
}

bool CZulViewManager::OpenRootPanel(const std::string& name)
{
    for (auto& panel : mRootPanels) {
        if (panel->GetName() == name) {
            // The first root panel with that name gets an Update with an empty value list; false
            // when no name matches.
            panel->Update({});
            return true;
        }
    }
    return false;
}

bool CZulViewManager::UpdateViews(const std::vector<CZulValue*>& values)
{
    const std::size_t n = values.size();
    std::unique_ptr<CZulProgressBar::CJanitor> progress;
    // Example: 20000 values give (20000 + 8191) / 8192 = 3 chunks, 0 to 8191, 8192 to 16383 and
    // 16384 to 19999, so the bar gets 3 steps; 8192 or fewer values form one chunk with no bar,
    // and zero values return false at once.
    if (n > kChunkSize) {
        // One step per chunk, so the display never runs past its end.
        const long chunks = static_cast<long>((n + kChunkSize - 1) / kChunkSize);
        progress = std::make_unique<CZulProgressBar::CJanitor>(mProgressBar, chunks, kRefreshProgressCode);
    }
    bool changed = false;
    for (std::size_t begin = 0; begin < n; begin += kChunkSize) {
        const std::size_t end = std::min(n, begin + kChunkSize);
        const std::vector<CZulValue*> chunk(values.begin() + static_cast<std::ptrdiff_t>(begin),
                                            values.begin() + static_cast<std::ptrdiff_t>(end));
        // A panel's refresh may let go of root panels (a function run by a control); walk
        // the list by index so the walk stays valid.
        for (std::size_t i = 0; i < mRootPanels.size(); ++i) {
            // Every root panel sees every chunk, and the size is read again each pass; changed
            // stays true once any update reports a change.
            if (mRootPanels[i]->Update(chunk)) {
                changed = true;
            }
        }
        if (progress != nullptr) {
            progress->IncreaseStep();
        }
    }
    return changed;
}

bool CZulViewManager::NameToControl(const CZulName& name, CZulControl*& control) const
{
    // Root panels are searched in list order and the first one that finds the name wins.
    for (const auto& panel : mRootPanels) {
        if (panel->NameToControl(name, control)) {
            return true;
        }
    }
    return false;
}

bool CZulViewManager::NameToPanel(const CZulName& name, CZulPanel*& panel) const
{
    for (const auto& root : mRootPanels) {
        if (root->NameToPanel(name, panel)) {
            return true;
        }
    }
    return false;
}

void CZulViewManager::Dump(CZulTextOut& out) const
{
    // The indent is raised for the root panels' output and lowered by the same amount, leaving the
    // caller's indent as it was.
    out.Indent(4);
    out.Write("<!-- root panels -->\n");
    for (const auto& panel : mRootPanels) {
        panel->Dump(out);
    }
    out.Indent(-4);
}

void CZulViewManager::DumpAbsoluteName(CZulTextOut& out) const
{
    for (const auto& panel : mRootPanels) {
        panel->DumpAbsoluteName(out);
    }
}

std::string CZulViewManager::GetRootPanelName(std::size_t index) const
{
    // An index out of range gives an empty name; IsRootPanelOpen then answers false and
    // CloseRootPanel does nothing.
    return index < mRootPanels.size() ? mRootPanels[index]->GetName() : std::string();
}

bool CZulViewManager::IsRootPanelOpen(std::size_t index) const
{
    return index < mRootPanels.size() && mRootPanels[index]->IsOpen();
}

void CZulViewManager::CloseRootPanel(std::size_t index)
{
    if (index < mRootPanels.size()) {
        mRootPanels[index]->OpenClose(false);
    }
}

namespace {

CZulRootPanel* AsRoot(const CZulPanels& panels, std::size_t index)
{
    if (index >= panels.size()) {
        return nullptr;
    }
    // Null when the index is out of range or the entry is not a CZulRootPanel, so the position
    // calls below skip such entries.
    return dynamic_cast<CZulRootPanel*>(panels[index].get());
}

} // namespace

void CZulViewManager::GetWindowPosition(std::size_t index, long& x, long& y) const
{
    // x and y keep the caller's values when no root panel is found.
    if (const CZulRootPanel* root = AsRoot(mRootPanels, index)) {
        x = root->GetWindowPosition().x;
        y = root->GetWindowPosition().y;
    }
}

void CZulViewManager::SetWindowPosition(std::size_t index, long x, long y)
{
    if (CZulRootPanel* root = AsRoot(mRootPanels, index)) {
        root->SetWindowPosition(GT::CPointT<long>(x, y));
    }
}
