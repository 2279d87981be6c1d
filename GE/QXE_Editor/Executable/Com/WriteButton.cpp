/*
 * A button that forwards its function to CDomain::DoCommandFunction. It is enabled only while the
 * domain is connected and draws bitmap state 4 while not. It registers as a model listener at
 * construction, so it redraws on each connect event.
 */
#include "GE/QXE_Editor/Executable/Com/WriteButton.h"

#include "GE/QXE_Editor/Executable/Com/Domain.h"

CWriteButton::CWriteButton()
{
    Model().AddListener(*this);
}

const std::string& CWriteButton::Type()
{
    static const std::string sType = "writeButton";
    return sType;
}

void CWriteButton::Draw(UL::ADrawInfo* drawInfo)
{
    if (IsEnable()) {
        ADomainButton::Draw(drawInfo);
        return;
    }
    const long state = GetStateId();
    SetStateId(4);
    ADomainButton::Draw(drawInfo);
    SetStateId(state);
}

void CWriteButton::DoAction(const std::string& function)
{
    CDomain::DoCommandFunction(function);
}

bool CWriteButton::IsEnable() const
{
    return Domain().IsConnect();
}

void CWriteButton::Handle(const CModelEvent& event, long, long)
{
    if (event.GetSubject() == CModelEvent::eConnect) {
        Invalidate(nullptr);
    }
}
