/*
 * Each progress pass goes straight to the host's progress dialog.
 */
#include "GE/QXE_Editor/Executable/Linux/ProgressBar.h"

void CProgressBar::DoDialog(unsigned long ticks) const
{
    CMacProgressBar::DoDialog(ticks);
}
