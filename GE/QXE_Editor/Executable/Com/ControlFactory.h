#pragma once
// The editor's control factory: the script names every control by keyword, and the editor's
// keywords are looked up before the framework's, so the editor's "combo" wins over the
// framework's pop-up combo. Every keyword the editor does not know goes on to the framework.

#include "GE/Zul/Control/ZulControlFactory.h"

#include <memory>
#include <string>
#include <vector>

class CControlFactory : public CZulControlFactory {
public:
    // Registers itself as the factory in force for its lifetime.
    CControlFactory();
    ~CControlFactory() override;

    std::unique_ptr<CZulControl> CreateControl(const std::string& type) const override;

    // The editor's keywords in the order they are compared.
    static std::vector<std::string> GetEditorTypes();

    static void Initialize() {}
};

// The editor's factory, installed on the first call and until program exit.
CControlFactory& ControlFactoryA();
