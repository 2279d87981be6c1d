#pragma once
// The host's root panel: opening it makes and shows its window at the remembered position,
// closing deletes the window, and redraw requests and moves reach the window.

#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/FrameWork/Linux/BaseZulWindow.h"

#include <memory>
#include <string>

class CMacRootPanel : public CZulRootPanel {
public:
    CMacRootPanel() = default;
    ~CMacRootPanel() override;

    GT::CPointT<long> PanelToScreen(const GT::CPointT<long>& point) const override;
    GT::CPointT<long> ScreenToPanel(const GT::CPointT<long>& point) const override;
    void Invalidate(const GT::CRectT<long>* rect) override;
    void RedrawView(const GT::CRectT<long>* rect) override;
    bool Open() override;
    bool Close() override;
    bool IsActive() const override;
    void MoveRect(const GT::CRectT<long>& rect) override;

    bool IsMainPanel() const { return GetName() == "main"; }
    CBaseZulWindow::SWindowAttr MakeWindowAttributes() const;
    // The title (Shift_JIS) of the window of the panel of that name.
    static std::string WindowTitle(const std::string& panelName);
    // The press record of a click in the window; the window follows the click from there.
    void HandleWindowClick(const Platform::Ui::SPointerEvent& press);

    CBaseZulWindow* GetWindow() const { return mWindow.get(); }

private:
    std::unique_ptr<CBaseZulWindow> CreateZulWindow() const;

    std::unique_ptr<CBaseZulWindow> mWindow;
};
