#pragma once
// The folder last used in a file dialog of a kind, remembered in the preferences under the
// kind's tag as one value "Path" read to the line end.

#include "Library/GT/Linux/FileSystem.h"

#include <string>

// Remembers the folder that holds the chosen file; false when it cannot be stored (a path over
// 255 bytes or with a line end is not stored).
bool SaveDefaultLocation(const GT::FSSpec& chosen, const std::string& tag);
// The remembered folder, when there is one and it still exists; `folder` is untouched otherwise.
bool LoadDefaultLocation(GT::FSSpec& folder, const std::string& tag);
