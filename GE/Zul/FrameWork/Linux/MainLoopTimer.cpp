#include "GE/Zul/FrameWork/Linux/MainLoopTimer.h"

#include <algorithm>
#include <cmath>

void CMainLoopTimer::Install(double seconds)
{
    Remove();
    // The loop counts whole milliseconds; a period shorter than one would never yield.
    const double milliseconds = std::clamp(std::round(seconds * 1000.0), 1.0, 86400000.0);
    mSource = Platform::Ui::AddTimeout(static_cast<unsigned>(milliseconds), [this] {
        mTask();
        return true;
    });
}

void CMainLoopTimer::Remove()
{
    if (mSource != 0) {
        Platform::Ui::RemoveSource(mSource);
        mSource = 0;
    }
}

const CMainLoopTimerFactory* MainLoopTimerFactoryA()
{
    static const CMainLoopTimerFactory factory;
    return &factory;
}
