#pragma once
// References to existing file-system objects, for callers that hold on to an item
// rather than a path. A reference is the resolved absolute path of an object that
// existed when it was made; turning it back into a path fails once the object is gone.

#include "Library/GT/Com/FileSystemAbstract.h"

#include <string>

namespace GT {

struct FSRef {
    std::string mPath;
};

struct FSSpec {
    std::string mPath;
};

// Status codes of the reference functions.
constexpr int kStatusNoError = 0;
constexpr int kStatusFileNotFound = -43;
constexpr int kStatusIoError = -36;
constexpr int kStatusNoPath = -1;

int ToFSRef(const std::string& name, FSRef& fsRef);
int ToFSSpec(const std::string& name, FSSpec& fsSpec);
// Empty `name` first; 0 and the path, or kStatusNoPath when the object is gone.
int ToPathName(const FSRef& fsRef, std::string& name);
int ToPathName(const FSSpec& fsSpec, std::string& name);
int FSRefGetPath(const FSRef& fsRef, std::string& name);
int FSSpecGetPath(const FSSpec& fsSpec, std::string& name);

} // namespace GT
