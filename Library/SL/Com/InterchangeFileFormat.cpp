/*
 * Reads and writes chunks laid out as a four-character id, a 32-bit size in the chunk's byte
 * order, and a body padded to an even length. Each header records the stream offset of its body.
 * Writing uses that offset to seek back and patch in the real size once the body is out. Every
 * offset and chunk end is held within the 32-bit range. A container reads its children through
 * CChunkIterator: it peeks each header, checks it lies inside the container, rewinds, and lets the
 * factory's chunk read itself. CStreamableData either loads a body or only measures and skips it.
 */
#include "Library/SL/Com/InterchangeFileFormat.h"

#include <limits>
#include <utility>

namespace SL {

namespace {

// Header positions are stored as int32, so every body offset and chunk end is checked against this
// bound.
constexpr std::int64_t kMaxChunkOffset = std::numeric_limits<std::int32_t>::max();

// tellg as a 64-bit offset; -1 when the stream cannot tell.
std::int64_t TellGet(std::istream& is)
{
    return static_cast<std::int64_t>(is.tellg());
}

std::int64_t TellPut(std::ostream& os)
{
    return static_cast<std::int64_t>(os.tellp());
}

} // namespace

namespace Private {

// Finds the length by seeking to the end and back. The flags are cleared before the seek back,
// since a seek on a failed stream does nothing. Returns -1, with the position restored, when the
// stream has failed or cannot report an offset.
std::int64_t StreamBytesLeft(std::istream& is)
{
    if (is.fail()) {
        return -1;
    }
    const std::streampos here = is.tellg();
    if (here == std::streampos(-1)) {
        return -1;
    }
    is.seekg(0, std::ios_base::end);
    const std::streampos end = is.tellg();
    is.clear();
    is.seekg(here);
    if (end == std::streampos(-1) || is.fail()) {
        is.clear();
        is.seekg(here);
        return -1;
    }
    return static_cast<std::int64_t>(end) - static_cast<std::int64_t>(here);
}

} // namespace Private

// ---- IDto::CStreamJanitor ------------------------------------------------------------

IDto::CStreamJanitor::CStreamJanitor(std::istream& is)
    : mStream(is), mPosition(is.tellg()), mState(is.rdstate())
{
}

IDto::CStreamJanitor::~CStreamJanitor()
{
    // A failed stream ignores seeks: clear first, then seek, then put the saved
    // flags back.
    mStream.clear();
    // A stream that could not report its offset at construction is not moved; only its flags are
    // put back.
    if (mPosition != std::streampos(-1)) {
        mStream.seekg(mPosition);
    }
    mStream.clear(mState);
}

// ---- CIffChunk::CFourCharacterCode ----------------------------------------------------

CIffChunk::CFourCharacterCode::CFourCharacterCode(const std::string& code) : mCode(code) {}

CIffChunk::CFourCharacterCode::CFourCharacterCode(const char* code) : mCode(code) {}

CIffChunk::CFourCharacterCode::CFourCharacterCode(const CFourCharacterCode& other)
    : IStreamable(), mCode(other.mCode)
{
}

CIffChunk::CFourCharacterCode& CIffChunk::CFourCharacterCode::operator=(const CFourCharacterCode& other)
{
    CFourCharacterCode copy(other);
    Swap(copy);
    return *this;
}

void CIffChunk::CFourCharacterCode::Swap(CFourCharacterCode& other) noexcept
{
    mCode.swap(other.mCode);
}

bool CIffChunk::CFourCharacterCode::operator==(const CFourCharacterCode& other) const
{
    return this == &other || mCode == other.mCode;
}

CIffChunk::CFourCharacterCode::operator std::string() const
{
    return mCode;
}

const std::string& CIffChunk::CFourCharacterCode::GetString() const
{
    return mCode;
}

bool CIffChunk::CFourCharacterCode::Read(std::istream& is)
{
    // Reading stops at the first NUL, so a code padded with NULs reads back shorter. Write pads
    // short codes with spaces instead. The result reflects only the stream state.
    char bytes[4] = {0, 0, 0, 0};
    is.read(bytes, 4);
    std::string code;
    for (char c : bytes) {
        if (c == '\0') {
            break;
        }
        code.push_back(c);
    }
    mCode.swap(code);
    return !is.fail();
}

bool CIffChunk::CFourCharacterCode::Write(std::ostream& os)
{
    char bytes[4] = {' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < mCode.size() && i < 4; ++i) {
        bytes[i] = mCode[i];
    }
    os.write(bytes, 4);
    return !os.fail();
}

// ---- CIffChunk::CHeader ---------------------------------------------------------------

const unsigned char CIffChunk::CHeader::sPaddingByte = 0xFF;

CIffChunk::CHeader::CHeader(GT::CEndianness::EEndian endian) : GT::CEndianed(endian) {}

CIffChunk::CHeader::CHeader(GT::CEndianness::EEndian endian, const CFourCharacterCode& id)
    : GT::CEndianed(endian), mId(id)
{
}

CIffChunk::CHeader::CHeader(const CHeader& other)
    : IStreamable(), GT::CEndianed(other), mId(other.mId), mSize(other.mSize), mPosition(other.mPosition)
{
}

CIffChunk::CHeader& CIffChunk::CHeader::operator=(const CHeader& other)
{
    // Only the id, size and position are copied; this header keeps its own byte order.
    if (this != &other) {
        mId = other.mId;
        mSize = other.mSize;
        mPosition = other.mPosition;
    }
    return *this;
}

void CIffChunk::CHeader::Swap(CHeader& other) noexcept
{
    mId.Swap(other.mId);
    std::swap(mSize, other.mSize);
    std::swap(mPosition, other.mPosition);
}

bool CIffChunk::CHeader::Read(std::istream& is)
{
    if (!mId.Read(is)) {
        return false;
    }
    std::int32_t size = 0;
    Private::ReadField(is, GetEndian(), size);
    if (is.fail()) {
        return false;
    }
    // The recorded position is the body offset, just past the 8 header bytes. SeekPutToNextChunk
    // and the iterator measure from it.
    const std::int64_t position = TellGet(is);
    mSize = size;
    // An offset beyond the 32-bit range is recorded as negative and refused by
    // every reader.
    mPosition = (position < 0 || position > kMaxChunkOffset) ? -1 : static_cast<std::int32_t>(position);
    return true;
}

bool CIffChunk::CHeader::Write(std::ostream& os)
{
    if (!mId.Write(os)) {
        return false;
    }
    Private::WriteField(os, GetEndian(), mSize);
    if (os.fail()) {
        return false;
    }
    // The body offset is kept so that SeekPutToNextChunk can overwrite the size field, four bytes
    // before it, once the body is written.
    const std::int64_t position = TellPut(os);
    if (position < 0 || position > kMaxChunkOffset) {
        os.setstate(std::ios_base::failbit);
        return false;
    }
    mPosition = static_cast<std::int32_t>(position);
    return true;
}

bool CIffChunk::CHeader::Includes(std::int64_t offset) const
{
    // The range is half-open: the body offset is inside it and the end offset is not.
    return mPosition <= offset && offset < GetEnd();
}

bool CIffChunk::CHeader::Includes(const CHeader& inner) const
{
    return inner.mPosition >= mPosition && inner.GetEnd() <= GetEnd();
}

bool CIffChunk::CHeader::SeekGetToNextChunk(std::istream& is) const
{
    std::int64_t next = GetEnd();
    // An odd size is followed by one pad byte, which is skipped. After a 5-byte body the next
    // header starts 6 bytes past the body.
    if (mSize % 2 != 0) {
        ++next;
    }
    is.seekg(static_cast<std::streamoff>(next), std::ios_base::beg);
    return !is.fail();
}

bool CIffChunk::CHeader::SeekPutToNextChunk(std::ostream& os)
{
    const std::int64_t end = TellPut(os);
    if (end < 0 || os.fail()) {
        os.setstate(std::ios_base::failbit);
        return false;
    }
    // The size is what was written since the body offset. Example: a body at 108 and a put
    // position of 113 give size 5, written at 104. The pad byte then goes at 113 and is not
    // counted in the size.
    const std::int64_t size = end - mPosition;
    if (size < 0 || size > kMaxChunkOffset) {
        os.setstate(std::ios_base::failbit);
        return false;
    }
    os.seekp(static_cast<std::streamoff>(mPosition) - 4, std::ios_base::beg);
    const std::int32_t size32 = static_cast<std::int32_t>(size);
    Private::WriteField(os, GetEndian(), size32);
    os.seekp(static_cast<std::streamoff>(end), std::ios_base::beg);
    if (os.fail()) {
        return false;
    }
    mSize = size32;
    if (size32 % 2 != 0) {
        os.put(static_cast<char>(sPaddingByte));
    }
    return !os.fail();
}

// ---- CIffChunk --------------------------------------------------------------------------

CIffChunk::CIffChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id)
    : GT::CEndianed(endian), mHeader(std::make_unique<CHeader>(endian, id))
{
}

