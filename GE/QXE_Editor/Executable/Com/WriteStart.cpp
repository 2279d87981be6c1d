#include "GE/QXE_Editor/Executable/Com/WriteStart.h"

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
        // Where the refusal came from a check of this write, the items it found; none where the
        // error came from elsewhere.
        return QXE::CodeToText(46, mCardCheck.Items());
    case GT::EDamagedWrite::eNone:
        break;
    }
    return QXE::CodeToText(otherwise);
}
