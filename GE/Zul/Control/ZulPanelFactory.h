#pragma once
// The maker of panels: the host's root panels bound to windows, and plain node panels.

#include <memory>

class CZulRootPanel;
class CZulNodePanel;

class CZulPanelFactory {
public:
    virtual ~CZulPanelFactory() = default;
    virtual std::unique_ptr<CZulRootPanel> CreateRootPanel() const = 0;
    virtual std::unique_ptr<CZulNodePanel> CreateNodePanel() const;

    // The host's factory, installed before the views are built; not owned.
    static CZulPanelFactory* sInstance;
};

// The installed panel factory; null until the host installs one.
CZulPanelFactory* PanelFactory();
