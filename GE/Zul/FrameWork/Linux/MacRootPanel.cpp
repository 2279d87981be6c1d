#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"

#include "GE/LibLinux/Utility/UResourceStrings.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "Platform/Draw/ShiftJis.h"

CMacRootPanel::~CMacRootPanel()
{
    mWindow.reset();
}

std::string CMacRootPanel::WindowTitle(const std::string& panelName)
{
    // A window manager and a task switcher show the title: the panel's name is a script id, so
    // the resources may give what the window is for in the user's language.
    std::string title;
    if (Draw::Utf8ToShiftJis(UResourceStrings::Get("panel." + panelName), title) && !title.empty())
        return title;
    return panelName;
}

CBaseZulWindow::SWindowAttr CMacRootPanel::MakeWindowAttributes() const
{
    CBaseZulWindow::SWindowAttr attr;
    attr.bounds = GT::CRectT<long>(mRect.left + mWindowPosition.x, mRect.top + mWindowPosition.y,
                                   mRect.right + mWindowPosition.x, mRect.bottom + mWindowPosition.y);
    const bool main = IsMainPanel();
    attr.title = main ? std::string() : WindowTitle(GetName());
    attr.closeBox = !main;
    // The main window's close ends the program, also under an alert; a panel's would close it
    // behind its own alert.
    attr.closeUnderGrab = main;
    attr.modal = IsModal();
    return attr;
}

std::unique_ptr<CBaseZulWindow> CMacRootPanel::CreateZulWindow() const
{
    auto* self = const_cast<CMacRootPanel*>(this);
    if (IsMainPanel())
        return std::make_unique<CMainZulWindow>(self, MakeWindowAttributes());
    return std::make_unique<CBaseZulWindow>(self, MakeWindowAttributes());
}

bool CMacRootPanel::Open()
{
    if (mWindow != nullptr)
        return false;
    mWindow = CreateZulWindow();
    // A modal panel's window stays above the main window.
    if (IsModal() && !IsMainPanel() && CMainZulWindow::sInstance != nullptr)
        mWindow->PlatformWindow().SetTransientFor(&CMainZulWindow::sInstance->PlatformWindow());
    const bool result = CZulPanel::Open();
    mWindow->Show();
    mWindow->Select();
    mWindow->InvalidatePanel(nullptr, false);
    if (IsModal())
        mWindow->BeginModalState();
    return result;
}

bool CMacRootPanel::Close()
{
    // The window goes first; its destructor keeps its position in this panel.
    std::unique_ptr<CBaseZulWindow> window = std::move(mWindow);
    window.reset();
    return CZulPanel::Close();
}

bool CMacRootPanel::IsActive() const
{
    return IsActiveRootPanel();
}

void CMacRootPanel::MoveRect(const GT::CRectT<long>& rect)
{
    CZulPanel::MoveRect(rect);
    if (mWindow != nullptr)
        mWindow->SetContentSize(rect.right - rect.left, rect.bottom - rect.top);
}

GT::CPointT<long> CMacRootPanel::PanelToScreen(const GT::CPointT<long>& point) const
{
    return mWindow != nullptr ? mWindow->PanelToScreen(point) : GT::CPointT<long>();
}

GT::CPointT<long> CMacRootPanel::ScreenToPanel(const GT::CPointT<long>& point) const
{
    return mWindow != nullptr ? mWindow->ScreenToPanel(point) : GT::CPointT<long>();
}

void CMacRootPanel::Invalidate(const GT::CRectT<long>* rect)
{
    if (mWindow != nullptr)
        mWindow->InvalidatePanel(rect, false);
}

void CMacRootPanel::RedrawView(const GT::CRectT<long>* rect)
{
    if (mWindow != nullptr)
        mWindow->InvalidatePanel(rect, true);
}

void CMacRootPanel::HandleWindowClick(const Platform::Ui::SPointerEvent& press)
{
    int kind = CZulMouseInfo::TypePress;
    if (press.button == 3)
        kind = CZulMouseInfo::TypeControlClick;
    else if (press.clickCount > 1)
        kind = CZulMouseInfo::TypeDoublePress;
    CZulMouseInfo info(kind, {press.x, press.y}, static_cast<int>(press.modifiers));
    HandleMouse(&info);
}
