#include "GE/Zul/Control/ZulUnlatchButton.h"

const std::string& CZulUnlatchButton::Type()
{
    static const std::string sType = "unlatchButton";
    return sType;
}
