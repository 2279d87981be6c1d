#include "GE/Zul/Control/ZulEditDoubleControl.h"

const std::string& CZulEditDoubleControl::Type()
{
    static const std::string sType = "editDouble";
    return sType;
}
