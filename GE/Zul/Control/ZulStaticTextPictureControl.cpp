#include "GE/Zul/Control/ZulStaticTextPictureControl.h"

const std::string& CZulStaticTextPictureControl::Type()
{
    static const std::string sType = "staticTextPicture";
    return sType;
}
