#include "GE/Zul/Control/ZulLatchButton.h"

const std::string& CZulLatchButton::Type()
{
    static const std::string sType = "latchButton";
    return sType;
}
