#pragma once
// The about dialog built from an interface file: icon, application name, version and notice
// filled from the program's information before the dialog is shown. Nothing in this editor
// makes one (its about box is the application's own).

#include "GE/LibLinux/HIToolbox/Dialog.h"
#include "GE/LibLinux/HIToolbox/StandardControls.h"

#include <string>

class CAbout : public CDialog {
public:
    CAbout(CCommander* super, const CFString& nibWindowName, const char* build);
    // Fills icon, name, version and notice in this order, stopping at the first failure.
    OSStatus Preprocess() override;

    // The icon resource named by the information's icon file, ".icns" cut (case ignored).
    static std::string IconResourceName(const std::string& iconFile);

private:
    CImageView mIcon;
    CStaticText mName;
    CStaticText mVersion;
    CStaticText mNotice;
    std::string mBuild;
};