CIffChunk::~CIffChunk() = default;

bool CIffChunk::ReadHeader(std::istream& is)
{
    // Reading into a fresh header leaves the current one unchanged when the read or a check fails.
    // A chunk whose id differs from the expected one is refused.
    CHeader fresh(GetEndian());
    if (!fresh.Read(is)) {
        return false;
    }
    if (fresh.GetSize() < 0 || fresh.GetPosition() < 0 || fresh.GetEnd() > kMaxChunkOffset) {
        return false;
    }
    if (!(fresh.GetId() == mHeader->GetId())) {
        return false;
    }
    *mHeader = fresh;
    return true;
}

bool CIffChunk::Read(std::istream& is)
{
    return ReadHeader(is) && ReadBody(is);
}

bool CIffChunk::Write(std::ostream& os)
{
    // The header goes first, so that its body offset is known when the size is patched after the
    // body.
    return mHeader->Write(os) && WriteBody(os) && mHeader->SeekPutToNextChunk(os);
}

// ---- CIffContainerChunk -------------------------------------------------------------

CIffContainerChunk::CIffContainerChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id,
                                       std::shared_ptr<IChunkFactory> factory)
    : CIffChunk(endian, id), mFactory(std::move(factory))
{
}

CIffContainerChunk::CIffContainerChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id,
                                       const CFourCharacterCode& formType,
                                       std::shared_ptr<IChunkFactory> factory)
    : CIffChunk(endian, id), mFormType(formType), mFactory(std::move(factory))
{
}

