#pragma once
// The IFF chunk model: chunks of a four-character id, a 32-bit body size, the
// body and a pad byte after an odd body, in either byte order, on seekable
// standard streams. WAV and AIFF files are built on it.
//
// Every byte read here comes from a file the user picked: sizes and counts are
// checked against what the chunk and the stream really hold before anything is
// sized from them, and offsets are computed in 64 bits.

#include "Library/GT/Com/Endian.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace SL {

// Something that reads itself from and writes itself to a byte stream.
class IStreamable {
public:
    virtual ~IStreamable() = default;
    virtual bool Read(std::istream& is) = 0;
    virtual bool Write(std::ostream& os) = 0;
};

// A whole file object: adds a test that leaves the stream as it was.
class IDto : public virtual IStreamable {
public:
    // Saves a stream's read position and state flags and restores both when it
    // ends, so that another file object can test the same stream next.
    class CStreamJanitor {
    public:
        explicit CStreamJanitor(std::istream& is);
        ~CStreamJanitor();
        CStreamJanitor(const CStreamJanitor&) = delete;
        CStreamJanitor& operator=(const CStreamJanitor&) = delete;

    private:
        std::istream& mStream;
        std::streampos mPosition;
        std::ios_base::iostate mState;
    };

    virtual bool CanRead(std::istream& is) const = 0;
};

class CIffChunk : public GT::CEndianed, public virtual IStreamable {
public:
    // A chunk id or form type.
    class CFourCharacterCode : public virtual IStreamable {
    public:
        CFourCharacterCode() = default;
        CFourCharacterCode(const std::string& code);
        CFourCharacterCode(const char* code);
        CFourCharacterCode(const CFourCharacterCode& other);
        CFourCharacterCode& operator=(const CFourCharacterCode& other);
        ~CFourCharacterCode() override = default;

        void Swap(CFourCharacterCode& other) noexcept;
        bool operator==(const CFourCharacterCode& other) const;
        operator std::string() const;
        const std::string& GetString() const;

        // Reads exactly four bytes; the code is those bytes up to the first NUL.
        bool Read(std::istream& is) override;
        // Writes four bytes; a shorter code is padded with spaces.
        bool Write(std::ostream& os) override;

    private:
        std::string mCode;
    };

    class CHeader : public GT::CEndianed, public virtual IStreamable {
    public:
        static const unsigned char sPaddingByte;

        explicit CHeader(GT::CEndianness::EEndian endian);
        CHeader(GT::CEndianness::EEndian endian, const CFourCharacterCode& id);
        CHeader(const CHeader& other);
        // Copies id, size and position; each header keeps its own byte order.
        CHeader& operator=(const CHeader& other);
        ~CHeader() override = default;
        void Swap(CHeader& other) noexcept;

        bool Read(std::istream& is) override;
        bool Write(std::ostream& os) override;

        CFourCharacterCode GetId() const { return mId; }
        std::int32_t GetSize() const { return mSize; }
        void SetSize(std::int32_t size) { mSize = size; }
        std::int32_t GetPosition() const { return mPosition; }
        void SetPosition(std::int32_t position) { mPosition = position; }
        // One past the last body byte, without the pad byte.
        std::int64_t GetEnd() const { return std::int64_t(mPosition) + mSize; }

        bool Includes(std::int64_t offset) const;
        bool Includes(const CHeader& inner) const;
        bool SeekGetToNextChunk(std::istream& is) const;
        bool SeekPutToNextChunk(std::ostream& os);

    private:
        CFourCharacterCode mId;
        std::int32_t mSize = 0;
        std::int32_t mPosition = 0;
    };

    CIffChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id);
    ~CIffChunk() override;
    CIffChunk(const CIffChunk&) = delete;
    CIffChunk& operator=(const CIffChunk&) = delete;

    bool ReadHeader(std::istream& is);
    bool Read(std::istream& is) override;
    bool Write(std::ostream& os) override;
    virtual bool ReadBody(std::istream& is) = 0;
    virtual bool WriteBody(std::ostream& os) = 0;

    const CHeader& GetHeader() const { return *mHeader; }
    CHeader& GetHeader() { return *mHeader; }

private:
    std::unique_ptr<CHeader> mHeader;
};

// A chunk whose body is an optional form type followed by child chunks.
class CIffContainerChunk : public CIffChunk, public std::vector<std::shared_ptr<CIffChunk>> {
public:
    // Maps a chunk id to a fresh chunk of the class that reads it; nothing for
    // an id it does not know, so that the chunk is skipped.
    class IChunkFactory {
    public:
        virtual ~IChunkFactory() = default;
        virtual std::unique_ptr<CIffChunk> Create(const CFourCharacterCode& id) = 0;
    };

    CIffContainerChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id,
                       std::shared_ptr<IChunkFactory> factory);
    CIffContainerChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id,
                       const CFourCharacterCode& formType, std::shared_ptr<IChunkFactory> factory);
    ~CIffContainerChunk() override;

    bool ReadFormType(std::istream& is);
    bool WriteFormType(std::ostream& os);
    bool Read(std::istream& is) override;
    bool ReadBody(std::istream& is) override;
    bool WriteBody(std::ostream& os) override;

    // The first child with that id, or null; the container keeps it.
    CIffChunk* Find(const CFourCharacterCode& id) const;
    const CFourCharacterCode& GetFormType() const { return mFormType; }
    const std::shared_ptr<IChunkFactory>& GetFactory() const { return mFactory; }

    // Bytes a container takes before its first child: id, size, form type.
    static std::int32_t GetByteSize() { return 12; }

private:
    CFourCharacterCode mFormType;
    std::shared_ptr<IChunkFactory> mFactory;
};

// A raw body that is either held in memory or only measured and skipped.
class CStreamableData : public virtual IStreamable {
public:
    explicit CStreamableData(bool load);
    ~CStreamableData() override = default;

    bool Read(std::istream& is) override;
    bool Write(std::ostream& os) override;
    virtual std::int64_t GetReadSize() const = 0;

    bool IsLoad() const { return mLoad; }
    // Where the body began in the stream it was read from (-1 before a read, or when the stream
    // could not tell), so that a reader can come back for bytes it did not load.
    std::int64_t GetBodyOffset() const { return mBodyOffset; }
    std::uint32_t GetSize() const;
    void SetSize(std::uint32_t size);
    const std::shared_ptr<std::vector<unsigned char>>& GetData() const { return mData; }
    void SetData(std::shared_ptr<std::vector<unsigned char>> data);

private:
    bool mLoad;
    std::uint32_t mSize = 0;
    std::int64_t mBodyOffset = -1;
    std::shared_ptr<std::vector<unsigned char>> mData;
};

class CIffDataChunk : public CIffChunk, public CStreamableData {
public:
    CIffDataChunk(GT::CEndianness::EEndian endian, const CFourCharacterCode& id, bool load);
    ~CIffDataChunk() override = default;

    bool Read(std::istream& is) override { return CIffChunk::Read(is); }
    bool Write(std::ostream& os) override { return CIffChunk::Write(os); }
    bool ReadBody(std::istream& is) override { return CStreamableData::Read(is); }
    bool WriteBody(std::ostream& os) override { return CStreamableData::Write(os); }
    std::int64_t GetReadSize() const override { return GetHeader().GetSize(); }
};

// Walks the children of one container on one input stream.
class CChunkIterator {
public:
    explicit CChunkIterator(std::istream& is);
    ~CChunkIterator();
    CChunkIterator(const CChunkIterator&) = delete;
    CChunkIterator& operator=(const CChunkIterator&) = delete;

    bool Initialize(CIffContainerChunk& container);
    void First();
    void Next();
    std::unique_ptr<CIffChunk::CHeader> PeekHeader();
    bool GetChunkHeader(std::unique_ptr<CIffChunk::CHeader>& out) const;
    bool GetChunk(std::unique_ptr<CIffChunk>& out);
    std::ios_base::iostate GetState() const { return mState; }

private:
    std::istream& mStream;
    CIffContainerChunk* mContainer = nullptr;
    std::unique_ptr<CIffChunk::CHeader> mCurrent;
    std::ios_base::iostate mState = std::ios_base::failbit;
};

// A whole file as its top container chunk T.
template <class T>
class CIffDto : public T, public IDto {
public:
    explicit CIffDto(std::shared_ptr<CIffContainerChunk::IChunkFactory> factory) : T(std::move(factory)) {}

    bool Read(std::istream& is) override { return T::Read(is); }
    bool Write(std::ostream& os) override { return CIffChunk::Write(os); }

    bool CanRead(std::istream& is) const override
    {
        CStreamJanitor janitor(is);
        T probe(this->GetFactory());
        CChunkIterator iterator(is);
        return iterator.Initialize(probe) && !is.fail();
    }
};

namespace Private {

// Bytes from the read position to the end of the stream; -1 when unknown.
// Leaves the position and state as they were.
std::int64_t StreamBytesLeft(std::istream& is);

// Fixed-width fields in a stated byte order.
template <class T>
void ReadField(std::istream& is, GT::CEndianness::EEndian endian, T& value)
{
    GT::CEndianedStreamUtilities(endian).Read(is, value);
}

template <class T>
void WriteField(std::ostream& os, GT::CEndianness::EEndian endian, const T& value)
{
    GT::CEndianedStreamUtilities(endian).Write(os, value);
}

} // namespace Private
} // namespace SL
