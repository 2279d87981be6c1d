/*
 * Makes host root panels, with one process-wide factory built on first call.
 */
#include "GE/Zul/FrameWork/Linux/MacPanelFactory.h"

#include "GE/Zul/FrameWork/Linux/MacRootPanel.h"

std::unique_ptr<CZulRootPanel> CPanelFactory::CreateRootPanel() const
{
    return std::make_unique<CMacRootPanel>();
}

CPanelFactory* PanelFactoryA()
{
    static CPanelFactory factory;
    return &factory;
}
