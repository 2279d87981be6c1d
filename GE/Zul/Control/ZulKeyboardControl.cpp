#include "GE/Zul/Control/ZulKeyboardControl.h"

const std::string& CZulKeyboardControl::Type()
{
    static const std::string sType = "keyboard";
    return sType;
}
