#include "GE/QXE_Editor/Executable/Linux/DomainA.h"

#include "GE/LibLinux/PP_Supports/CustomFilterChooser.h"
#include "GE/LibLinux/Utility/UDialogUtils.h"
#include "GE/LibLinux/Utility/UResourceStrings.h"
#include "GE/QXE_Editor/Executable/Com/ControlFactory.h"
#include "GE/QXE_Editor/Executable/Com/DeviceChangeHandler.h"
#include "GE/QXE_Editor/Executable/Linux/DefaultLocation.h"
#include "GE/Zul/FrameWork/Linux/BaseZulWindow.h"
#include "GE/Zul/FrameWork/Linux/MacTextOuts.h"

namespace {

// The open dialog's custom items and the position of its "all documents" check box.
constexpr short kChooserItems = 11001;
constexpr int kChooserCheckBox = 1;

} // namespace

bool CDomainA::AskOpenOneFile(const std::vector<std::string>& extensions, const std::string& startFolder,
                              std::string& chosenPath)
{
    CCustomFilterChooser chooser(kChooserItems, kChooserCheckBox);
    // Each kind of import names its window and its filter in the resources, under its
    // extensions: "chooser.mid.title", "chooser.wav.aif.filter".
    std::string key = "chooser";
    for (const std::string& extension : extensions)
        key += extension;
    chooser.SetTexts(UResourceStrings::Get(key + ".title"), UResourceStrings::Get(key + ".filter"));
    GT::FSSpec chosen;
    const bool ok = startFolder.empty() ? chooser.AskOpenOneFile({}, extensions, chosen, false)
                                        : chooser.AskOpenOneFile({}, extensions, chosen, GT::FSSpec{startFolder}, false);
    if (!ok || chosen.mPath.empty())
        return false;
    chosenPath = chosen.mPath;
    return true;
}

bool CDomainA::LoadDefaultLocation(const std::string& section, std::string& folder)
{
    GT::FSSpec location;
    if (!::LoadDefaultLocation(location, section))
        return false;
    folder = location.mPath;
    return true;
}

void CDomainA::SaveDefaultLocation(const std::string& section, const std::string& folder)
{
    // Stored as the host's own dialogs store a folder: without a closing "/".
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    ::SaveDefaultLocation(GT::FSSpec{path}, section);
}

void CDomainA::UpdateMainPanelTitle(const std::string& title)
{
    CMainZulWindow::UpdateDescriptor(title);
}

bool CDomainA::IsAlertOnScreen() const
{
    // The framework's error output and the host's own alerts each keep their flag.
    return UDialogUtils::IsAlertOpened() || CMacErrorOut::IsAlertOpened();
}

CEditorCoreA::CEditorCoreA()
{
    SetDomainHost(&mHost);
}

CEditorCoreA::~CEditorCoreA()
{
    if (GetDomainHost() == &mHost)
        SetDomainHost(nullptr);
}

void CEditorCoreA::InstallControlFactory()
{
    // Made on first use, the editor's factory registers itself as the framework's.
    ControlFactoryA();
}

void CEditorCoreA::Initialize(const std::string& applicationSupportFolder)
{
    Domain().Initialize(applicationSupportFolder);
}

void CEditorCoreA::Finalize()
{
    Domain().Finalize();
}

bool CEditorCoreA::AskQuitApplication()
{
    return Domain().AskQuitApplication();
}

void CEditorCoreA::StopIfPlay()
{
    Domain().StopIfPlay();
}

std::string CEditorCoreA::GetMainPanelTitle()
{
    return Domain().GetMainPanelTitle();
}

void CEditorCoreA::InstallDeviceChangeHandler()
{
    DeviceChangeHandlerA().Initialize();
}

const std::string& CEditorCoreA::GetCompanyName() const
{
    return CDomain::GetCompanyName();
}

const std::string& CEditorCoreA::GetProductName() const
{
    return CDomain::GetProductName();
}
