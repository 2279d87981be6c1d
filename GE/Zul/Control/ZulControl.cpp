/*
 * Supplies what every script control shares: value references taken from the elements, the parent
 * panel, and coordinate, drag, invalidation and redraw calls forwarded to that panel. Conversion
 * reads the elements before creation. Create checks the reference count before it builds the view
 * and records the parent. Until creation succeeds, the forwarding calls do nothing or return the
 * point unchanged.
 */
#include "GE/Zul/Control/ZulControl.h"

#include "GE/Zul/Control/ZulControlFactory.h"
#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

void CZulControls::Initialize()
{
    // Each control is destroyed in turn, first to last, before the vector is emptied; the
    // destructor calls this too.
    for (auto& control : *this) {
        control.reset();
    }
    clear();
}

std::unique_ptr<CZulControl> CZulControl::Construct(const std::string& type)
{
    // Goes through ControlFactory, so a registered application factory takes precedence over the
    // framework's.
    return ControlFactory().CreateControl(type);
}

void CZulControl::SetDragging(bool dragging)
{
    // The drag flag is set on the parent before it is set on the control itself.
    if (mParent != nullptr) {
        mParent->SetDragging(dragging);
    }
    CZulView::SetDragging(dragging);
}

GT::CPointT<long> CZulControl::PanelToScreen(const GT::CPointT<long>& point) const
{
    return mParent != nullptr ? mParent->PanelToScreen(point) : point;
}

GT::CPointT<long> CZulControl::ScreenToPanel(const GT::CPointT<long>& point) const
{
    return mParent != nullptr ? mParent->ScreenToPanel(point) : point;
}

std::vector<std::string> CZulControl::TakeTaggedContents(CZulElementDefs& elements,
                                                         std::span<const char* const> tags)
{
    std::vector<std::string> contents(tags.size());
    for (auto it = elements.begin(); it != elements.end();) {
        bool known = false;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // There is no break, so an element fills every tag equal to its name, not just the
            // first.
            if (it->mName == tags[i]) {
                contents[i] = it->mContent;
                known = true;
            }
        }
        // Only elements naming one of the tags are removed; the rest are left for other
        // conversions.
        it = known ? elements.erase(it) : std::next(it);
    }
    return contents;
}

bool CZulControl::ConvertWithTaggedValueRefs(CZulElementDefs& elements, std::span<const char* const> tags)
{
    // The explicit base call collects plain valueRef elements first, so tagged references come
    // after them. With tags {"min", "max"} and only "max" given, the references end with an empty
    // name and then max's content.
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (const std::string& name : TakeTaggedContents(elements, tags)) {
        mValueRefs.emplace_back(CZulName(name));
    }
    return true;
}

bool CZulControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulView::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "valueRef") {
            // References keep the document order of the valueRef elements.
            mValueRefs.emplace_back(CZulName(it->mContent));
            it = elements.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

bool CZulControl::Create(CZulPanel* parent)
{
    // The count is checked before the view is built, so a control missing references is never
    // created; the message includes the parent's path when there is a parent.
    if (mValueRefs.size() < GetRequiredValueRefCount()) {
        const std::string name = parent != nullptr ? parent->GetAbsoluteName() + "." + mName : mName;
        Report(FormatString("Value reference is missing for control. : %s\n", name.c_str()));
        return Report(FormatString("Unable to create control %s.\n", mName.c_str()));
    }
    if (!CZulView::Create(parent)) {
        return Report(FormatString("Unable to create control %s.\n", mName.c_str()));
    }
    // The parent is recorded only after the view was created; until then the forwarding calls do
    // nothing.
    mParent = parent;
    return true;
}

void CZulControl::Invalidate(const GT::CRectT<long>* rect)
{
    if (mParent != nullptr) {
        // A null rect stands for the whole control.
        mParent->Invalidate(rect != nullptr ? rect : &mRect);
    }
}

void CZulControl::RedrawView(const GT::CRectT<long>* rect)
{
    if (mParent != nullptr) {
        mParent->RedrawView(rect != nullptr ? rect : &mRect);
    }
}

bool CZulControl::Update(const std::vector<CZulValue*>& values)
{
    bool changed = CZulView::Update(values);
    // The control opens and closes with its parent panel; OpenClose runs even when the view update
    // has already reported a change.
    const bool open = mParent != nullptr && mParent->IsOpen();
    if (OpenClose(open)) {
        changed = true;
    }
    return changed;
}

void CZulControl::Dump(CZulTextOut& out) const
{
    // Dump output is indented four more columns and the indent is restored afterwards.
    out.Indent(4);
    CZulView::Dump(out);
    out.Write("\n");
    out.Indent(-4);
}

void CZulControl::DumpAbsoluteName(CZulTextOut& out) const
{
    out.Indent(4);
    CZulView::DumpAbsoluteName(out);
    out.Indent(-4);
}
