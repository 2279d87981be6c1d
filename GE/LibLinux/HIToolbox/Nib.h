#pragma once
// One open interface file of the resource folder, from which windows are built, a new one
// per CreateWindow.

#include "GE/LibLinux/HIToolbox/Menu.h"
#include "GE/LibLinux/HIToolbox/View.h"

#include <memory>

// A bundle of resources: the folder its interface files are in.
struct CFBundle {
    std::string resourceFolder;
};
using CFBundleRef = const CFBundle*;

class CNib {
public:
    // Opens the default file (sDefaultNibName); closed when that is empty or missing.
    CNib();
    // A file of the program's own resources.
    explicit CNib(const CFString& name);
    // A file of another bundle; closed without one.
    CNib(CFBundleRef bundle, const CFString& name);
    virtual ~CNib();
    CNib(const CNib&) = delete;
    CNib& operator=(const CNib&) = delete;

    bool Open(const CFString& name);
    bool Open(CFBundleRef bundle, const CFString& name);
    bool OpenDefault();
    OSStatus Close();
    bool IsOpen() const { return !mName.empty(); }

    // Null without an open file or when the window is missing. The caller owns the window.
    WindowRef CreateWindow(const CFString& windowName) const;
    // A menu: the first titled menu of the file's menu object `menuName`; null without an open
    // file or such a menu.
    std::unique_ptr<CMenu> CreateMenu(const CFString& menuName) const;
    // Every titled menu of the menu object, with the hierarchical menus they open.
    std::unique_ptr<CMenuBar> CreateMenuBar(const CFString& menuBarName) const;
    // The same menus become the program's menu bar; false without an open file or such menus.
    bool CreateAndSetMenuBar(const CFString& menuBarName) const;

    static std::string sDefaultNibName;

private:
    std::string mName;
    std::string mFolder;  // empty: the program's resources
};
