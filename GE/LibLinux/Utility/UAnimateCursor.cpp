#include "GE/LibLinux/Utility/UAnimateCursor.h"

#include "Platform/Ui/Desktop.h"

bool UAnimateCursor::sShown = false;

void UAnimateCursor::Start(short, bool, short, short) noexcept
{
    if (sShown)
        return;
    sShown = true;
    Platform::Ui::SetBusyCursor(true);
}

void UAnimateCursor::Stop() noexcept
{
    if (!sShown)
        return;
    sShown = false;
    Platform::Ui::SetBusyCursor(false);
}
