#pragma once
// The program's own messages to the person who started it, on standard error and in one form
// ("qx410tr-editor: ..."), for what it cannot show in a window: a fault it met and worked
// around, or something it left for a later step to finish.

#include <string>

namespace GT {

void Report(const std::string& what);

} // namespace GT
