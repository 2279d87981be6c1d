/*
 * Maps the framework's file calls onto POSIX paths rooted at the program's folder. ProgramFolder
 * is the base: every lookup starting from it fails when the module directory is empty or not
 * absolute. Colon-separated relative paths become slash paths under that folder. Full-path
 * resolution goes through GT::ToFSRef, and the information file is read line by line on each call
 * with no caching.
 */
#include "GE/LibLinux/Utility/UFileUtils.h"

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Platform/Files/Folders.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>

std::string UFileUtils::ProgramFolder()
{
    const std::string& folder = GT::GetModuleDirectoryNameX();
    // Only an absolute directory is accepted; an empty or relative one counts as unknown.
    return !folder.empty() && folder.front() == '/' ? folder : std::string();
}

std::string UFileUtils::ResourceFolder()
{
    const std::string folder = ProgramFolder();
    return folder.empty() ? folder : folder + "/Resources";
}

int UFileUtils::GetFolderSpec(const std::string& relativePath, GT::FSSpec& out)
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return kNoProgramFolder;
    std::string relative = relativePath;
    // For example, ":Script:QXE:Script.xml" under "/opt/app" becomes
    // "/opt/app/Script/QXE/Script.xml".
    if (!relative.empty() && relative.front() == ':')
        relative.erase(0, 1);
    std::replace(relative.begin(), relative.end(), ':', '/');
    // When the program's folder is "/" itself, the leading "/" comes only from the separator,
    // which avoids "//".
    out.mPath = (folder == "/" ? std::string() : folder) + "/" + relative;
    // `out` is set before the check, so the caller gets the path even when the status is
    // kStatusFileNotFound.
    return GT::IsFileValid(out.mPath) || GT::IsDirectoryValid(out.mPath) ? GT::kStatusNoError : GT::kStatusFileNotFound;
}

int UFileUtils::GetParentFolderSpec(GT::FSSpec& spec)
{
    const auto slash = spec.mPath.rfind('/');
    if (slash == std::string::npos)
        return GT::kStatusFileNotFound;
    // For example, "/foo" gives "/" and "/a/b" gives "/a". A path with no slash fails, and so does
    // a parent that is not a directory; `spec` is left unchanged on failure.
    const std::string parent = slash == 0 ? std::string("/") : spec.mPath.substr(0, slash);
    if (!GT::IsDirectoryValid(parent))
        return GT::kStatusFileNotFound;
    spec.mPath = parent;
    return GT::kStatusNoError;
}

const char* UFileUtils::GetFullPathString(const GT::FSSpec& spec, std::string& path, bool)
{
    path.clear();
    GT::FSRef ref;
    // An item that resolves through ToFSRef gives its resolved path directly.
    if (GT::ToFSRef(spec.mPath, ref) == GT::kStatusNoError) {
        path = ref.mPath;
        return path.c_str();
    }
    const auto slash = spec.mPath.rfind('/');
    // A path with no slash, or one ending in a slash, has no last element to attach, so the result
    // is empty.
    if (slash == std::string::npos || slash + 1 == spec.mPath.size())
        return path.c_str();
    GT::FSRef parent;
    if (GT::ToFSRef(slash == 0 ? std::string("/") : spec.mPath.substr(0, slash), parent) != GT::kStatusNoError ||
        !GT::IsDirectoryValid(parent.mPath))
        return path.c_str();
    // The resolved parent plus the original last element. Results over 1023 bytes give an empty
    // string.
    path = (parent.mPath == "/" ? std::string() : parent.mPath) + spec.mPath.substr(slash);
    if (path.size() > 1023)
        path.clear();
    return path.c_str();
}

std::string UFileUtils::GetAppProperty(const std::string& key)
{
    const std::string folder = ResourceFolder();
    if (folder.empty() || key.empty())
        return std::string();
    std::ifstream in(folder + "/Info.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Lines ending in CRLF match as well.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The key must be followed directly by "=", so "key = v" does not match. The first
        // matching line decides the result: a value over 127 bytes gives an empty result, and no
        // later line is tried.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
            const std::string value = line.substr(key.size() + 1);
            return value.size() <= 127 ? value : std::string();
        }
    }
    return std::string();
}

short UFileUtils::SendFinderOpenAE(const GT::FSSpec* spec)
{
    GT::FSRef ref;
    if (!spec || GT::ToFSRef(spec->mPath, ref) != GT::kStatusNoError)
        return GT::kStatusFileNotFound;
    return Platform::Files::OpenWithDefaultApplication(ref.mPath) ? GT::kStatusNoError : GT::kStatusIoError;
}

bool UFileUtils::IsExistFileExtension(const std::string& name)
{
    // Any dot anywhere in the name counts, including a leading one.
    return name.find('.') != std::string::npos;
}

bool UFileUtils::CheckFileExtension(const std::string& name, const std::string& extension)
{
    // An extension longer than the name never matches; an empty extension always does.
    if (extension.size() > name.size())
        return false;
    return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
}

int UFileUtils::GetCurrentProcessSpec(GT::FSSpec& out)
{
    const std::string& file = GT::GetModuleFileNameA();
    if (file.empty())
        return GT::kStatusFileNotFound;
    out.mPath = file;
    return GT::kStatusNoError;
}
