#pragma once
// What the application asks of the editor core and the editor's control factory. The editor
// installs its own; until then the default does nothing and always allows quitting.

#include <memory>
#include <string>

class IEditorCore {
public:
    virtual ~IEditorCore() = default;

    // Makes the editor's control factory the framework's, before the script is read.
    virtual void InstallControlFactory() {}
    virtual void Initialize(const std::string& /*unused*/) {}
    virtual void Finalize() {}
    // True when the program may quit (the core may ask the user).
    virtual bool AskQuitApplication() { return true; }
    virtual void StopIfPlay() {}
    // Shift_JIS.
    virtual std::string GetMainPanelTitle() { return GetProductName(); }
    virtual void InstallDeviceChangeHandler() {}
    virtual const std::string& GetCompanyName() const;
    virtual const std::string& GetProductName() const;
};

IEditorCore& EditorCore();
// The editor installs its core once, before the program starts.
void SetEditorCore(std::unique_ptr<IEditorCore> core);
