#include "GE/Zul/Control/ZulBarGraphControl.h"

const std::string& CZulBarGraphControl::Type()
{
    static const std::string sType = "barGraph";
    return sType;
}
