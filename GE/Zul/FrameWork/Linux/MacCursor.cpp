#include "GE/Zul/FrameWork/Linux/MacCursor.h"

#include "GE/Zul/Control/ZulView.h"
#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"
#include "Platform/Ui/Window.h"

namespace {

using ECursor = Platform::Ui::CWindow::ECursor;

// The shapes of the framework's sixteen cursor types, named as a desktop user reads them: what
// the pointer would do there (stretch an item, grab the drag symbol, change a velocity with the
// wheel or a vertical drag), drawn by the theme.
constexpr ECursor kShapes[CZulCursor::TypeCount] = {
    ECursor::Arrow,            // 0
    ECursor::ResizeHorizontal, // 1: stretching an item at its edge
    ECursor::Move,             // 2: moving something
    ECursor::Grab,             // 3: over something that can be picked up and dragged
    ECursor::ResizeVertical,   // 4
    ECursor::Crosshair,        // 5
    ECursor::Text,             // 6
    ECursor::Forbidden,        // 7
    ECursor::Hand,             // 8
    ECursor::ResizeHorizontal, // 9
    ECursor::ResizeVertical,   // 10: a value changed up and down (a note's velocity)
    ECursor::ResizeVertical,   // 11
    ECursor::ResizeVertical,   // 12
    ECursor::Grabbing,         // 13: dragging, outside the view the drag began in
    ECursor::Grabbing,         // 14: dragging
    ECursor::Grabbing,         // 15: dragging over a place that takes the drop, off its view
};

}  // namespace

void CCursor::Initialize()
{
    static CCursor cursor;
    CZulCursor::sCursor = &cursor;
}

void CCursor::SetCursor(EType type, CZulView& view)
{
    mOwner = &view;
    if (type < 0 || type >= TypeCount)
        return;
    auto* root = dynamic_cast<CMacRootPanel*>(view.GetRootPanel());
    if (root != nullptr && root->GetWindow() != nullptr)
        root->GetWindow()->PlatformWindow().SetCursor(Shape(type));
}

Platform::Ui::CWindow::ECursor CCursor::Shape(EType type)
{
    return type >= 0 && type < TypeCount ? kShapes[type] : ECursor::Arrow;
}

void CCursor::ResetCursor()
{
    mOwner = nullptr;
    Platform::Ui::CWindow::ResetAllCursors();
}

void CMacTimeBase::StartWaitCursor(long) const
{
    Platform::Ui::SetBusyCursor(true);
}

void CMacTimeBase::EndWaitCursor() const
{
    Platform::Ui::SetBusyCursor(false);
}

CMacTimeBase* TimeBaseA()
{
    static CMacTimeBase base;
    return &base;
}
