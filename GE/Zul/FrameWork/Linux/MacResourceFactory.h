#pragma once
// Makes the host's text writers and graph drawers for the framework's resources and controls.

#include "GE/Zul/FrameWork/ZulResource.h"

class CMacResourceFactory : public IZulResourceFactory {
public:
    std::unique_ptr<CZulTextWriter> CreateTextWriter() const override;
    std::unique_ptr<CZulGraphDrawer> CreateGraphDrawer() const override;
};