CIffContainerChunk::~CIffContainerChunk() = default;

bool CIffContainerChunk::ReadFormType(std::istream& is)
{
    // An empty form type means the container has no form-type field, so nothing is read.
    if (mFormType.GetString().empty()) {
        return true;
    }
    CFourCharacterCode read;
    return read.Read(is) && read == mFormType && !is.fail();
}

bool CIffContainerChunk::WriteFormType(std::ostream& os)
{
    if (mFormType.GetString().empty()) {
        return true;
    }
    return mFormType.Write(os);
}

bool CIffContainerChunk::ReadBody(std::istream&)
{
    // A container is read only through Read, which walks its children; ReadBody alone fails.
    return false;
}

bool CIffContainerChunk::WriteBody(std::ostream& os)
{
    if (!WriteFormType(os)) {
        return false;
    }
    for (const auto& child : *this) {
        // Null children are skipped, and each child writes and patches its own header.
        if (child && !child->Write(os)) {
            return false;
        }
    }
    return true;
}

bool CIffContainerChunk::Read(std::istream& is)
{
    CChunkIterator iterator(is);
    if (!iterator.Initialize(*this)) {
        return false;
    }
    // The loop ends when the state stops being good, either at the container's end or on a header
    // that fails to peek, and both cases return true. Only a child whose read fails makes Read
    // return false.
    for (iterator.First(); iterator.GetState() == std::ios_base::goodbit; iterator.Next()) {
        std::unique_ptr<CIffChunk> chunk;
        if (!iterator.GetChunk(chunk)) {
            return false;
        }
        // A missing factory, or an id the factory does not build, gives a null chunk, which is
        // left out.
        if (chunk) {
            push_back(std::shared_ptr<CIffChunk>(std::move(chunk)));
        }
    }
    return true;
}

