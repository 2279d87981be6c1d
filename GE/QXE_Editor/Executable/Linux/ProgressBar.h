#pragma once
// The application's progress bar: the host's progress dialog, each pass bracketed by the
// registered MIDI inputs (none in this program).

#include "GE/Zul/FrameWork/Linux/MacProgressBar.h"

class CProgressBar : public CMacProgressBar {
public:
    void DoDialog(unsigned long ticks) const override;
};
