/*
 * Maps extensions to file kinds through a fixed table, checks file names against forbidden
 * characters, adds or drops a folder's trailing delimiter, and renames or byte-copies files
 * through the standard library, reporting failure by the result.
 */
#include "Library/GT/Com/FileSystemAbstract.h"

#include <cstdio>
#include <fstream>

namespace GT {
namespace {

struct SExtension {
    const char* mText;
    EFileType mKind;
};

// Searched in this order; the first equal text wins.
constexpr SExtension kExtensions[] = {
    {".wav", FileTypeWav},    {".aif", FileTypeAiff},   {".aiff", FileTypeAiff},
    {".mp3", FileTypeMp3},    {".mid", FileTypeSmf},    {".bmp", FileTypeBitmap},
    {".jpg", FileTypeJpeg},   {".jpe", FileTypeJpeg},   {".jpeg", FileTypeJpeg},
    {".png", FileTypePng},    {".gif", FileTypeGif},
};

// Lowers only A to Z, byte by byte; every other byte, including those of multibyte UTF-8 letters,
// stays as it is.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The name must be non-empty, not start with a dot, and hold none of the forbidden bytes, so "."
// and ".." fail too.
bool HasNone(const std::string& name, const char* forbidden)
{
    return !name.empty() && name.front() != '.' &&
           name.find_first_of(forbidden) == std::string::npos;
}

} // namespace

EFileType ToFileType(const std::string& extensionName)
{
    const std::string lower = LowerAscii(extensionName);
    for (const auto& extension : kExtensions)
        if (lower == extension.mText)
            return extension.mKind;
    return FileTypeUnknown;
}

EFileType ToFileType(const char* extensionName)
{
    return extensionName ? ToFileType(std::string(extensionName)) : FileTypeUnknown;
}

std::string ToExtensionName(EFileType kind)
{
    switch (kind) {
    case FileTypeWav: return ".wav";
    // ToFileType maps ".aif" and ".aiff" here, so ".aiff" comes back as ".aif"; likewise ".jpe"
    // and ".jpeg" come back as ".jpg".
    case FileTypeAiff: return ".aif";
    case FileTypeMp3: return ".mp3";
    case FileTypeSmf: return ".mid";
    case FileTypeBitmap: return ".bmp";
    case FileTypeJpeg: return ".jpg";
    case FileTypePng: return ".png";
    case FileTypeGif: return ".gif";
    default: return std::string();
    }
}

bool IsValidFileName(const std::string& name)
{
    return HasNone(name, "\"*/:<>?\\|");
}

bool IsValidFileName(const char* name)
{
    return name && IsValidFileName(std::string(name));
}

bool IsValidFileNameX(const std::string& name)
{
    return HasNone(name, "\"*/:<>?\\|,;");
}

bool IsValidFileNameX(const char* name)
{
    return name && IsValidFileNameX(std::string(name));
}

std::string TerminateDirectoryName(const std::string& name, char delimiter)
{
    // A name already ending in the delimiter comes back unchanged, so repeated calls add nothing;
    // an empty name becomes the delimiter alone.
    if (!name.empty() && name.back() == delimiter)
        return name;
    return name + delimiter;
}

std::string UnterminateDirectoryName(const std::string& name, char delimiter)
{
    if (!name.empty() && name.back() == delimiter)
        return name.substr(0, name.size() - 1);
    return name;
}

bool Rename(const std::string& oldName, const std::string& newName)
{
    return std::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool CopyFileR(const std::string& sourceName, const std::string& copyName)
{
    std::ifstream source(sourceName, std::ios::binary);
    if (!source)
        return false;
    // The destination is truncated only after the source has opened, so a missing source leaves an
    // existing copy untouched.
    std::ofstream copy(copyName, std::ios::binary | std::ios::trunc);
    if (!copy)
        return false;
    char buffer[64 * 1024];
    while (source) {
        source.read(buffer, sizeof buffer);
        // A read error (as opposed to the end of the file) ends the copy as a failure.
        if (source.bad())
            return false;
        // The last read usually ends short at end of file, setting fail and eof; its gcount bytes
        // are still written before the loop stops.
        copy.write(buffer, source.gcount());
        if (!copy)
            return false;
    }
    copy.close();
    // Closing flushes the buffered bytes, so a write failure may show only here.
    return !copy.fail();
}

} // namespace GT
