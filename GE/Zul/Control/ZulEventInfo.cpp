/*
 * Supplies the fixed text that separates file paths in drop text.
 */
#include "GE/Zul/Control/ZulEventInfo.h"

const std::string& CZulDragDropInfo::Delimiter()
{
    static const std::string sDelimiter = "////";
    return sDelimiter;
}
