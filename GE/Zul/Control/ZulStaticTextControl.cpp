#include "GE/Zul/Control/ZulStaticTextControl.h"

const std::string& CZulStaticTextControl::Type()
{
    static const std::string sType = "staticText";
    return sType;
}
