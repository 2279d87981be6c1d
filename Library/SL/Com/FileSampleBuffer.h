#pragma once
// Sample data that stays in a WAV or AIFF file: the located sample area of a
// file (its sources), the writers of the fixed-length header in front of
// streamed data (finalizers), and random-access typed sample buffers whose
// samples are read from or written to the file one at a time.
//
// The located range and frame count never reach past the bytes the file
// really holds, whatever its header claims.

#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/InterchangeFileFormat.h"
#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Com/SampleBuffer.h"
#include "Library/SL/Com/WaveFileFormat.h"

#include <array>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

namespace SL {

class CFileSampleBufferFactory {
public:
    using CFinalizer =
        std::function<bool(const CSampleAttribute&, std::shared_ptr<std::ostream>, const GT::CRange<long>&)>;

    struct CInputSource {
        CInputSource(const CWaveFileFormat& format, const CSampleAttribute& attribute,
                     std::shared_ptr<std::istream> stream, const GT::CRange<long>& range)
            : mFormat(format), mAttribute(attribute), mStream(std::move(stream)), mRange(range)
        {
        }
        CWaveFileFormat mFormat;
        CSampleAttribute mAttribute;
        std::shared_ptr<std::istream> mStream;
        GT::CRange<long> mRange;
    };

    struct COutputSource {
        COutputSource(const CWaveFileFormat& format, const CSampleAttribute& attribute,
                      std::shared_ptr<std::ostream> stream, const GT::CRange<long>& range, CFinalizer finalizer)
            : mFormat(format), mAttribute(attribute), mStream(std::move(stream)), mRange(range),
              mFinalizer(std::move(finalizer))
        {
        }
        CWaveFileFormat mFormat;
        CSampleAttribute mAttribute;
        std::shared_ptr<std::ostream> mStream;
        GT::CRange<long> mRange;
        CFinalizer mFinalizer;
    };

    // Chunk sets that measure the sample data without loading it.
    class CChunkFactory0 : public CIffContainerChunk::IChunkFactory {
    public:
        std::unique_ptr<CIffChunk> Create(const CIffChunk::CFourCharacterCode& id) override;
    };
    class CChunkFactory1 : public CIffContainerChunk::IChunkFactory {
    public:
        std::unique_ptr<CIffChunk> Create(const CIffChunk::CFourCharacterCode& id) override;
    };

    // Header writers: WAV (46 bytes) and AIFF (54 bytes) in front of the data.
    struct CFinalizer0 {
        static bool Finalize(const CSampleAttribute& attribute, std::shared_ptr<std::ostream> stream,
                             const GT::CRange<long>& range);
    };
    struct CFinalizer1 {
        static bool Finalize(const CSampleAttribute& attribute, std::shared_ptr<std::ostream> stream,
                             const GT::CRange<long>& range);
    };

    static std::shared_ptr<CInputSource> CreateInputSourceFromRiffWave(std::shared_ptr<std::istream> stream);
    static std::shared_ptr<CInputSource> CreateInputSourceFromFormAiff(std::shared_ptr<std::istream> stream);
    // Empty when the attribute cannot be written in that file format.
    static std::shared_ptr<COutputSource> CreateOutputSourceFromRiffWave(const CSampleAttribute& attribute,
                                                                         std::shared_ptr<std::ostream> stream);
    static std::shared_ptr<COutputSource> CreateOutputSourceFromFormAiff(const CSampleAttribute& attribute,
                                                                         std::shared_ptr<std::ostream> stream);

    // Whether samples of this attribute can be written as that file format:
    // one of the six stream formats (integers only in AIFF, and not the
    // unsigned 8-bit one, which AIFF readers take as signed), 1 to
    // Private::kMaxChannels channels and a finite positive rate.
    static bool CanWrite(const CSampleAttribute& attribute, const CWaveFileFormat& format);

    // Opens the located sample data of a WAV or AIFF file: WAV is tested
    // first, and a file it recognises is not tried as AIFF.
    static std::shared_ptr<CInputSource> OpenInputSource(const std::string& path);
    // Creates (or empties) the file at path for samples of this attribute in
    // that file format; null, with no file touched, when CanWrite refuses.
    static std::shared_ptr<COutputSource> OpenOutputSource(const CSampleAttribute& attribute, const std::string& path,
                                                           const CWaveFileFormat& format);

