#pragma once
// A view over bytes holding interleaved samples of format N in one byte order:
// frame after frame, one sample per channel. Its iterators read or write the
// samples of a run of channels one by one. The view does not own the bytes.
//
// Only whole frames are visited: a trailing part of a frame, an empty run or
// a run outside the channels gives iterators that stop at the end of the
// whole frames instead of running past the bytes.

#include "Library/GT/Com/Endian.h"
#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/SampleBitDepthConverter.h"
#include "Library/SL/Com/SampleByteLayout.h"

#include <cstddef>
#include <iterator>

namespace SL {

template <int N>
class CInterleavedBuffer : public GT::CEndianed {
public:
    using CSample = typename CSampleTraits<N>::CSample;
    static constexpr int sBytes = Private::BytesPerSample(N);

    class CIteratorBase : public GT::CEndianed {
    public:
        CIteratorBase(GT::CEndianness::EEndian endian, unsigned char* base, int channels, const GT::CRange<int>& range)
            : GT::CEndianed(endian)
            , mFirst(range.begin)
            , mLast(range.end - 1)
            , mFrameSkip((channels - (range.end - range.begin)) * sBytes + sBytes)
            , mChannel(range.begin)
            , mPointer(base + std::ptrdiff_t(range.begin) * sBytes)
        {
        }
        CIteratorBase(const CIteratorBase&) = default;
        CIteratorBase& operator=(const CIteratorBase& other)
        {
            CIteratorBase copy(other);
            Swap(copy);
            return *this;
        }
        void Swap(CIteratorBase& other) noexcept
        {
            std::swap(mFirst, other.mFirst);
            std::swap(mLast, other.mLast);
            std::swap(mFrameSkip, other.mFrameSkip);
            std::swap(mChannel, other.mChannel);
            std::swap(mPointer, other.mPointer);
        }

        CSample Get() const { return Private::CSampleLayout<N>::Read(mPointer, GetEndian()); }
        void Set(const CSample& value) { Private::CSampleLayout<N>::Write(mPointer, GetEndian(), value); }
        const unsigned char* GetPointer() const { return mPointer; }

    protected:
        void Advance()
        {
            if (mChannel >= mLast) {
                mPointer += mFrameSkip;
                mChannel = mFirst;
            } else {
                ++mChannel;
                mPointer += sBytes;
            }
        }

    private:
        int mFirst;
        int mLast;
        int mFrameSkip;
        int mChannel;
        unsigned char* mPointer;
    };

    class CInputIterator : public CIteratorBase {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CSample;
        using difference_type = int;
        using pointer = void;
        using reference = CSample;

        CInputIterator(GT::CEndianness::EEndian endian, unsigned char* base, int channels, const GT::CRange<int>& range)
            : CIteratorBase(endian, base, channels, range)
        {
        }
        CSample operator*() const { return this->Get(); }
        CInputIterator& operator++()
        {
            this->Advance();
            return *this;
        }
        CInputIterator operator++(int)
        {
            CInputIterator old(*this);
            this->Advance();
            return old;
        }
        bool operator==(const CInputIterator& other) const { return this->GetPointer() == other.GetPointer(); }
    };

    class COutputIterator : public CIteratorBase {
    public:
        // Assigning a sample to the proxy writes it at the iterator's place.
        class COutputProxy {
        public:
            explicit COutputProxy(COutputIterator* owner) : mOwner(owner) {}
            COutputProxy& operator=(const CSample& value)
            {
                mOwner->Set(value);
                return *this;
            }

        private:
            friend class COutputIterator;
            COutputIterator* mOwner;
        };

        using iterator_category = std::output_iterator_tag;
        using value_type = void;
        using difference_type = int;
        using pointer = void;
        using reference = COutputProxy&;

