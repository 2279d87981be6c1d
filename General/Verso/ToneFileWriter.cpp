// Writing a tone file onto the device's volume through a staged copy in the data folder.

#include "General/Verso/ToneFile.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/FileImage.h"

#include "GE/Zul/FrameWork/Zul.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <fstream>
#include <sys/stat.h>

bool CToneFile::Write(const std::string& path, const CTone& tone, const std::vector<double>& samples)
{
    // Only a regular file of the song's own is replaced: a link or a special file in its place
    // fails the write and stays as it is.
    if (!UFileImage::GrantOwnerWrite(path)) {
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
    // Written beside the old tone and renamed over it, so that a kill or a pulled card never
    // tears it; on a card without room for a second whole copy rewritten in place, needing room
    // only for what it grows by (the room check asks no more).
    const bool copied = UDeviceFile::ReplaceWithCopy(temporary, path);
    // The staged copy holds nothing the device needs once the copy is made (or has failed).
    GT::RemoveFile(temporary);
    return copied;
}
