#pragma once
// The message for a write into a song's folder that failed. The folder's volume is asked as the
// write begins, so that a card that turns read-only under the write, as the kernel's FAT driver
// sets a card it finds damaged, is told apart from one mounted read-only from the start, whose
// write-protect switch the ordinary message names.

#include "GE/QXE_Editor/Executable/Com/TextCode.h"
#include "General/Verso/DeviceFile.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <string>

class CWriteStart {
public:
    // Asks the folder's volume, and clears errno so that the error a failed write leaves is its own;
    // the items a check of the card refuses over while it lives are this write's (see
    // UDeviceFile::StCardCheckItems).
    explicit CWriteStart(const std::string& folder);

    // The text for the write that failed, given the errno it left. On a damaged card it says how
    // the card failed and what mends it (see GT::EDamagedWrite): a card turned read-only has been
    // given up by the system, and every later write fails until it is checked (41); a card that
    // answered with an I/O error still takes writes, but its file system may be damaged (45); and
    // where the file layer refused to write anything, the items it refused over follow the text,
    // one a line, as the song's folder lists them (46): a card check cannot always tell such an
    // item from a sound one, and the musician deletes one the check leaves. Otherwise the text of
    // otherwise.
    std::string Failure(int error, QXE::ECode otherwise) const;

private:
    std::string mFolder;
    GT::EVolumeWrites mAtStart;
    UDeviceFile::StCardCheckItems mCardCheck;
};
