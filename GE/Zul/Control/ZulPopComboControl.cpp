#include "GE/Zul/Control/ZulPopComboControl.h"

const std::string& CZulPopComboControl::Type()
{
    static const std::string sType = "combo";
    return sType;
}
