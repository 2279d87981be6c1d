#pragma once
// The host's panel factory: root panels shown in windows, and the framework's node panels.

#include "GE/Zul/Control/ZulPanelFactory.h"

class CPanelFactory : public CZulPanelFactory {
public:
    std::unique_ptr<CZulRootPanel> CreateRootPanel() const override;
};

// The process-wide factory, made on first use; start-up installs it as CZulPanelFactory::sInstance.
CPanelFactory* PanelFactoryA();
