#pragma once
// Streams the interleaved samples of a WAV or AIFF file one at a time, reading
// or writing the file as it goes, without holding the sample data in memory.
// Samples are delivered in the platform's byte order.

#include "Library/SL/Com/FileSampleBuffer.h"
#include "Library/SL/Com/SampleByteLayout.h"
#include "Library/SL/Com/SampleIterator.h"

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace SL {

template <int N>
class CFileInputSampleIterator : public ITypedInputSampleIterator<N> {
public:
    using CSample = typename CSampleTraits<N>::CSample;
    static constexpr int sBytes = Private::BytesPerSample(N);

    CFileInputSampleIterator(const CSampleAttribute& attribute, std::shared_ptr<std::istream> stream,
                             const GT::CRange<long>& range)
        : mAttribute(attribute), mStream(std::move(stream)), mRange(range), mPosition(range.begin),
          mFileEndian(attribute.GetEndian())
    {
        mAttribute.SetEndian(GT::CEndianness::sPlatform);
        mStream->clear();
        mStream->seekg(static_cast<std::streamoff>(mRange.begin), std::ios_base::beg);
        Next();
    }

    // True while the current sample was read whole and lies in the range.
    bool HasNext() override { return mValid && mPosition <= mRange.end; }
    // A read that fails or comes up short makes the iterator invalid at once,
    // so no stale sample is ever handed out as a new one.
    void Next() override
    {
        if (mStream->fail()) {
            mValid = false;
        }
        if (mValid) {
            mStream->read(reinterpret_cast<char*>(mSample.data()), sBytes);
            if (mStream->gcount() != sBytes) {
                mValid = false;
            }
        }
        mPosition += sBytes;
    }
    const CSampleAttribute& GetAttribute() const override { return mAttribute; }
    bool IsValid() const override { return mValid; }
    long ToCurrentFrame(long n) const override { return n; }
    CSample Get() override { return Private::CSampleLayout<N>::Read(mSample.data(), mFileEndian); }

    // Frames outside the sample data make the iterator end; a frame inside it
    // reads from there again.
    void SetLocation(long frame) override
    {
        const std::int64_t position =
            std::int64_t(mRange.begin) + std::int64_t(frame) * mAttribute.mChannelCount * sBytes;
        if (frame < 0 || position >= mRange.end) {
            mValid = false;
            mPosition = mRange.end + sBytes;
            return;
        }
        mValid = true;
        mPosition = static_cast<long>(position);
        mStream->clear();
        mStream->seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
        Next();
    }
    long GetLocation() const override { return mAttribute.ToFrameCount(mPosition - mRange.begin - sBytes); }
    long TellLocation(long delta) const override { return GetLocation() + delta; }

private:
    CSampleAttribute mAttribute;
    std::shared_ptr<std::istream> mStream;
    GT::CRange<long> mRange;
    long mPosition;
    std::array<unsigned char, sBytes> mSample{};
    GT::CEndianness::EEndian mFileEndian;
    bool mValid = true;
};

template <int N>
class CFileOutputSampleIterator : public ITypedOutputSampleIterator<N> {
public:
    using CSample = typename CSampleTraits<N>::CSample;
    using CFinalizer = CFileSampleBufferFactory::CFinalizer;
    static constexpr int sBytes = Private::BytesPerSample(N);

    CFileOutputSampleIterator(const CSampleAttribute& attribute, std::shared_ptr<std::ostream> stream,
                              const GT::CRange<long>& range, CFinalizer finalizer)
        : mAttribute(attribute), mStream(std::move(stream)), mRange(range), mFinalizer(std::move(finalizer)),
          mPosition(range.begin), mFileEndian(attribute.GetEndian())
    {
        mFileAttribute = attribute;
        mAttribute.SetEndian(GT::CEndianness::sPlatform);
        mStream->clear();
        mStream->seekp(static_cast<std::streamoff>(mRange.begin), std::ios_base::beg);
    }
    // The file gets the header for the samples written so far.
    ~CFileOutputSampleIterator() override
    {
        if (mFinalizer) {
            mFinalizer(mFileAttribute, mStream, GT::CRange<long>(mRange.begin, mPosition));
            mStream->flush();
        }
    }
    CFileOutputSampleIterator(const CFileOutputSampleIterator&) = delete;
    CFileOutputSampleIterator& operator=(const CFileOutputSampleIterator&) = delete;

    bool HasNext() override { return mValid && mPosition <= mRange.end; }
    void Next() override
    {
        if (mStream->fail()) {
            mValid = false;
        }
        if (mValid) {
            mStream->write(reinterpret_cast<const char*>(mSample.data()), sBytes);
            if (mStream->fail()) {
                mValid = false;
            } else {
                mPosition += sBytes;
            }
        }
    }
    const CSampleAttribute& GetAttribute() const override { return mAttribute; }
    bool IsValid() const override { return mValid; }
    long ToCurrentFrame(long n) const override { return n; }
    void Set(const CSample& value) override { Private::CSampleLayout<N>::Write(mSample.data(), mFileEndian, value); }
    void SetLocation(long) override {}
    long GetLocation() const override { return 0; }
    long TellLocation(long) const override { return 0; }

private:
    CSampleAttribute mAttribute;
    CSampleAttribute mFileAttribute;
    std::shared_ptr<std::ostream> mStream;
    GT::CRange<long> mRange;
    CFinalizer mFinalizer;
    long mPosition;
    std::array<unsigned char, sBytes> mSample{};
    GT::CEndianness::EEndian mFileEndian;
    bool mValid = true;
};

class CFileSampleIteratorFactory : public CFileSampleBufferFactory {
public:
    // Empty when the file cannot be opened, is neither a usable WAV nor AIFF
    // file, or has a sample format without an iterator.
    std::shared_ptr<IInputSampleIterator> Create(const std::string& path);
    // Empty, and the file left alone, when the attribute cannot be written in
    // that file format; otherwise the file is created or emptied.
    std::shared_ptr<IOutputSampleIterator> Create(const CSampleAttribute& attribute, const std::string& path,
                                                  const CWaveFileFormat& format);
    std::shared_ptr<IInputSampleIterator> CreateInputSampleIterator(const CInputSource& source);
    std::shared_ptr<IOutputSampleIterator> CreateOutputSampleIterator(const COutputSource& source);
};

} // namespace SL
