/*
 * Hands out the host's text writers and graph drawers, a new object on every call, owned by the
 * caller.
 */
#include "GE/Zul/FrameWork/Linux/MacResourceFactory.h"

#include "GE/Zul/FrameWork/Linux/MacGraphDrawer.h"
#include "GE/Zul/FrameWork/Linux/MacTextWriter.h"

std::unique_ptr<CZulTextWriter> CMacResourceFactory::CreateTextWriter() const
{
    return std::make_unique<CMacTextWriter>();
}

std::unique_ptr<CZulGraphDrawer> CMacResourceFactory::CreateGraphDrawer() const
{
    return std::make_unique<CMacGraphDrawer>();
}
