/*
 * Fills the about dialog from the program's bundle properties. Preprocess binds each control by
 * its ID in the window and then sets its image or title, falling back to fixed names when a
 * property is empty. It returns -1 at the first control that cannot be bound, and the controls
 * after it are left unset.
 */
#include "GE/QXE_Editor/Executable/Linux/NibAboutDialog.h"

#include "GE/LibLinux/Utility/UFileUtils.h"
#include "GE/QXE_Editor/Executable/Linux/EditorApp.h"
#include "Platform/Ui/Desktop.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

CAbout::CAbout(CCommander* super, const CFString& nibWindowName, const char* build)
    : CDialog(super, nibWindowName), mBuild(build ? build : "") {}

// Only a lowercased copy is searched, and the cut is taken from the original, so the rest of the
// name keeps its case; "Editor.ICNS" gives "Editor". The first ".icns" anywhere in the name ends
// it.
std::string CAbout::IconResourceName(const std::string& iconFile) {
    std::string lower = iconFile;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto at = lower.find(".icns");
    return at == std::string::npos ? iconFile : iconFile.substr(0, at);
}

OSStatus CAbout::Preprocess() {
    WindowRef window = GetWindowRef();
    // Without a window there is nothing to bind, so the call fails before touching any control.
    if (!window) return -1;
    // Icon: the resource named by the information's icon file; a missing file is no failure.
    if (!mIcon.Init(window, ControlID{0, 1})) return -1;
    std::string iconFile = UFileUtils::GetAppProperty("CFBundleIconFile");
    if (iconFile.empty()) iconFile = "App.icns";
    // The icon is looked up as a PNG, so "App.icns" becomes ResourceFolder() + "/App.png".
    const std::string icon = UFileUtils::ResourceFolder() + "/" + IconResourceName(iconFile) + ".png";
    if (std::filesystem::is_regular_file(icon)) mIcon.SetImage(icon);

    if (!mName.Init(window, ControlID{0, 2})) return -1;
    std::string name = UFileUtils::GetAppProperty("CFBundleName");
    if (name.empty()) name = CEditorApp::kAppName;
    mName.SetTitle(name);

    if (!mVersion.Init(window, ControlID{0, 3})) return -1;
    // The caption also depends on whether the control key is held at the moment the dialog is
    // filled.
    mVersion.SetTitle(CEditorApp::VersionCaption(mBuild, Platform::Ui::IsControlKeyDown()));

    if (!mNotice.Init(window, ControlID{0, 4})) return -1;
    mNotice.SetTitle(CEditorApp::NoticeCaption(UFileUtils::GetAppProperty("CFBundleGetInfoString")));
    return noErr;
}