CIffChunk* CIffContainerChunk::Find(const CFourCharacterCode& id) const
{
    for (const auto& child : *this) {
        if (child && child->GetHeader().GetId() == id) {
            return child.get();
        }
    }
    return nullptr;
}

// ---- CStreamableData --------------------------------------------------------------------

CStreamableData::CStreamableData(bool load)
    : mLoad(load), mData(std::make_shared<std::vector<unsigned char>>())
{
}

std::uint32_t CStreamableData::GetSize() const
{
    // A loaded body's size is its buffer's size. An unloaded body's size is the one measured at
    // read time, or the one set.
    return mLoad ? static_cast<std::uint32_t>(mData->size()) : mSize;
}

void CStreamableData::SetSize(std::uint32_t size)
{
    if (mLoad) {
        mData->resize(size);
    } else {
        mSize = size;
    }
}

void CStreamableData::SetData(std::shared_ptr<std::vector<unsigned char>> data)
{
    // A null argument is replaced by an empty vector, so mData is never null.
    mData = data ? std::move(data) : std::make_shared<std::vector<unsigned char>>();
}

bool CStreamableData::Read(std::istream& is)
{
    const std::int64_t size = GetReadSize();
    if (size < 0 || size > kMaxChunkOffset || is.fail()) {
        is.setstate(std::ios_base::failbit);
        return false;
    }
    mBodyOffset = TellGet(is);
    if (mLoad) {
        // Never size a buffer from a field the file does not back with bytes.
        const std::int64_t left = Private::StreamBytesLeft(is);
        if (left < size) {
            is.setstate(std::ios_base::failbit);
            return false;
        }
        mData->assign(static_cast<std::size_t>(size), 0);
        if (size > 0) {
            is.read(reinterpret_cast<char*>(mData->data()), static_cast<std::streamsize>(size));
        }
    } else {
        // A body cut short by the end of the file is skipped to that end, and measured as
        // what is really there: a declared size is never believed beyond the file.
        const std::int64_t left = Private::StreamBytesLeft(is);
        // Example: a declared size of 1000 with 600 bytes left records 600 and leaves the stream
        // at its end. When the length is unknown (-1), the declared size is used.
        mSize = static_cast<std::uint32_t>(left >= 0 && left < size ? left : size);
        if (left >= 0 && left < size) {
            is.seekg(0, std::ios_base::end);
        } else {
            is.seekg(static_cast<std::streamoff>(size), std::ios_base::cur);
        }
    }
    return !is.fail();
}

bool CStreamableData::Write(std::ostream& os)
{
    if (mLoad) {
        if (!mData->empty()) {
            os.write(reinterpret_cast<const char*>(mData->data()), static_cast<std::streamsize>(mData->size()));
        }
    } else {
        // An unloaded body is not written; the put position just moves past mSize bytes.
        os.seekp(static_cast<std::streamoff>(mSize), std::ios_base::cur);
    }
    return !os.fail();
}

// ---- CIffDataChunk ------------------------------------------------------------------------

CIffDataChunk::CIffDataChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id, bool load)
    : CIffChunk(endian, id), CStreamableData(load)
{
}

// ---- CChunkIterator ----------------------------------------------------------------------

CChunkIterator::CChunkIterator(std::istream& is) : mStream(is) {}

CChunkIterator::~CChunkIterator() = default;

