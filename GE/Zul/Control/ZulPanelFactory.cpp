/*
 * Keeps the host-installed panel factory and supplies the default maker of plain node panels.
 */
#include "GE/Zul/Control/ZulPanelFactory.h"

#include "GE/Zul/Control/ZulPanel.h"

CZulPanelFactory* CZulPanelFactory::sInstance = nullptr;

std::unique_ptr<CZulNodePanel> CZulPanelFactory::CreateNodePanel() const
{
    return std::make_unique<CZulNodePanel>();
}

CZulPanelFactory* PanelFactory()
{
    return CZulPanelFactory::sInstance;
}
