#include "Library/GT/Com/PathSplitter.h"

#include <vector>

namespace GT {

CPathSplitter::CPathSplitter(const std::string& path, char delimiter)
    : mDelimiter(delimiter)
{
    Split(path);
}

void CPathSplitter::Split(const std::string& path, char delimiter)
{
    mDelimiter = delimiter;
    Split(path);
}

void CPathSplitter::Split(const std::string& path)
{
    mDirectoryName.clear();
    mBaseName.clear();
    mExtensionName.clear();

    // Everything up to and including the last delimiter is the folder part, so runs
    // of delimiters are kept as they are.
    const auto last = path.rfind(mDelimiter);
    const std::string element = last == std::string::npos ? path : path.substr(last + 1);
    if (last != std::string::npos)
        mDirectoryName = path.substr(0, last + 1);

    // The element splits at dots, a run of dots counting as one separator; a leading
    // or trailing dot still yields an empty field there. The last field is the
    // extension, the others joined by single dots the base name.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < element.size(); ++i) {
        if (element[i] != '.') {
            fields.back() += element[i];
            continue;
        }
        while (i + 1 < element.size() && element[i + 1] == '.')
            ++i;
        fields.emplace_back();
    }
    if (fields.size() == 1) {
        mBaseName = fields.front();
        return;
    }
    mExtensionName = "." + fields.back();
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        if (i)
            mBaseName += '.';
        mBaseName += fields[i];
    }
}

std::string CPathSplitter::GetDirectoryNameX() const
{
    return mDirectoryName.empty() ? std::string() : mDirectoryName.substr(0, mDirectoryName.size() - 1);
}

} // namespace GT
