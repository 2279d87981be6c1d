#include "GE/QXE_Editor/Executable/Com/PlayButton.h"

bool CPlayButton::sIsScopeButtonFuncPattern = false;
