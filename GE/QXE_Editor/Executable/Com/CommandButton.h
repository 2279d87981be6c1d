#pragma once
// Rectangular buttons that run a domain command named by their "function" attribute when they
// are released inside; the base of the play, connect and write buttons.

#include "General/Com/Controls/Buttons.h"

#include <string>

class ADomainButton : public CRectButton {
public:
    // Keeps the "function" text, which the framework's button reads as well.
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    // The framework's release, a redraw, then the action when the release is inside.
    void HandleRelease(CZulMouseInfo* info) override;
    virtual void DoAction(const std::string& function) = 0;
    const std::string& GetFunction() const { return mFunction; }

private:
    std::string mFunction;
};

class CCommandButton : public ADomainButton {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void DoAction(const std::string& function) override;
};
