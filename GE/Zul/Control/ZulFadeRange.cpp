#include "GE/Zul/Control/ZulFadeRange.h"

const std::string& CZulFadeRangeControl::Type()
{
    static const std::string sType = "fadeRange";
    return sType;
}
