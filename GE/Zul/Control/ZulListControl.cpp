#include "GE/Zul/Control/ZulListControl.h"

const std::string& CZulListControl::Type()
{
    static const std::string sType = "listControl";
    return sType;
}
