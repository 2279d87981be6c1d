#include "GE/Zul/Control/ZulPictureControl.h"

const std::string& CZulPictureControl::Type()
{
    static const std::string sType = "picture";
    return sType;
}
