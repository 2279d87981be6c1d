/*
 * Reads the device's disk info file: the header, then the song id, handed back only when the read
 * and the close both succeeded.
 */
#include "General/Verso/DiskInfoFile.h"

#include "General/Verso/FileImage.h"
#include <fstream>

const std::string& CDiskInfoFile::GetBaseName()
{
    static const std::string name("DISKINF2");
    return name;
}

bool CDiskInfoFile::Read(const std::string& path, std::string& songId) const
{
    std::ifstream stream;
    if (!UFileImage::OpenStream(stream, path)) {
        return false;
    }
    std::string id;
    if (!ReadA(stream, id)) {
        return false;
    }
    stream.close();
    // A failed close also counts as a failed read, and songId is left as it was on every failure.
    if (stream.fail() || stream.bad()) {
        return false;
    }
    songId = id;
    return true;
}

bool CDiskInfoFile::ReadA(std::istream& stream, std::string& songId) const
{
    std::string id;
    if (!ReadHeader(stream) || !ReadString(stream, 4, id)) {
        return false;
    }
    songId = id;
    return true;
}
