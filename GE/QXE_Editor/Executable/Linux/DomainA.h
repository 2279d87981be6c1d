#pragma once
// The editor as the program's core: the host's start, quit and About calls reach CDomain, and
// the editor's platform services (the import dialogs with their remembered folders, the main
// window's title, whether an alert is open) reach the host's.

#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Linux/EditorCore.h"

class CDomainA : public IDomainHost {
public:
    bool AskOpenOneFile(const std::vector<std::string>& extensions, const std::string& startFolder,
                        std::string& chosenPath) override;
    bool LoadDefaultLocation(const std::string& section, std::string& folder) override;
    void SaveDefaultLocation(const std::string& section, const std::string& folder) override;
    void UpdateMainPanelTitle(const std::string& title) override;
    bool IsAlertOnScreen() const override;
};

class CEditorCoreA : public IEditorCore {
public:
    CEditorCoreA();
    ~CEditorCoreA() override;

    void InstallControlFactory() override;
    void Initialize(const std::string& applicationSupportFolder) override;
    void Finalize() override;
    bool AskQuitApplication() override;
    void StopIfPlay() override;
    std::string GetMainPanelTitle() override;
    void InstallDeviceChangeHandler() override;
    const std::string& GetCompanyName() const override;
    const std::string& GetProductName() const override;

private:
    CDomainA mHost;
};
