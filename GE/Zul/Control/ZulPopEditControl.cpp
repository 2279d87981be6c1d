#include "GE/Zul/Control/ZulPopEditControl.h"

const std::string& CZulPopEditControl::Type()
{
    static const std::string sType = "edit";
    return sType;
}
