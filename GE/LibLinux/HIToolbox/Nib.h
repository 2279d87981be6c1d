#pragma once
// One open interface file of the resource folder, from which windows are built, a new one
// per CreateWindow.

#include "GE/LibLinux/HIToolbox/Menu.h"
#include "GE/LibLinux/HIToolbox/View.h"

class CNib {
public:
    // Opens the default file (sDefaultNibName); closed when that is empty or missing.
    CNib();
    explicit CNib(const CFString& name);
    virtual ~CNib();
    CNib(const CNib&) = delete;
    CNib& operator=(const CNib&) = delete;

    bool Open(const CFString& name);
    bool OpenDefault();
    OSStatus Close();
    bool IsOpen() const { return !mName.empty(); }

    // Null without an open file or when the window is missing. The caller owns the window.
    WindowRef CreateWindow(const CFString& windowName) const;

    static std::string sDefaultNibName;

private:
    std::string mName;
};
