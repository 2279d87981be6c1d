#pragma once
// A button that opens a write panel ("WritePatternPanel", "WriteArrangePanel" or
// "WriteDrumKitPanel"); enabled only while connected, drawn with state 4 while not.

#include "GE/QXE_Editor/Executable/Com/CommandButton.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"

class CWriteButton : public ADomainButton, public IModelEventListener {
public:
    CWriteButton();
    static const std::string& Type();
    void Draw(UL::ADrawInfo* drawInfo) override;
    const std::string& GetType() const override { return Type(); }
    void DoAction(const std::string& function) override;
    bool IsEnable() const override;
    void Handle(const CModelEvent& event, long first, long second) override;
};
