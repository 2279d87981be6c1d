/*
 * Asks the user for a save location through the platform save dialog, passing a start folder and a
 * proposed name converted from Shift_JIS to UTF-8.
 */
#include "GE/LibLinux/PP_Supports/CustomFileDesignator.h"

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/FileChooser.h"

bool CCustomFileDesignator::AskSaveFile(const std::string& defaultName, unsigned long, GT::FSSpec& outFile,
                                        bool& outReplacing, const GT::FSSpec& defaultLocation, unsigned long)
{
    Platform::Ui::SSaveFileRequest request;
    // A location that is not an existing folder gives an empty folder, leaving the starting place
    // to the dialog.
    request.folder = GT::IsDirectoryValid(defaultLocation.mPath) ? defaultLocation.mPath : std::string();
    // The name is cut at the byte count ShiftJisCut returns for a limit of 255, then converted to
    // UTF-8.
    request.proposedName = Draw::ShiftJisToUtf8(std::string_view(defaultName).substr(0, Draw::ShiftJisCut(defaultName, 255)));
    std::string chosen;
    bool replacing = false;
    if (!Platform::Ui::AskSaveFile(request, chosen, replacing))
        return false;
    outFile.mPath = chosen;
    outReplacing = replacing;
    return true;
}
