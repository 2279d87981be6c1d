#include "GE/Zul/FrameWork/Linux/BaseZulWindow.h"

#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Linux/MacDrawInfo.h"
#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/KeyTable.h"
#include "Platform/Ui/LineEditor.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

std::vector<CBaseZulWindow*>& ModalStack()
{
    static std::vector<CBaseZulWindow*> stack;
    return stack;
}

std::map<std::uint64_t, CBaseZulWindow*>& Tickets()
{
    static std::map<std::uint64_t, CBaseZulWindow*> tickets;
    return tickets;
}

std::uint64_t sNextTicket = 1;

// Holds back the destruction of panels let go while a record is handled, and tells whether
// the window survived the record.
class CRecordScope {
public:
    explicit CRecordScope(const std::shared_ptr<bool>& alive) : mAlive(alive) {}
    bool WindowAlive() const { return *mAlive; }

private:
    std::shared_ptr<bool> mAlive;
    CZulViewManager::CDispatchScope mScope;
};

GT::CPointT<long> PointOf(const Platform::Ui::SPointerEvent& event)
{
    return {event.x, event.y};
}

void HideTipForBackground()
{
    if (CZulView::sViewManager != nullptr)
        if (CZulTipBar* tip = CZulView::sViewManager->GetTipBar()) {
            tip->SetVisible(false);
            tip->Update();
            tip->ClearChanged();
        }
}

void UpdateTipBar()
{
    if (CZulView::sViewManager != nullptr)
        if (CZulTipBar* tip = CZulView::sViewManager->GetTipBar())
            tip->Update();
}

}  // namespace

CMainZulWindow* CMainZulWindow::sInstance = nullptr;
std::function<void()> CMainZulWindow::sCloseRequestHandler;

CBaseZulWindow::CBaseZulWindow(CMacRootPanel* panel, const SWindowAttr& attr) : mPanel(panel)
{
    if (panel == nullptr)
        throw std::invalid_argument("a framework window needs its root panel");
    Platform::Ui::SWindowOptions options;
    options.title = Draw::ShiftJisToUtf8(attr.title);
    options.closeBox = attr.closeBox;
    options.closeUnderGrab = attr.closeUnderGrab;
    options.acceptDrops = true;
    options.x = static_cast<int>(attr.bounds.left);
    options.y = static_cast<int>(attr.bounds.top);
    options.width = static_cast<int>(std::clamp<long>(attr.bounds.right - attr.bounds.left, 1, 32767));
    options.height = static_cast<int>(std::clamp<long>(attr.bounds.bottom - attr.bounds.top, 1, 32767));
    mLastPosition = {attr.bounds.left, attr.bounds.top};
    mWindow = std::make_unique<Platform::Ui::CWindow>(this, options);
    mModal = attr.modal;
    if (mModal)
        ModalStack().push_back(this);
    mTicket = sNextTicket++;
    Tickets()[mTicket] = this;
    mTimer = Platform::Ui::AddTimeout(kTimerTickMs, [this] {
        Tick();
        return true;
    });
}

CBaseZulWindow::~CBaseZulWindow()
{
    // The position kept is the one the window opens at again: the content's place less the
    // panel's own offset, so a panel placed off (0, 0) does not creep at every reopening.
    const GT::CPointT<long> content = GetGlobalPosition();
    const GT::CRectT<long>& rect = mPanel->GetRect();
    mPanel->SetWindowPosition({content.x - rect.left, content.y - rect.top});
    EndModalState();
    // Unlinked wherever it stands, so modal windows may close in any order.
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    // The keyboard goes back to the modal window now on top, else to the main window, rather
    // than to nowhere where no window manager picks a window.
    if (mModal && IsActive()) {
        CBaseZulWindow* next = CurrentModalWindow();
        if (next == nullptr && CMainZulWindow::sInstance != this)
            next = CMainZulWindow::sInstance;
        if (next != nullptr)
            next->mWindow->Present();
    }
    Tickets().erase(mTicket);
    Platform::Ui::RemoveSource(mTimer);
    Platform::Ui::RemoveSource(mTrackTimer);
    Platform::Ui::RemoveSource(mReleaseCheck);
    *mAlive = false;
    mWindow.reset();
}

bool CBaseZulWindow::IsModal() const
{
    return mModal;
}

