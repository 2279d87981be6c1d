#pragma once
// An image item of a dialog that shows an icon from the program's resources: "App.icns" and
// "App" both name Resources/App.png.

#include <string>

namespace Platform::Ui {
class CDialogWindow;
}

class CBundleIconView {
public:
    CBundleIconView(Platform::Ui::CDialogWindow& dialog, const std::string& itemId);
    virtual ~CBundleIconView() = default;

    // False (the item emptied) for an empty name, ".icns" alone or an unreadable picture.
    bool LoadBundleIcnsFile(const std::string& name, bool refresh);
    void ReleaseIcon();
    bool HasIcon() const { return mHasIcon; }

    // The resource file a name stands for; empty for a name that names none.
    static std::string ResourcePath(const std::string& name);

private:
    Platform::Ui::CDialogWindow& mDialog;
    std::string mItemId;
    bool mHasIcon = false;
};
