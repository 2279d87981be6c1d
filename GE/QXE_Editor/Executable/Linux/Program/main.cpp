// The program: the host with the editor as its core.

#include "GE/QXE_Editor/Executable/Linux/DomainA.h"
#include "GE/QXE_Editor/Executable/Linux/ProgramMain.h"

#include <memory>

int main(int argc, char** argv)
{
    SetEditorCore(std::make_unique<CEditorCoreA>());
    return RunProgram(argc, argv);
}
