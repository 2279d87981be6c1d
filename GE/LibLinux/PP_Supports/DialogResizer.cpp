/*
 * Sets up a dialog's grow box item with the grow icon from the resource folder, or with no icon
 * when that file is missing, and keeps whether the file was found in mHasIcon.
 */
#include "GE/LibLinux/PP_Supports/DialogResizer.h"

#include "GE/LibLinux/Utility/UFileUtils.h"
#include "Platform/Ui/DialogWindow.h"

#include <filesystem>

CDialogResizer::CDialogResizer(Platform::Ui::CDialogWindow& dialog, const std::string& itemId)
    : mDialog(dialog), mItemId(itemId)
{
    const std::string icon = IconPath();
    std::error_code error;
    // The error_code form of is_regular_file reports false instead of throwing for a missing or
    // unreadable path.
    mHasIcon = !icon.empty() && std::filesystem::is_regular_file(icon, error);
    // When the icon file is absent, the grow box is made with an empty icon path.
    mDialog.MakeGrowBox(mItemId, mHasIcon ? icon : std::string());
}

std::string CDialogResizer::IconPath()
{
    const std::string folder = UFileUtils::ResourceFolder();
    return folder.empty() ? folder : folder + "/Grow.png";
}

bool CDialogResizer::IsIconShown() const
{
    return mDialog.GrowBoxShown(mItemId);
}
