/*
 * Shows a picture file from the resource folder, scaled to one image item of a dialog, and keeps
 * the picture's own size in mImageRect. Each load first clears the item and the rectangle, so a
 * failed load leaves both empty.
 */
#include "GE/LibLinux/PP_Supports/BundleImageView.h"

#include "GE/LibLinux/Utility/UFileUtils.h"
#include "Platform/Ui/DialogWindow.h"

CBundleImageView::CBundleImageView(Platform::Ui::CDialogWindow& dialog, const std::string& itemId)
    : mDialog(dialog), mItemId(itemId)
{
}

std::string CBundleImageView::ResourcePath(const std::string& name)
{
    // Only the part before the last dot must be non-empty: ".png" is refused, while "a.b.png"
    // keeps "a.b" as its resource name. The slash test looks at the whole name.
    const auto dot = name.rfind('.');
    const std::string resource = dot == std::string::npos ? name : name.substr(0, dot);
    if (resource.empty() || name.find('/') != std::string::npos)
        return std::string();
    const std::string folder = UFileUtils::ResourceFolder();
    // The full name, extension included, is appended as given; nothing is added or removed.
    return folder.empty() ? folder : folder + "/" + name;
}

void CBundleImageView::ReleaseImage()
{
    int width = 0, height = 0;
    // An empty file name clears the item; the width and height written back are not used.
    mDialog.SetImageFileScaled(mItemId, std::string(), width, height);
    mImageRect = GT::CRectT<long>(0, 0, 0, 0);
}

bool CBundleImageView::LoadBundleImageFile(const std::string& name, bool refresh)
{
    ReleaseImage();
    const std::string path = ResourcePath(name);
    int width = 0, height = 0;
    const bool loaded = !path.empty() && mDialog.SetImageFileScaled(mItemId, path, width, height);
    if (loaded)
        mImageRect = GT::CRectT<long>(0, 0, width, height);
    if (refresh)
        mDialog.Redraw();
    return loaded;
}

void CBundleImageView::GetImageRect(GT::CRectT<long>& out) const
{
    out = mImageRect;
}
