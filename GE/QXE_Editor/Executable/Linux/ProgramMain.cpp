#include "GE/QXE_Editor/Executable/Linux/ProgramMain.h"

#include "GE/LibLinux/Utility/UPreference.h"
#include "GE/QXE_Editor/Executable/Linux/EditorApp.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Platform/Files/InstanceLock.h"
#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Loop.h"

#include <cstdio>

int RunProgram(int argc, char** argv)
{
    if (!Platform::Ui::Initialize(&argc, &argv)) {
        std::fprintf(stderr, "qx410tr-editor: cannot open the display\n");
        return 1;
    }
    Platform::Ui::SetApplicationName(CEditorApp::kAppName);
    // Two copies would share the staged tone file and the device's files.
    const std::string dataFolder = CEditorApp::DataFolder();
    Platform::Files::CInstanceLock lock;
    if (dataFolder.empty() || !GT::MakeDirectory(dataFolder, true) ||
        !lock.Acquire(dataFolder + "qx410tr-editor.lock")) {
        std::fprintf(stderr, "qx410tr-editor: the editor is already running\n");
        return 0;
    }
    std::vector<std::string> documents(argv + 1, argv + argc);
    int status = 0;
    {
        StPreference preferences(CEditorApp::kPrefFileName, CEditorApp::kCreator, CEditorApp::kPrefType);
        CEditorApp app;
        status = app.Run(documents);
    }
    return status;
}
