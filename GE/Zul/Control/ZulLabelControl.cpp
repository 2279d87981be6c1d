#include "GE/Zul/Control/ZulLabelControl.h"

const std::string& CZulLabelControl::Type()
{
    static const std::string sType = "label";
    return sType;
}
