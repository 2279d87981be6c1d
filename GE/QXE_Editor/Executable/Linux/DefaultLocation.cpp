/*
 * Stores and reads back, under the preference tag the caller gives, the folder last used for a
 * kind of file dialog, as one line under the parameter "Path".
 */
#include "GE/QXE_Editor/Executable/Linux/DefaultLocation.h"

#include "GE/LibLinux/Utility/UPreference.h"
#include "Library/GT/Com/FileSystemAbstract.h"

namespace {

constexpr const char* kPath = "Path";

} // namespace

bool SaveDefaultLocation(const GT::FSSpec& chosen, const std::string& tag)
{
    std::string folder = GT::IsDirectoryValid(chosen.mPath) ? chosen.mPath : std::string();
    if (folder.empty()) {
        const auto slash = chosen.mPath.rfind('/');
        if (slash == std::string::npos)
            return false;
        // A chosen file at the root, "/x.mid", gives "/"; "/home/a/x.mid" gives "/home/a".
        folder = slash == 0 ? std::string("/") : chosen.mPath.substr(0, slash);
    }
    if (folder.empty() || folder.size() > 255 || folder.find_first_of("\r\n") != std::string::npos)
        return false;
    if (!UPreference::SeekTag(tag, true) || !UPreference::SeekParam(kPath, true))
        return false;
    return UPreference::SetLine(folder);
}

bool LoadDefaultLocation(GT::FSSpec& folder, const std::string& tag)
{
    if (!UPreference::SeekTag(tag, false) || !UPreference::SeekParam(kPath, false))
        return false;
    const std::string path = UPreference::GetLine(nullptr);
    // Only an absolute path to a folder that still exists is returned; a relative or vanished one
    // leaves `folder` as it was.
    if (path.empty() || path.front() != '/' || !GT::IsDirectoryValid(path))
        return false;
    folder.mPath = path;
    return true;
}
