#include "GE/QXE_Editor/Executable/Linux/ProgramMain.h"

#include "GE/LibLinux/Utility/UPreference.h"
#include "GE/QXE_Editor/Executable/Linux/EditorApp.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/Report.h"
#include "Platform/Files/InstanceLock.h"
#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/ToolkitVersion.h"

#include <filesystem>
#include <system_error>

namespace {

// The toolkit the program was built against, or a later one; an older one may lack what the
// program calls, so the start ends here with a word of why, before any window.
bool IsToolkitRecentEnough()
{
    const Platform::Ui::SToolkitVersion running = Platform::Ui::RunningToolkitVersion();
    const Platform::Ui::SToolkitVersion built = Platform::Ui::BuiltToolkitVersion();
    if (!Platform::Ui::IsOlder(running, built))
        return true;
    GT::Report("needs GTK " + Platform::Ui::ToText(built) + " or later; this system has GTK "
               + Platform::Ui::ToText(running));
    return false;
}

}  // namespace

int RunProgram(int argc, char** argv)
{
    if (!IsToolkitRecentEnough())
        return 1;
    if (!Platform::Ui::Initialize(&argc, &argv)) {
        GT::Report("cannot open the display");
        return 1;
    }
    Platform::Ui::SetApplicationName(CEditorApp::kAppName);
    // Two copies would share the staged tone file, the window positions and "Pref.$$$". Only a
    // lock that another running copy holds means one runs already; a data folder that cannot be
    // made, or whose lock cannot be taken, is not used at all, so a copy that cannot tell
    // whether another runs never writes beside it.
    std::string dataFolder = CEditorApp::DataFolder();
    Platform::Files::CInstanceLock lock;
    std::string unusable;
    if (dataFolder.empty() || !GT::MakeDirectory(dataFolder, true)) {
        const std::string wanted = dataFolder.empty() ? CEditorApp::WantedDataFolder() : dataFolder;
        std::error_code error;
        if (!wanted.empty())
            std::filesystem::create_directories(wanted, error);
        unusable = wanted.empty() ? std::string("(the home folder is unknown)")
                                  : wanted + ": " + (error ? error.message() : std::string("cannot be made"));
    } else {
        const char* const lockName = "qx410tr-editor.lock";
        switch (lock.Acquire(dataFolder + lockName)) {
        case Platform::Files::CInstanceLock::EAcquire::Acquired: break;
        case Platform::Files::CInstanceLock::EAcquire::HeldByAnother:
            GT::Report("the editor is already running");
            return 0;
        case Platform::Files::CInstanceLock::EAcquire::Failed:
            unusable = dataFolder + ": " + lockName + " " + lock.FailureReason();
            break;
        }
    }
    if (!unusable.empty()) {
        GT::Report("running without the data folder " + unusable);
        dataFolder.clear();
    }
    std::vector<std::string> documents(argv + 1, argv + argc);
    int status = 0;
    {
        StPreference preferences(CEditorApp::kPrefFileName, CEditorApp::kCreator, CEditorApp::kPrefType);
        CEditorApp app(dataFolder);
        status = app.Run(documents);
    }
    return status;
}
