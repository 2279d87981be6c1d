#pragma once
// Makes every control of the script by its type keyword. The framework's factory knows the 22
// framework keywords; an application derives its own, registers it, and hands every keyword it
// does not know back to the framework's.

#include "GE/Zul/Control/ZulControl.h"

#include <memory>
#include <string>
#include <vector>

class CZulControlFactory {
public:
    CZulControlFactory() = default;
    virtual ~CZulControlFactory();
    CZulControlFactory(const CZulControlFactory&) = delete;
    CZulControlFactory& operator=(const CZulControlFactory&) = delete;

    // A new control of the keyword's class, not yet converted from its elements; null when the
    // keyword is none of the framework's (exact comparison).
    virtual std::unique_ptr<CZulControl> CreateControl(const std::string& type) const;

    // The framework's keywords in the order they are compared.
    static std::vector<std::string> GetFrameworkTypes();

    // The registered application factory; null when none.
    static CZulControlFactory* sInstance;

protected:
    enum ERegistration { Registered };
    // An application factory registers itself for its lifetime.
    explicit CZulControlFactory(ERegistration);
};

// The factory in force: the registered one, else the framework's own.
CZulControlFactory& ControlFactory();

// A second keyword factory of the framework that nothing in this program creates.
class CZulViewFactory {
public:
    virtual ~CZulViewFactory() = default;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual std::unique_ptr<CZulControl> CreateControl(const std::string& type) const;
};
