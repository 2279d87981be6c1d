#pragma once
// An image item of a dialog that shows any picture file of the program's resources, scaled to
// the item: "Logo.png" names Resources/Logo.png, "a.b.png" the resource a.b of type png.

#include "Library/GT/Com/Geometry.h"

#include <string>

namespace Platform::Ui {
class CDialogWindow;
}

class CBundleImageView {
public:
    CBundleImageView(Platform::Ui::CDialogWindow& dialog, const std::string& itemId);
    virtual ~CBundleImageView() = default;

    // False (the item emptied) for an empty name, an empty resource name or an unreadable
    // picture. A refresh is asked for also after a failure, so that the old picture goes.
    bool LoadBundleImageFile(const std::string& name, bool refresh);
    void ReleaseImage();
    // The picture's own bounds at (0, 0); all 0 without a picture.
    void GetImageRect(GT::CRectT<long>& out) const;

    // The resource file a name stands for: the part before the last "." is the resource's
    // name, the part after it its type; empty for a name that names none.
    static std::string ResourcePath(const std::string& name);

private:
    Platform::Ui::CDialogWindow& mDialog;
    std::string mItemId;
    GT::CRectT<long> mImageRect{0, 0, 0, 0};
};
