// Writing a tone file onto the device's volume: its whole image is made first (staged in the
// data folder where the program has one, in memory where it has none) and then put onto the
// card in one piece.

#include "General/Verso/ToneFile.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/ToneFileIdentity.h"

#include "GE/Zul/FrameWork/Zul.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <fstream>
#include <sstream>

namespace {

// The image staged in the data folder and read back from there.
bool StageInDataFolder(const std::string& dataFolder, const CTone& tone, const std::vector<double>& samples,
                       std::vector<unsigned char>& image)
{
    // One name for every slot: the editor never writes two tones at once.
    const std::string temporary = dataFolder + "SOUNDnnn" + AQxFile::GetExtensionName();
    bool staged = false;
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::out | std::ios::trunc);
        if (!stream.is_open()) {
            return false;
        }
        staged = CToneFile().WriteA(stream, tone, samples);
        stream.close();
        staged = staged && !stream.fail();
    }
    staged = staged && UFileImage::Read(temporary, image, UDeviceFile::kMaxFileSize);
    // The staged copy holds nothing the device needs once its bytes are read (or have failed).
    GT::RemoveFile(temporary);
    return staged;
}

} // namespace

bool CToneFile::MakeImage(const CTone& tone, const std::vector<double>& samples, std::vector<unsigned char>& image)
{
    std::ostringstream stream(std::ios::out | std::ios::binary);
    if (!CToneFile().WriteA(stream, tone, samples) || !stream) {
        return false;
    }
    const std::string bytes = stream.str();
    image.assign(bytes.begin(), bytes.end());
    return true;
}

bool CToneFile::Write(const std::string& path, const CTone& tone, const std::vector<double>& samples,
                      CSong::SToneFile* written, std::optional<GT::EVolumeKind> kind)
{
    // Only a regular file of the song's own is replaced: a link or a special file in its place
    // fails the write and stays as it is.
    if (!UFileImage::GrantOwnerWrite(path)) {
        return false;
    }
    // A copy of the editor without a data folder (another copy holds its lock, or it could not
    // be made), or whose data folder takes no file now (a full home folder), writes tones all the
    // same: the card is what matters.
    const std::string& dataFolder = Zul().mDataFolder;
    std::vector<unsigned char> image;
    if (!(!dataFolder.empty() && StageInDataFolder(dataFolder, tone, samples, image))
        && !MakeImage(tone, samples, image)) {
        return false;
    }
    // Written beside the old tone and renamed over it, so that a kill or a pulled card never
    // tears it; on a card without room for a second whole copy rewritten in place, needing room
    // only for what it grows by (the room check asks no more). A new tone never replaces a file
    // another writer put at its name.
    std::int64_t modified = 0;
    if (!UDeviceFile::ReplaceWithImage(path, image, &modified, false, kind)) {
        return false;
    }
    if (written != nullptr) {
        *written = UToneFileIdentity::Of(image, modified);
    }
    return true;
}
