#include "GE/Zul/Control/ZulEnvelopeControl.h"

const std::string& CZulEnvelopeControl::Type()
{
    static const std::string sType = "envelope";
    return sType;
}