    std::shared_ptr<ISampleBuffer> Create(const std::string& path);
    std::shared_ptr<ISampleBuffer> Create(const CSampleAttribute& attribute, const std::string& path,
                                          const CWaveFileFormat& format);
    std::shared_ptr<ISampleBuffer> CreateInputSampleBuffer(const CInputSource& source);
    std::shared_ptr<ISampleBuffer> CreateOutputSampleBuffer(const COutputSource& source);
};

// The file side of a file sample buffer.
class IFileSampleBufferMixin {
public:
    virtual ~IFileSampleBufferMixin() = default;
    virtual const CWaveFileFormat& GetFileFormat() const = 0;
    // Writes the header for the bytes from the start of the data to the
    // write position; false on an input buffer.
    virtual bool Finalize() = 0;
    virtual std::shared_ptr<std::istream> GetInputStream() = 0;
    virtual std::shared_ptr<std::ostream> GetOutputStream() = 0;
    virtual const GT::CRange<long>& GetStreamPositionRange() const = 0;
};

// Reads one sample at its own absolute offset, so that locators sharing the
// stream never disturb one another.
template <int N>
class CInputFileSampleLocator : public ISampleLocator {
public:
    static constexpr int sBytes = Private::BytesPerSample(N);

    CInputFileSampleLocator(std::shared_ptr<std::istream> stream, long position)
        : mStream(std::move(stream)), mPosition(position)
    {
        mStream->clear();
    }
    CInputFileSampleLocator(const CInputFileSampleLocator&) = default;

    CInputFileSampleLocator* Clone() const override { return new CInputFileSampleLocator(*this); }
    using ISampleLocator::Equals;
    unsigned char* Current() override
    {
        if (!mPending) {
            if (mPosition >= 0 && static_cast<std::int64_t>(mStream->tellg()) != mPosition) {
                mStream->seekg(static_cast<std::streamoff>(mPosition), std::ios_base::beg);
            }
            if (mPosition >= 0) {
                mStream->read(reinterpret_cast<char*>(mSample.data()), sBytes);
            }
            mPending = true;
        }
        return mSample.data();
    }
    void Increment(long bytes) override
    {
        mPosition += bytes;
        mPending = false;
    }
    bool Equals(const ISampleLocator& other) const override
    {
        return mPosition == dynamic_cast<const CInputFileSampleLocator&>(other).mPosition;
    }
    long GetPosition() const { return mPosition; }

private:
    std::shared_ptr<std::istream> mStream;
    long mPosition;
    std::array<unsigned char, sBytes> mSample{};
    bool mPending = false;
};

// Hands out a place for one sample and writes it at its own absolute offset
// when the locator moves on.
template <int N>
class COutputFileSampleLocator : public ISampleLocator {
public:
    static constexpr int sBytes = Private::BytesPerSample(N);

    COutputFileSampleLocator(std::shared_ptr<std::ostream> stream, long position)
        : mStream(std::move(stream)), mPosition(position)
    {
        mStream->clear();
    }
    COutputFileSampleLocator(const COutputFileSampleLocator&) = default;

    COutputFileSampleLocator* Clone() const override { return new COutputFileSampleLocator(*this); }
    using ISampleLocator::Equals;
    unsigned char* Current() override
    {
        if (!mPending) {
            mPending = true;
            mPosition += sBytes;
        }
        return mSample.data();
    }
    void Increment(long bytes) override
    {
        if (mPending) {
            const long at = mPosition - sBytes;
            if (at >= 0) {
                if (static_cast<std::int64_t>(mStream->tellp()) != at) {
                    mStream->seekp(static_cast<std::streamoff>(at), std::ios_base::beg);
                }
                mStream->write(reinterpret_cast<const char*>(mSample.data()), sBytes);
            }
            mPosition += bytes - sBytes;
        } else {
            mPosition += bytes;
        }
        mPending = false;
    }
    bool Equals(const ISampleLocator& other) const override
    {
        return mPosition == dynamic_cast<const COutputFileSampleLocator&>(other).mPosition;
    }
    long GetPosition() const { return mPosition; }

private:
    std::shared_ptr<std::ostream> mStream;
    long mPosition;
    std::array<unsigned char, sBytes> mSample{};
    bool mPending = false;
};

template <int N>
class CFileSampleBuffer : public ASampleBuffer<N>, public IFileSampleBufferMixin {
public:
    using CFinalizer = CFileSampleBufferFactory::CFinalizer;

