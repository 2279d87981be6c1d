#include "Library/SL/Com/FileDataSource.h"

#include <fstream>
#include <utility>

namespace SL {

namespace {

template <class Base, class Stream>
std::shared_ptr<Base> Open(const std::string& path, std::ios_base::openmode mode)
{
    auto stream = std::make_shared<Stream>();
    stream->open(path, mode);
    if (stream->fail() || !stream->is_open()) {
        return nullptr;
    }
    return stream;
}

} // namespace

CFileDataSource::CFileDataSource(const std::string& path, bool update) : mPath(path), mUpdate(update) {}

CFileDataSource& CFileDataSource::operator=(const CFileDataSource& other)
{
    CFileDataSource copy(other);
    Swap(copy);
    return *this;
}

void CFileDataSource::Swap(CFileDataSource& other) noexcept
{
    mPath.swap(other.mPath);
    std::swap(mUpdate, other.mUpdate);
}

bool CFileDataSource::operator==(const CFileDataSource& other) const
{
    return mPath == other.mPath && mUpdate == other.mUpdate;
}

std::shared_ptr<std::istream> CFileDataSource::CreateInputStream()
{
    return Open<std::istream, std::ifstream>(mPath, std::ios_base::in | std::ios_base::binary);
}

std::shared_ptr<std::ostream> CFileDataSource::CreateOutputStream()
{
    if (mUpdate) {
        return Open<std::ostream, std::fstream>(mPath, std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    }
    return Open<std::ostream, std::ofstream>(mPath,
                                             std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
}

} // namespace SL
