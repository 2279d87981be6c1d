#pragma once
// The connect button: runs its command ("Connect" connects or disconnects) and reads
// "DISCONNECT" while the editor is connected, "CONNECT" otherwise, redrawn on every connection
// change.

#include "GE/QXE_Editor/Executable/Com/CommandButton.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"

class CConnectButton : public ADomainButton, public IModelEventListener {
public:
    CConnectButton();
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void DoAction(const std::string& function) override;
    std::string GetText() const override;
    void Handle(const CModelEvent& event, long first, long second) override;
};
