#pragma once
// The open dialog through which the editor imports Standard MIDI Files and wave files: only
// folders and files whose names match one of the extension patterns (or whose type code is
// listed; no file here has one) can be chosen, until the "Show all files" check box is ticked.

#include "Library/GT/Linux/FileSystem.h"

#include <string>
#include <vector>

class CCustomFilterChooser {
public:
    CCustomFilterChooser(short customItemsId, int checkBoxItem);
    virtual ~CCustomFilterChooser();

    // True when a file was chosen; false when the user cancelled.
    bool AskOpenOneFile(const std::vector<unsigned long>& types, const std::vector<std::string>& patterns,
                        GT::FSSpec& outFile, const GT::FSSpec& defaultLocation, bool selectAll);
    bool AskOpenOneFile(const std::vector<unsigned long>& types, const std::vector<std::string>& patterns,
                        GT::FSSpec& outFile, bool selectAll);

    // What the dialog's window and its filter are called (UTF-8); empty leaves them unnamed.
    void SetTexts(const std::string& title, const std::string& filterName);

    // Whether the file passes the filter as it stands now.
    bool Passes(const std::string& name, const std::string& path) const;
    bool IsSelectAll() const { return mSelectAll; }

    // The extension pattern rule: the name ends with the pattern (letter case ignored), or the
    // pattern matches the name from its last "." on, "*" skipping to the next occurrence of
    // the character after it.
    static bool MatchesPattern(const std::string& name, const std::string& pattern);
    // The check box's text in the message language (Shift_JIS for Japanese).
    static std::string CheckBoxTitle(bool japanese);

private:
    bool Ask(const std::vector<unsigned long>& types, const std::vector<std::string>& patterns, GT::FSSpec& outFile,
             const GT::FSSpec* defaultLocation, bool selectAll);

    short mCustomItemsId;
    int mCheckBoxItem;
    bool mJapanese;
    std::vector<unsigned long> mFileTypes;
    std::vector<std::string> mPatterns;
    bool mSelectAll = false;
    std::string mTitle;
    std::string mFilterName;
};