        COutputIterator(GT::CEndianness::EEndian endian, unsigned char* base, int channels, const GT::CRange<int>& range)
            : CIteratorBase(endian, base, channels, range), mProxy(this)
        {
        }
        // A copy's proxy points at the copy, never at the original.
        COutputIterator(const COutputIterator& other) : CIteratorBase(other), mProxy(this) {}
        COutputIterator& operator=(const COutputIterator& other)
        {
            CIteratorBase::operator=(other);
            return *this;
        }
        COutputProxy& operator*() { return mProxy; }
        COutputIterator& operator++()
        {
            this->Advance();
            return *this;
        }
        bool operator==(const COutputIterator& other) const { return this->GetPointer() == other.GetPointer(); }

    private:
        COutputProxy mProxy;
    };

    CInterleavedBuffer(GT::CEndianness::EEndian endian, unsigned char* begin, unsigned char* end, int channels)
        : GT::CEndianed(endian), mBegin(begin), mEnd(end), mChannels(channels)
    {
    }

    CInputIterator InputBegin(const GT::CRange<int>& range) const
    {
        return CInputIterator(GetEndian(), mBegin, mChannels, Checked(range));
    }
    CInputIterator InputEnd(const GT::CRange<int>& range) const
    {
        const GT::CRange<int> run = Checked(range);
        unsigned char* end = run.begin < run.end ? WholeFramesEnd() : mBegin;
        return CInputIterator(GetEndian(), end, mChannels, run);
    }
    COutputIterator OutputBegin(const GT::CRange<int>& range) const
    {
        return COutputIterator(GetEndian(), mBegin, mChannels, Checked(range));
    }
    COutputIterator OutputEnd(const GT::CRange<int>& range) const
    {
        const GT::CRange<int> run = Checked(range);
        unsigned char* end = run.begin < run.end ? WholeFramesEnd() : mBegin;
        return COutputIterator(GetEndian(), end, mChannels, run);
    }

    // Whole frames in the view.
    std::ptrdiff_t GetFrameCount() const
    {
        const std::ptrdiff_t frameBytes = std::ptrdiff_t(mChannels) * sBytes;
        return (mChannels < 1 || mEnd <= mBegin) ? 0 : (mEnd - mBegin) / frameBytes;
    }

private:
    // An empty run stands for itself at channel 0; a run is cut to the channels.
    GT::CRange<int> Checked(const GT::CRange<int>& range) const
    {
        int b = range.begin < 0 ? 0 : range.begin;
        int e = range.end > mChannels ? mChannels : range.end;
        if (e <= b) {
            return GT::CRange<int>(0, 0);
        }
        return GT::CRange<int>(b, e);
    }
    unsigned char* WholeFramesEnd() const
    {
        return mBegin + GetFrameCount() * std::ptrdiff_t(mChannels) * sBytes;
    }

    unsigned char* mBegin;
    unsigned char* mEnd;
    int mChannels;
};

namespace Private {

// Reads the samples of one run of a buffer of format Src into values of Dst,
// converting each; the destination must hold one value per visited sample.
template <int Src, int Dst, class TOut>
TOut ReadInterleaved(typename CInterleavedBuffer<Src>::CInputIterator from,
                     const typename CInterleavedBuffer<Src>::CInputIterator& to, TOut out)
{
    for (; !(from == to); ++from, ++out) {
        *out = CSampleBitDepthConverter<Src, Dst, false>::Convert(*from);
    }
    return out;
}

// Writes values of Src into a run of a buffer of format Dst, converting each.
template <int Src, int Dst>
typename CInterleavedBuffer<Dst>::COutputIterator WriteInterleaved(
    const typename CSampleTraits<Src>::CSample* first, const typename CSampleTraits<Src>::CSample* last,
    typename CInterleavedBuffer<Dst>::COutputIterator out)
{
    for (; first != last; ++first) {
        out.Set(CSampleBitDepthConverter<Src, Dst, false>::Convert(*first));
        ++out;
    }
    return out;
}

} // namespace Private
} // namespace SL
