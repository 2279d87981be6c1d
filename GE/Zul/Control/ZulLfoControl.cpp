#include "GE/Zul/Control/ZulLfoControl.h"

const std::string& CZulLfoControl::Type()
{
    static const std::string sType = "lfo";
    return sType;
}
