#pragma once
// The save dialog matching the filtering open dialog: a proposed name in a start folder.

#include "Library/GT/Linux/FileSystem.h"

#include <string>

class CCustomFileDesignator {
public:
    virtual ~CCustomFileDesignator() = default;

    // The proposed name is Shift_JIS (at most 255 bytes). True when the user saved, with the
    // chosen file and whether a file stands there already; false when the user cancelled.
    // Type codes and option flags have no counterpart here.
    bool AskSaveFile(const std::string& defaultName, unsigned long fileType, GT::FSSpec& outFile, bool& outReplacing,
                     const GT::FSSpec& defaultLocation, unsigned long optionFlags);
};
