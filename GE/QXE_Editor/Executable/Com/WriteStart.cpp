#include "GE/QXE_Editor/Executable/Com/WriteStart.h"

#include "General/Verso/DeviceFile.h"

#include <cerrno>

CWriteStart::CWriteStart(const std::string& folder) : mFolder(folder), mAtStart(GT::GetVolumeWrites(folder))
{
    errno = 0;
}

std::string CWriteStart::Failure(int error, QXE::ECode otherwise) const
{
    switch (GT::FailedWriteOnDamagedVolume(mFolder, mAtStart, error)) {
    case GT::EDamagedWrite::eTurnedReadOnly:
        return QXE::CodeToText(41);
    case GT::EDamagedWrite::eIoError:
        return QXE::CodeToText(45);
    case GT::EDamagedWrite::eCheckFirst:
        // The refusal came from this thread's last look for such items, which found these.
        return QXE::CodeToText(46, UDeviceFile::LastCardCheckItems());
    case GT::EDamagedWrite::eNone:
        break;
    }
    return QXE::CodeToText(otherwise);
}
