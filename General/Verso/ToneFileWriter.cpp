// Writing a tone file onto the device's volume through a staged copy in the data folder.

#include "General/Verso/ToneFile.h"

#include "GE/Zul/FrameWork/Zul.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <fstream>

bool CToneFile::Write(const std::string& path, const CTone& tone, const std::vector<double>& samples)
{
    if (GT::IsFileValid(path) && !GT::AllowAccessAll(path)) {
        return false;
    }
    const std::string& dataFolder = Zul().mDataFolder;
    if (dataFolder.empty()) {
        return false;
    }
    // One name for every slot: the editor never writes two tones at once.
    const std::string temporary = dataFolder + "SOUNDnnn" + GetExtensionName();
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::out | std::ios::trunc);
        if (!stream.is_open()) {
            return false;
        }
        if (!CToneFile().WriteA(stream, tone, samples)) {
            return false;
        }
        stream.close();
        if (stream.fail()) {
            return false;
        }
    }
    const bool copied = GT::CopyFileX(temporary, path, true);
    // The staged copy holds nothing the device needs once the copy is made (or has failed).
    GT::RemoveFile(temporary);
    return copied;
}