CBaseZulWindow* CBaseZulWindow::CurrentModalWindow()
{
    return ModalStack().empty() ? nullptr : ModalStack().back();
}

bool CBaseZulWindow::FrontZulWindowIsModal()
{
    CBaseZulWindow* modal = CurrentModalWindow();
    return modal != nullptr && modal->IsActive();
}

CBaseZulWindow* CBaseZulWindow::FromTicket(std::uint64_t ticket)
{
    const auto found = Tickets().find(ticket);
    return found != Tickets().end() ? found->second : nullptr;
}

bool CBaseZulWindow::BlockedByModal() const
{
    CBaseZulWindow* modal = CurrentModalWindow();
    return modal != nullptr && modal != this;
}

void CBaseZulWindow::Show()
{
    mWindow->Show();
}

void CBaseZulWindow::Select()
{
    if (BlockedByModal())
        return;
    mWindow->Present();
}

bool CBaseZulWindow::IsActive() const
{
    return mWindow->IsActive();
}

void CBaseZulWindow::BeginModalState()
{
    if (mInModalState)
        return;
    mInModalState = true;
    mWindow->SetModal(true);
}

void CBaseZulWindow::EndModalState()
{
    if (!mInModalState)
        return;
    mInModalState = false;
    mWindow->SetModal(false);
}

void CBaseZulWindow::InvalidatePanel(const GT::CRectT<long>* rect, bool redrawNow)
{
    Draw::SRect area;
    if (rect != nullptr)
        area = ToCanvasRect(*rect);
    if (redrawNow)
        mWindow->RedrawNow(rect != nullptr ? &area : nullptr);
    else
        mWindow->Invalidate(rect != nullptr ? &area : nullptr);
}

GT::CPointT<long> CBaseZulWindow::GetGlobalPosition() const
{
    int x = 0, y = 0;
    if (mWindow->Origin(x, y))
        mLastPosition = {x, y};
    return mLastPosition;
}

GT::CPointT<long> CBaseZulWindow::PanelToScreen(const GT::CPointT<long>& point) const
{
    const GT::CPointT<long> origin = GetGlobalPosition();
    return {point.x + origin.x, point.y + origin.y};
}

GT::CPointT<long> CBaseZulWindow::ScreenToPanel(const GT::CPointT<long>& point) const
{
    const GT::CPointT<long> origin = GetGlobalPosition();
    return {point.x - origin.x, point.y - origin.y};
}

void CBaseZulWindow::SetContentSize(long width, long height)
{
    mWindow->Resize(static_cast<int>(std::clamp<long>(width, 1, 32767)),
                    static_cast<int>(std::clamp<long>(height, 1, 32767)));
}

void CBaseZulWindow::HandleClose()
{
    const CRecordScope scope(mAlive);
    mPanel->CloseRootPanel();
}

void CBaseZulWindow::Tick()
{
    ++mTimerTicks;
    const CRecordScope scope(mAlive);
    CZulTimerInfo info;
    mPanel->HandleTimer(&info);
}

void CBaseZulWindow::OnDraw(Draw::CCanvas& canvas)
{
    const CMacDrawInfo info(&canvas);
    // The panel draws on a white page; the toolkit's double buffer keeps the steps unseen.
    for (const Draw::SRect& rect : info.Region())
        canvas.FillRect(rect, {0xFFFF, 0xFFFF, 0xFFFF});
    const CRecordScope scope(mAlive);
    mPanel->Draw(const_cast<CMacDrawInfo*>(&info));
}

void CBaseZulWindow::OnButtonPress(const Platform::Ui::SPointerEvent& event)
{
    // A click into a window ends a running pop-up edit; the window then takes the click.
    Platform::Ui::CancelLineEditor();
    if (BlockedByModal()) {
        Platform::Ui::Beep();
        return;
    }
    if (mTracking)
        return;  // a second button while one is held
    // A click on a window in the background only brings it to the front.
    if (!IsActive()) {
        Select();
        return;
    }
    const CRecordScope scope(mAlive);
    mPanel->HandleWindowClick(event);
    if (!scope.WindowAlive())
        return;
    Platform::Ui::ProcessUpdates();
    mTracking = true;
    mEscapeHeld = false;
    mPressPoint = PointOf(event);
    mTrackPoint = mPressPoint;
    mTrackModifiers = static_cast<int>(event.modifiers);
    // The button is up already. When the press was handled the release may still be queued;
    // queued input goes before idles, so a release that is not there by the idle was taken
    // by a loop the press ran (a menu, an editor): the click ends where it started.
    if (!Platform::Ui::IsButtonDown()) {
        mReleaseCheck = Platform::Ui::AddIdle([this] {
            mReleaseCheck = 0;
            if (mTracking)
                EndClick(mPressPoint, mTrackModifiers);
            return false;
        });
    }
    mTrackTimer = Platform::Ui::AddTimeout(kTrackingTickMs, [this] {
        // A tick may close the window; then nothing of it is touched again.
        const std::shared_ptr<bool> alive = mAlive;
        TrackingTick();
        return *alive && mTracking;
    });
}

