// The host with the default core, which does nothing and always allows quitting: the host's
// own whole-program tests run it beside their fixture scripts, apart from the editor.

#include "GE/QXE_Editor/Executable/Linux/ProgramMain.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv);
}
