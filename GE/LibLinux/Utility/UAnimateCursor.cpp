/*
 * Shows or hides the busy cursor through a single static flag, so repeated Start or Stop calls do
 * nothing, and any exception from the platform call is swallowed.
 */
#include "GE/LibLinux/Utility/UAnimateCursor.h"

#include "Platform/Ui/Window.h"

bool UAnimateCursor::sShown = false;

void UAnimateCursor::Start(short, bool, short, short) noexcept
{
    if (sShown)
        return;
    // The flag is set before the call, so a throwing SetBusyCursor still counts as shown and a
    // later Stop still tries to clear it.
    sShown = true;
    try {
        Platform::Ui::SetBusyCursor(true);
    } catch (...) {
    }
}

void UAnimateCursor::Stop() noexcept
{
    if (!sShown)
        return;
    sShown = false;
    try {
        Platform::Ui::SetBusyCursor(false);
    } catch (...) {
    }
}