void CBaseZulWindow::StopTracking()
{
    mTracking = false;
    mEscapeHeld = false;
    Platform::Ui::RemoveSource(mTrackTimer);
    mTrackTimer = 0;
    Platform::Ui::RemoveSource(mReleaseCheck);
    mReleaseCheck = 0;
}

void CBaseZulWindow::EndClick(const GT::CPointT<long>& point, int modifiers)
{
    StopTracking();
    const CRecordScope scope(mAlive);
    CZulMouseInfo release(CZulMouseInfo::TypeRelease, point, modifiers);
    mPanel->HandleMouse(&release);
    if (!scope.WindowAlive())
        return;
    CZulTimerInfo tick;
    mPanel->HandleTimer(&tick);
    if (!scope.WindowAlive())
        return;
    UpdateTipBar();
    Platform::Ui::ProcessUpdates();
}

void CBaseZulWindow::SendDrag(const GT::CPointT<long>& point, int modifiers)
{
    mTrackPoint = point;
    mTrackModifiers = modifiers;
    const CRecordScope scope(mAlive);
    CZulMouseInfo drag(CZulMouseInfo::TypeMove, point, modifiers);
    mPanel->HandleMouse(&drag);
}

void CBaseZulWindow::TrackingTick()
{
    if (!mTracking)
        return;
    const CRecordScope scope(mAlive);
    CZulTimerInfo tick;
    mPanel->HandleTimer(&tick);
    if (!scope.WindowAlive() || !mTracking)
        return;
    if (mEscapeHeld) {
        CZulKeyInfo escape;
        escape.mType = CZulKeyInfo::TypeDown;
        escape.mKeyCode = CZulKeyInfo::KeyEscape;
        escape.mModifiers = mTrackModifiers;
        mPanel->HandleKey(&escape);
        if (!scope.WindowAlive())
            return;
    }
    UpdateTipBar();
    Platform::Ui::ProcessUpdates();
}

void CBaseZulWindow::OnButtonRelease(const Platform::Ui::SPointerEvent& event)
{
    if (mTracking)
        EndClick(PointOf(event), static_cast<int>(event.modifiers));
}

void CBaseZulWindow::OnGrabBroken()
{
    if (mTracking)
        EndClick(mPressPoint, mTrackModifiers);
}

void CBaseZulWindow::OnMotion(const Platform::Ui::SPointerEvent& event)
{
    if (mTracking) {
        SendDrag(PointOf(event), static_cast<int>(event.modifiers));
        return;
    }
    if (BlockedByModal() || event.buttonHeld)
        return;
    const CRecordScope scope(mAlive);
    CZulMouseInfo move(CZulMouseInfo::TypeMove, PointOf(event), static_cast<int>(event.modifiers));
    mPanel->HandleMouse(&move);
    if (!scope.WindowAlive())
        return;
    CZulCursor* cursor = CZulCursor::Cursor();
    cursor->UpdateCursor({event.rootX, event.rootY});
    // Without a view that owns the cursor, the window shows the arrow.
    if (scope.WindowAlive() && cursor->GetOwner() == nullptr)
        mWindow->SetCursor(Platform::Ui::CWindow::ECursor::Arrow);
}

