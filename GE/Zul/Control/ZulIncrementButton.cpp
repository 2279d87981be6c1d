#include "GE/Zul/Control/ZulIncrementButton.h"

const std::int32_t CZulIncrementButton::sTimeouts[2] = {200, 50};

const std::string& CZulIncrementButton::Type()
{
    static const std::string sType = "incrementButton";
    return sType;
}
