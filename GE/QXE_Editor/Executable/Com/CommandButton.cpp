/*
 * Rectangular buttons that keep their "function" attribute and hand it to DoAction when a release
 * lands inside them; the command button passes it to the domain.
 */
#include "GE/QXE_Editor/Executable/Com/CommandButton.h"

#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/Zul/Control/ZulEventInfo.h"

bool ADomainButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // Elements are read, not removed, so the base parse sees them too; the last "function" wins.
    for (const CZulElementDef& element : elements) {
        if (element.mName == "function") {
            mFunction = element.mContent;
        }
    }
    return CRectButton::ConvertFromElementDefs(elements);
}

void ADomainButton::HandleRelease(CZulMouseInfo* info)
{
    CRectButton::HandleRelease(info);
    Invalidate(nullptr);
    // A null info still gets the redraw but runs no action.
    if (info == nullptr) {
        return;
    }
    const GT::CPointT<long> point = info->GetPoint();
    const GT::CRectT<long>& rect = GetRect();
    // The test is half-open, so a release on the right or bottom edge runs nothing.
    if (rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom) {
        DoAction(mFunction);
    }
}

const std::string& CCommandButton::Type()
{
    static const std::string sType = "commandButton";
    return sType;
}

void CCommandButton::DoAction(const std::string& function)
{
    CDomain::DoCommandFunction(function);
}