    CFileSampleBuffer(const CWaveFileFormat& format, const CSampleAttribute& attribute,
                      std::shared_ptr<std::istream> stream, const GT::CRange<long>& range)
        : ASampleBuffer<N>(attribute), mFormat(format), mInputStream(std::move(stream)), mRange(range)
    {
        if (mInputStream) {
            mInputStream->seekg(static_cast<std::streamoff>(mRange.begin), std::ios_base::beg);
        }
    }
    CFileSampleBuffer(const CWaveFileFormat& format, const CSampleAttribute& attribute,
                      std::shared_ptr<std::ostream> stream, const GT::CRange<long>& range, CFinalizer finalizer)
        : ASampleBuffer<N>(attribute), mFormat(format), mOutputStream(std::move(stream)), mRange(range),
          mFinalizer(std::move(finalizer))
    {
        if (mOutputStream) {
            mOutputStream->seekp(static_cast<std::streamoff>(mRange.begin), std::ios_base::beg);
        }
    }
    // A written file always gets its header, also when nobody asked for it.
    ~CFileSampleBuffer() override
    {
        if (mOutputStream && mFinalizer && !mFinalized) {
            Finalize();
        }
    }

    bool IsSequential() const override { return false; }
    unsigned char* Begin() override { return nullptr; }
    unsigned char* End() override { return nullptr; }
    unsigned char* At(long) override { return nullptr; }
    long LowerBound() const override { return mRange.begin; }
    // The end of the last whole frame: a file whose sample data end in part
    // of a frame would otherwise give end iterators that a walk never meets.
    long UpperBound() const override
    {
        const long frameBytes = long(this->mAttribute.mChannelCount) * Private::BytesPerSample(N);
        const long distance = Distance();
        return frameBytes <= 0 || distance <= 0 ? mRange.begin : mRange.begin + distance / frameBytes * frameBytes;
    }
    long Distance() const override { return mRange.end - mRange.begin; }
    std::shared_ptr<ISampleLocator> CreateLocator(long position) override
    {
        if (mInputStream) {
            return std::make_shared<CInputFileSampleLocator<N>>(mInputStream, position);
        }
        if (mOutputStream) {
            return std::make_shared<COutputFileSampleLocator<N>>(mOutputStream, position);
        }
        return nullptr;
    }

    const CWaveFileFormat& GetFileFormat() const override { return mFormat; }
    const GT::CRange<long>& GetStreamPositionRange() const override { return mRange; }
    std::shared_ptr<std::istream> GetInputStream() override { return mInputStream; }
    std::shared_ptr<std::ostream> GetOutputStream() override { return mOutputStream; }

    bool Finalize() override
    {
        if (!mOutputStream || !mFinalizer) {
            return false;
        }
        mOutputStream->clear();
        mOutputStream->seekp(0, std::ios_base::end);
        std::int64_t end = static_cast<std::int64_t>(mOutputStream->tellp());
        if (end < mRange.begin) {
            end = mRange.begin;
        }
        if (end > std::numeric_limits<std::int32_t>::max()) {
            end = std::numeric_limits<std::int32_t>::max();
        }
        mFinalized = true;
        return mFinalizer(this->mAttribute, mOutputStream, GT::CRange<long>(mRange.begin, static_cast<long>(end)));
    }

protected:
    // Peak levels need no end iterator, which would move a shared stream.
    long WholeFrameCount() const override { return ASampleBuffer<N>::WholeFrameCount(); }

private:
    CWaveFileFormat mFormat;
    std::shared_ptr<std::istream> mInputStream;
    std::shared_ptr<std::ostream> mOutputStream;
    GT::CRange<long> mRange;
    CFinalizer mFinalizer;
    bool mFinalized = false;
};

} // namespace SL
