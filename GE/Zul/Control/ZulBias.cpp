#include "GE/Zul/Control/ZulBias.h"

const std::string& CZulBiasControl::Type()
{
    static const std::string sType = "bias";
    return sType;
}
