/*
 * A button whose label follows the connection state: it subscribes to the model when built,
 * redraws on each connect event, and passes its script function to the domain's command table.
 */
#include "GE/QXE_Editor/Executable/Com/ConnectButton.h"

#include "GE/QXE_Editor/Executable/Com/Domain.h"

CConnectButton::CConnectButton()
{
    Model().AddListener(*this);
}

const std::string& CConnectButton::Type()
{
    static const std::string sType = "connectButton";
    return sType;
}

void CConnectButton::DoAction(const std::string& function)
{
    CDomain::DoCommandFunction(function);
}

std::string CConnectButton::GetText() const
{
    static const std::string sConnect = "CONNECT";
    static const std::string sDisconnect = "DISCONNECT";
    return Domain().IsConnect() ? sDisconnect : sConnect;
}

void CConnectButton::Handle(const CModelEvent& event, long, long)
{
    // Only connection changes alter the label, so other model events cause no redraw.
    if (event.GetSubject() == CModelEvent::eConnect) {
        Invalidate(nullptr);
    }
}