void CBaseZulWindow::OnKey(const Platform::Ui::SKeyEvent& event, bool press)
{
    if (mTracking) {
        if (event.code == Platform::Ui::kKeyEscape) {
            mEscapeHeld = press;
            return;
        }
        if (event.isModifierKey) {
            SendDrag(mTrackPoint, static_cast<int>(event.modifiers));
            return;
        }
    }
    if (event.isModifierKey || BlockedByModal())
        return;
    const CRecordScope scope(mAlive);
    CZulKeyInfo key;
    key.mType = press ? CZulKeyInfo::TypeDown : CZulKeyInfo::TypeUp;
    key.mKeyCode = event.code;
    key.mModifiers = static_cast<int>(event.modifiers);
    mPanel->HandleKey(&key);
}

bool CBaseZulWindow::OnScroll(const Platform::Ui::SScrollEvent& event)
{
    if (BlockedByModal() || !IsActive())
        return false;
    const CRecordScope scope(mAlive);
    CZulWheelInfo wheel({event.x, event.y}, event.delta, static_cast<int>(event.modifiers), event.horizontal ? 1 : 0);
    mPanel->HandleWheel(&wheel);
    return true;
}

void CBaseZulWindow::OnActivate(bool active)
{
    const CRecordScope scope(mAlive);
    if (!active) {
        mPanel->ActivateRootPanel(false);
        // When no window of the program took over a moment later (focus moves between our own
        // windows in two steps), the program went to the background: the tip goes and stays
        // away until the framework shows one anew.
        Platform::Ui::AddTimeout(kBackgroundCheckMs, [] {
            if (!Platform::Ui::AnyWindowActive())
                HideTipForBackground();
            return false;
        });
        return;
    }
    mPanel->ActivateRootPanel(true);
    if (!scope.WindowAlive())
        return;
    if (BlockedByModal())
        CurrentModalWindow()->Select();
}

void CBaseZulWindow::OnCloseRequest()
{
    if (BlockedByModal()) {
        Platform::Ui::Beep();
        return;
    }
    HandleClose();
}

bool CBaseZulWindow::OnDragOver(const Platform::Ui::SDropEvent& event)
{
    if (BlockedByModal() || event.paths.empty())
        return false;
    const CRecordScope scope(mAlive);
    CZulDragDropInfo info;
    info.mType = CZulDragDropInfo::TypeDraggingOver;
    info.SetPoint({event.x, event.y});
    info.mModifiers = static_cast<int>(event.modifiers);
    info.mText = "file:" + event.paths.front();
    info.mFlag = 1;
    if (!mPanel->HandleDragDrop(&info) && scope.WindowAlive())
        CZulCursor::Cursor()->ResetCursor();
    return true;
}

void CBaseZulWindow::OnDrop(const Platform::Ui::SDropEvent& event)
{
    if (BlockedByModal())
        return;
    auto info = std::make_shared<CZulDragDropInfo>();
    info->mType = CZulDragDropInfo::TypeDropped;
    info->SetPoint({event.x, event.y});
    info->mModifiers = static_cast<int>(event.modifiers);
    info->mText = "file:";
    for (std::size_t i = 0; i < event.paths.size(); ++i) {
        if (i != 0)
            info->mText += CZulDragDropInfo::Delimiter();
        info->mText += event.paths[i];
    }
    info->mFlag = 1;
    // Handed over once the drag has returned, and only to a window that still exists.
    const std::uint64_t ticket = mTicket;
    Platform::Ui::AddIdle([ticket, info] {
        if (CBaseZulWindow* window = FromTicket(ticket)) {
            const CRecordScope scope(window->mAlive);
            window->mPanel->HandleDragDrop(info.get());
        }
        return false;
    });
}

CMainZulWindow::CMainZulWindow(CMacRootPanel* panel, const SWindowAttr& attr) : CBaseZulWindow(panel, attr)
{
    sInstance = this;
}

CMainZulWindow::~CMainZulWindow()
{
    if (sInstance == this)
        sInstance = nullptr;
}

void CMainZulWindow::OnCloseRequest()
{
    // The program's quit, also under a modal panel: the close is how a session ends it.
    if (sCloseRequestHandler) {
        sCloseRequestHandler();
        return;
    }
    CBaseZulWindow::OnCloseRequest();
}

void CMainZulWindow::UpdateDescriptor(const std::string& title)
{
    if (sInstance == nullptr)
        return;
    const std::string utf8 = Draw::ShiftJisToUtf8(title);
    if (sInstance->PlatformWindow().Title() != utf8)
        sInstance->PlatformWindow().SetTitle(utf8);
}
