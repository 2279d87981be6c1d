#pragma once
// The window of one root panel: drawn by the panel, ticked every 0.1 s, and feeding the panel
// the framework's records for keys, clicks, drags, moves, wheel turns and dropped files. Modal
// panels' windows form a stack; the other framework windows refuse input while one is open.

#include "GE/Zul/Control/ZulEventInfo.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMacRootPanel;

class CBaseZulWindow : public Platform::Ui::IWindowListener {
public:
    struct SWindowAttr {
        GT::CRectT<long> bounds;  // the content, in screen coordinates
        std::string title;        // Shift_JIS
        bool closeBox = true;
        bool modal = false;
        // The window manager's close is heard under an alert, a chooser or a menu too.
        bool closeUnderGrab = false;
    };

    // The panel is not owned and outlives the window; null throws std::invalid_argument.
    CBaseZulWindow(CMacRootPanel* panel, const SWindowAttr& attr);
    // Stores the window's position in its panel, leaves the modal stack and hides the window
    // at once; the toolkit's window goes after the outermost handler.
    ~CBaseZulWindow() override;
    CBaseZulWindow(const CBaseZulWindow&) = delete;
    CBaseZulWindow& operator=(const CBaseZulWindow&) = delete;

    bool IsModal() const;
    // The top of the modal stack, or null.
    static CBaseZulWindow* CurrentModalWindow();
    // True when the modal window on top is the active one (the pop-up editor asks).
    static bool FrontZulWindowIsModal();

    void Show();
    void Select();
    bool IsActive() const;
    void BeginModalState();
    void EndModalState();

    // Null is the whole content.
    void InvalidatePanel(const GT::CRectT<long>* rect, bool redrawNow);
    GT::CPointT<long> PanelToScreen(const GT::CPointT<long>& point) const;
    GT::CPointT<long> ScreenToPanel(const GT::CPointT<long>& point) const;
    // Keeps the top-left, takes the size.
    void SetContentSize(long width, long height);
    // The content's top-left on the screen; the last known one once hidden.
    GT::CPointT<long> GetGlobalPosition() const;

    // The close box: the panel closes, or writes its close value when it has value references.
    void HandleClose();
    CMacRootPanel* GetPanel() const { return mPanel; }
    Platform::Ui::CWindow& PlatformWindow() { return *mWindow; }

    // True while a click in this window is being followed from its press to its release.
    bool IsTrackingClick() const { return mTracking; }
    // A dropped record's way back to its window: the window of a ticket that is gone is null.
    std::uint64_t Ticket() const { return mTicket; }
    static CBaseZulWindow* FromTicket(std::uint64_t ticket);
    // The ticks of its own (every kTimerTickMs) the window has given its panel; the tracking
    // ticks of a held button are not among them.
    unsigned TimerTicks() const { return mTimerTicks; }

    // IWindowListener
    void OnDraw(Draw::CCanvas& canvas) override;
    void OnButtonPress(const Platform::Ui::SPointerEvent& event) override;
    void OnButtonRelease(const Platform::Ui::SPointerEvent& event) override;
    void OnMotion(const Platform::Ui::SPointerEvent& event) override;
    void OnKey(const Platform::Ui::SKeyEvent& event, bool press) override;
    bool OnScroll(const Platform::Ui::SScrollEvent& event) override;
    void OnActivate(bool active) override;
    void OnCloseRequest() override;
    void OnGrabBroken() override;
    bool OnDragOver(const Platform::Ui::SDropEvent& event) override;
    void OnDrop(const Platform::Ui::SDropEvent& event) override;

    // While the button is held the panel gets a tick this often, with Escape records while
    // Escape is held.
    static constexpr unsigned kTrackingTickMs = 16;
    static constexpr unsigned kTimerTickMs = 100;
    static constexpr unsigned kBackgroundCheckMs = 150;

protected:
    // Refuses input while another framework window is the modal one.
    bool BlockedByModal() const;

private:
    void Tick();
    void TrackingTick();
    void EndClick(const GT::CPointT<long>& point, int modifiers);
    void StopTracking();
    void SendDrag(const GT::CPointT<long>& point, int modifiers);
    // A panel record in the view manager's dispatch scope; false when the window went away.
    template <class Step> bool Dispatch(Step&& step);

    CMacRootPanel* mPanel;
    std::unique_ptr<Platform::Ui::CWindow> mWindow;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    Platform::Ui::SourceId mTimer = 0;
    unsigned mTimerTicks = 0;
    bool mModal = false;
    bool mInModalState = false;
    std::uint64_t mTicket = 0;
    mutable GT::CPointT<long> mLastPosition;

    // Click tracking.
    bool mTracking = false;
    bool mEscapeHeld = false;
    int mTrackModifiers = 0;
    GT::CPointT<long> mPressPoint;
    GT::CPointT<long> mTrackPoint;
    Platform::Ui::SourceId mTrackTimer = 0;
    Platform::Ui::SourceId mReleaseCheck = 0;
};

// The window of the root panel named "main": at most one, titled by the editor.
class CMainZulWindow : public CBaseZulWindow {
public:
    CMainZulWindow(CMacRootPanel* panel, const SWindowAttr& attr);
    ~CMainZulWindow() override;

    // The title in Shift_JIS; nothing happens without a main window or when it is unchanged.
    static void UpdateDescriptor(const std::string& title);
    static CMainZulWindow* sInstance;
    // What a close request on the main window does (the program quits), modal panel or not;
    // unset, the panel closes as any other.
    static std::function<void()> sCloseRequestHandler;

    void OnCloseRequest() override;
};
