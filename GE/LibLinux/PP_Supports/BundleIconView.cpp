/*
 * Turns an icon name into a PNG path in the resource folder and shows that picture in one image
 * item of a dialog. Each load first empties the item, and mHasIcon records whether the last load
 * put a picture there.
 */
#include "GE/LibLinux/PP_Supports/BundleIconView.h"

#include "GE/LibLinux/Utility/UFileUtils.h"
#include "Platform/Ui/DialogWindow.h"

CBundleIconView::CBundleIconView(Platform::Ui::CDialogWindow& dialog, const std::string& itemId)
    : mDialog(dialog), mItemId(itemId)
{
}

std::string CBundleIconView::ResourcePath(const std::string& name)
{
    std::string base = name;
    // A trailing ".icns" is erased as five characters: "App.icns" becomes "App", which then maps
    // to App.png.
    if (UFileUtils::CheckFileExtension(base, ".icns"))
        base.erase(base.size() - 5);
    // Names containing a slash are refused, so the result is always a single file directly inside
    // the resource folder.
    if (base.empty() || base.find('/') != std::string::npos)
        return std::string();
    const std::string folder = UFileUtils::ResourceFolder();
    // An empty resource folder yields an empty path, which LoadBundleIcnsFile treats as failure.
    return folder.empty() ? folder : folder + "/" + base + ".png";
}

void CBundleIconView::ReleaseIcon()
{
    mDialog.SetImageFile(mItemId, std::string());
    mHasIcon = false;
}

bool CBundleIconView::LoadBundleIcnsFile(const std::string& name, bool refresh)
{
    ReleaseIcon();
    const std::string path = ResourcePath(name);
    // An empty path skips SetImageFile, leaving the item as ReleaseIcon emptied it.
    mHasIcon = !path.empty() && mDialog.SetImageFile(mItemId, path);
    if (refresh)
        mDialog.Redraw();
    return mHasIcon;
}
