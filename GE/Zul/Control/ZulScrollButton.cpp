#include "GE/Zul/Control/ZulScrollButton.h"

const std::string& CZulScrollButton::Type()
{
    static const std::string sType = "scrollButton";
    return sType;
}
