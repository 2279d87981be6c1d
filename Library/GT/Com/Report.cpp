/*
 * Each call prints one line: the program prefix, the message, then a newline.
 */
#include "Library/GT/Com/Report.h"

#include <cstdio>

namespace GT {

void Report(const std::string& what)
{
    std::fprintf(stderr, "qx410tr-editor: %s\n", what.c_str());
}

} // namespace GT
