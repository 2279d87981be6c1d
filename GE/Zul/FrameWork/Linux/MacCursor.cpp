#include "GE/Zul/FrameWork/Linux/MacCursor.h"

#include "GE/Zul/Control/ZulView.h"
#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"
#include "Platform/Ui/Window.h"

namespace {

using ECursor = Platform::Ui::CWindow::ECursor;

// The shapes of the framework's sixteen cursor types.
constexpr ECursor kShapes[CZulCursor::TypeCount] = {
    ECursor::Arrow,            // 0
    ECursor::Hand,             // 1
    ECursor::Move,             // 2
    ECursor::ResizeHorizontal, // 3
    ECursor::ResizeVertical,   // 4
    ECursor::Crosshair,        // 5
    ECursor::Text,             // 6
    ECursor::Forbidden,        // 7
    ECursor::Hand,             // 8
    ECursor::ResizeHorizontal, // 9
    ECursor::ResizeHorizontal, // 10
    ECursor::ResizeVertical,   // 11
    ECursor::ResizeVertical,   // 12
    ECursor::Crosshair,        // 13
    ECursor::Move,             // 14
    ECursor::Hand,             // 15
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
        root->GetWindow()->PlatformWindow().SetCursor(kShapes[type]);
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
