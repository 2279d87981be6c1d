#include "GE/LibLinux/HIToolbox/Nib.h"

#include "Platform/Ui/WidgetBuilder.h"

std::string CNib::sDefaultNibName;

CNib::CNib() { OpenDefault(); }

CNib::CNib(const CFString& name) { Open(name); }

CNib::CNib(CFBundleRef bundle, const CFString& name) { Open(bundle, name); }

CNib::~CNib() { Close(); }

bool CNib::Open(const CFString& name) {
    Close();
    if (name.empty() || !Platform::Ui::InterfaceExists(name)) return false;
    mName = name;
    return true;
}

bool CNib::Open(CFBundleRef bundle, const CFString& name) {
    Close();
    if (!bundle || bundle->resourceFolder.empty() || name.empty() ||
        !Platform::Ui::InterfaceExists(name, bundle->resourceFolder))
        return false;
    mName = name;
    mFolder = bundle->resourceFolder;
    return true;
}

bool CNib::OpenDefault() {
    if (sDefaultNibName.empty()) return false;
    return Open(sDefaultNibName);
}

OSStatus CNib::Close() {
    mName.clear();
    mFolder.clear();
    return noErr;
}

WindowRef CNib::CreateWindow(const CFString& windowName) const {
    if (!IsOpen()) return nullptr;
    return Platform::Ui::BuildWindow(mName, windowName, mFolder);
}
