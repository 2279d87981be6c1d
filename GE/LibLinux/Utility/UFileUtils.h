#pragma once
// Files beside the program, paths for the framework and the editor (POSIX, UTF-8), values of
// the program's information file and opening documents with their default application.
// Nothing here throws: failures are status codes or empty strings.

#include "Library/GT/Linux/FileSystem.h"

#include <string>

class UFileUtils {
public:
    // A colon-separated path with a leading ":" (":Script:QXE:Script.xml"), from the folder
    // that holds the program. 0; kStatusFileNotFound when the last element is missing (`out`
    // is still set); kNoProgramFolder when the program's folder is not known.
    static int GetFolderSpec(const std::string& relativePath, GT::FSSpec& out);
    // The folder that holds the item; 0 or kStatusFileNotFound.
    static int GetParentFolderSpec(GT::FSSpec& spec);
    // The full path of an existing item, or of a missing one in an existing folder; empty
    // otherwise. Paths here are always POSIX, whatever `posix` asks.
    static const char* GetFullPathString(const GT::FSSpec& spec, std::string& path, bool posix);
    // A value of the program's information file (Resources/Info.txt: "key=value" lines);
    // empty for a missing key or a value over 127 bytes.
    static std::string GetAppProperty(const std::string& key);
    // Opens the item with its default application: 0, kStatusFileNotFound or kStatusIoError.
    static short SendFinderOpenAE(const GT::FSSpec* spec);
    static bool IsExistFileExtension(const std::string& name);
    // Whether the name ends with the extension, letter case ignored.
    static bool CheckFileExtension(const std::string& name, const std::string& extension);
    // The running program itself.
    static int GetCurrentProcessSpec(GT::FSSpec& out);

    // The folder that holds the program; empty when unknown.
    static std::string ProgramFolder();
    // Where the program's resources (pictures, dialog layouts, menu texts) lie.
    static std::string ResourceFolder();

    static constexpr int kNoProgramFolder = -35;
};
