#include "GE/Zul/FrameWork/Linux/MacPanelFactory.h"

#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"

std::unique_ptr<CZulRootPanel> CMacPanelFactory::CreateRootPanel() const
{
    return std::make_unique<CMacRootPanel>();
}

CMacPanelFactory* PanelFactoryA()
{
    static CMacPanelFactory factory;
    return &factory;
}
