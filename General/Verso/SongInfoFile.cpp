/*
 * Reads a song folder's info file: the header, then a 32-byte name field of which 8 characters are
 * kept, then a one-byte protect flag that is set when nonzero.
 */
#include "General/Verso/SongInfoFile.h"

#include "General/Verso/FileImage.h"
#include <fstream>

const std::string& CSongInfoFile::GetBaseName()
{
    static const std::string name("SONGINF2");
    return name;
}

bool CSongInfoFile::Read(const std::string& path, CSong::CInfo& info) const
{
    std::ifstream stream;
    if (!UFileImage::OpenStream(stream, path) || !ReadA(stream, info)) {
        return false;
    }
    // The read also fails when closing the stream reports an error.
    stream.close();
    return !stream.fail() && !stream.bad();
}

bool CSongInfoFile::ReadA(std::istream& stream, CSong::CInfo& info) const
{
    std::string name;
    if (!ReadHeader(stream) || !ReadName(stream, 32, 8, name)) {
        return false;
    }
    info.SetName(name);
    long protect = 0;
    if (!ReadLong(stream, 1, protect)) {
        return false;
    }
    info.SetProtect(protect != 0);
    return true;
}