bool CChunkIterator::Initialize(CIffContainerChunk& container)
{
    mContainer = &container;
    mCurrent.reset();
    mState = std::ios_base::failbit;
    // The state stays failed until First positions the iterator at the first child.
    return container.ReadHeader(mStream) && container.ReadFormType(mStream);
}

void CChunkIterator::First()
{
    mCurrent.reset();
    mState = std::ios_base::failbit;
    if (!mContainer) {
        return;
    }
    const CIffChunk::CHeader& header = mContainer->GetHeader();
    std::int64_t start = header.GetPosition();
    if (!mContainer->GetFormType().GetString().empty()) {
        // Children start after the 4-byte form type when there is one.
        start += 4;
    }
    mStream.seekg(static_cast<std::streamoff>(start), std::ios_base::beg);
    if (mStream.fail()) {
        return;
    }
    if (header.Includes(start)) {
        mCurrent = PeekHeader();
        mState = mCurrent ? std::ios_base::goodbit : std::ios_base::failbit;
    } else {
        // An empty container body ends iteration at once.
        mState = std::ios_base::failbit | std::ios_base::eofbit;
    }
}

void CChunkIterator::Next()
{
    if (mState != std::ios_base::goodbit || !mCurrent || !mContainer) {
        return;
    }
    if (!mCurrent->SeekGetToNextChunk(mStream)) {
        mCurrent.reset();
        mState |= std::ios_base::failbit;
        return;
    }
    const std::int64_t here = TellGet(mStream);
    mCurrent.reset();
    if (here >= 0 && mContainer->GetHeader().Includes(here)) {
        mCurrent = PeekHeader();
        mState = mCurrent ? std::ios_base::goodbit : std::ios_base::failbit;
    } else {
        // Leaving the container's body ends iteration. Since goodbit is zero, the state now holds
        // only eofbit.
        mState |= std::ios_base::eofbit;
    }
}

std::unique_ptr<CIffChunk::CHeader> CChunkIterator::PeekHeader()
{
    if (!mContainer) {
        return nullptr;
    }
    auto header = std::make_unique<CIffChunk::CHeader>(mContainer->GetEndian());
    if (!header->Read(mStream)) {
        return nullptr;
    }
    // A child that does not lie within its container's body is refused, which ends iteration with
    // failbit.
    if (header->GetSize() < 0 || header->GetPosition() < 0 || header->GetEnd() > kMaxChunkOffset
        || !mContainer->GetHeader().Includes(*header)) {
        return nullptr;
    }
    // Rewinds over the 8 header bytes so that the chunk built from this header can read the header
    // itself.
    mStream.seekg(-8, std::ios_base::cur);
    if (mStream.fail()) {
        return nullptr;
    }
    return header;
}

bool CChunkIterator::GetChunkHeader(std::unique_ptr<CIffChunk::CHeader>& out) const
{
    if (mState != std::ios_base::goodbit || !mCurrent) {
        return false;
    }
    // Hands out a copy, so the caller cannot change the iterator's current header.
    out = std::make_unique<CIffChunk::CHeader>(*mCurrent);
    return true;
}

bool CChunkIterator::GetChunk(std::unique_ptr<CIffChunk>& out)
{
    out.reset();
    if (mState != std::ios_base::goodbit || !mCurrent || !mContainer) {
        return false;
    }
    const auto& factory = mContainer->GetFactory();
    if (!factory) {
        return true;
    }
    std::unique_ptr<CIffChunk> chunk = factory->Create(mCurrent->GetId());
    if (!chunk) {
        return true;
    }
    if (chunk->Read(mStream)) {
        const std::int64_t here = TellGet(mStream);
        // A chunk that fails to read, or reads past its header's end, is refused, and GetChunk
        // returns false.
        if (here >= 0 && here <= mCurrent->GetEnd()) {
            out = std::move(chunk);
            return true;
        }
    }
    return false;
}

} // namespace SL
