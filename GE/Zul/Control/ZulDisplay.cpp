#include "GE/Zul/Control/ZulDisplay.h"

const std::string& CZulDisplayControl::Type()
{
    static const std::string sType = "display";
    return sType;
}
