#pragma once
// Splits a path into its folder part, base name and extension.

#include <string>

namespace GT {

class CPathSplitter {
public:
    CPathSplitter(const std::string& path, char delimiter);
    CPathSplitter(const CPathSplitter&) = default;
    CPathSplitter& operator=(const CPathSplitter&) = default;

    void Split(const std::string& path, char delimiter);
    void Split(const std::string& path);

    // The folder part with its final delimiter; empty when the path has none.
    const std::string& GetDirectoryName() const { return mDirectoryName; }
    // The folder part without its last character.
    std::string GetDirectoryNameX() const;
    const std::string& GetBaseName() const { return mBaseName; }
    // With its leading "."; empty when there is none.
    const std::string& GetExtensionName() const { return mExtensionName; }
    std::string GetElementName() const { return mBaseName + mExtensionName; }

private:
    std::string mDirectoryName;
    std::string mBaseName;
    std::string mExtensionName;
    char mDelimiter;
};

} // namespace GT
