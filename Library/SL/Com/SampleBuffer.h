/*
 * Gives an untyped buffer interface, then a typed layer whose iterators are built from three
 * parts: a locator for where they stand, an incrementer for how far each step goes, and a byte
 * order. ASampleBuffer turns frame numbers and bounds into byte positions and picks the
 * incrementer from an optional channel selection. A derived buffer supplies only the bounds, the
 * span and the locator for a byte position. An iterator applies the incrementer's initial offset
 * once when built, adds the next step on each ++, and decodes or encodes the sample at the
 * locator. GetPeakLevel walks all whole frames with a linear iterator.
 */
#pragma once
// Random-access views of interleaved sample frames of one format, addressed by
// byte positions in some storage (a memory block, a file). The storage is
// reached only through locators; the buffer family adds frame arithmetic,
// channel selection and byte order on top.

#include "Library/GT/Com/Endian.h"
#include "Library/SL/Com/Object.h"
#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Com/SampleByteLayout.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace SL {

// A cursor on one sample of the storage.
class ISampleLocator : public CObject {
public:
    // Returns a new object; CIteratorBase takes ownership of it through reset or its shared
    // pointers.
    ISampleLocator* Clone() const override = 0;
    using CObject::Equals;
    // Where the bytes of the current sample are (for a file, a place that
    // stands for them).
    virtual unsigned char* Current() = 0;
    virtual void Increment(long bytes) = 0;
    // Iterator equality rests only on this, so end tests depend on locators at the same byte
    // comparing equal.
    virtual bool Equals(const ISampleLocator& other) const = 0;
};

// Decides which samples of each frame an iterator visits; K is the bytes per
// sample.
template <int K>
class ISampleIncrementer : public CObject {
public:
    ISampleIncrementer* Clone() const override = 0;
    // A byte offset applied once, when an iterator is built, before its first sample is read.
    virtual long IncrementInitial() = 0;
    // The byte distance from the current visited sample to the next one.
    virtual long Increment() = 0;
};

// Every sample in stored order.
template <int K>
class CLinearSampleIncrementer : public ISampleIncrementer<K> {
public:
    CLinearSampleIncrementer* Clone() const override { return new CLinearSampleIncrementer(*this); }
    long IncrementInitial() override { return 0; }
    // Steps one whole sample of K bytes.
    long Increment() override { return K; }
};

// The samples of a selection of channels, in the selection's order; the steps
// of one cycle always add up to one frame.
template <int K>
class CSampleIncrementer : public ISampleIncrementer<K> {
public:
    // Example with 4 channels, K = 2 and selection {1,3}: mInitial = 2, the steps are 4, then wrap
    // (4-3)*2 = 2 plus 2 = 4. The walk visits bytes 2, 6 and 10, which is channel 1 of the next
    // frame. An empty selection visits channel 0 of each frame.
    CSampleIncrementer(int channelCount, const std::vector<int>& selection)
    {
        if (selection.empty()) {
            mSteps.push_back(channelCount * K);
            return;
        }
        mInitial = selection.front() * K;
        for (std::size_t i = 1; i < selection.size(); ++i) {
            mSteps.push_back((selection[i] - selection[i - 1]) * K);
        }
        // Bytes from the last selected channel to the end of the frame; adding mInitial reaches
        // the first selected channel of the next frame.
        const int wrap = (channelCount - selection.back()) * K;
        if (mInitial > 0 || wrap > 0) {
            mSteps.push_back(mInitial + wrap);
        }
        // Ensures Increment never indexes an empty vector when both mInitial and wrap are zero.
        if (mSteps.empty()) {
            mSteps.push_back(channelCount * K);
        }
    }
    CSampleIncrementer* Clone() const override { return new CSampleIncrementer(*this); }
    long IncrementInitial() override { return mInitial; }
    long Increment() override
    {
        const long step = mSteps[mCursor];
        // The cursor cycles through the steps, so each full cycle moves one frame.
        mCursor = (mCursor + 1) % mSteps.size();
        return step;
    }
    const std::vector<int>& GetSteps() const { return mSteps; }

private:
    // Byte offset of the first selected channel within a frame.
    std::int32_t mInitial = 0;
    std::vector<int> mSteps;
    std::size_t mCursor = 0;
};

// The byte order of stored samples.
template <int N>
class CSampleEndianConverter : public GT::CEndianed {
public:
    // Holds only the byte order, which Get and Set read back through GetEndian.
    explicit CSampleEndianConverter(GT::CEndianness::EEndian endian) : GT::CEndianed(endian) {}
    CSampleEndianConverter(const CSampleEndianConverter&) = default;
};

class ISampleBuffer {
public:
    virtual ~ISampleBuffer() = default;
    virtual const CSampleAttribute& GetAttribute() const = 0;
    // True when the samples lie in memory and Begin, End and At give addresses.
    virtual bool IsSequential() const = 0;
    virtual unsigned char* Begin() = 0;
    virtual unsigned char* End() = 0;
    virtual unsigned char* At(long frame) = 0;
    // The largest magnitude per channel, in raw sample units.
    virtual std::vector<double> GetPeakLevel() const = 0;
};

template <int N>
class ITypedSampleBuffer : public ISampleBuffer {
public:
    using CSample = typename CSampleTraits<N>::CSample;
    // Bytes per sample of format N; it is also the K of the incrementers.
    static constexpr int sBytes = Private::BytesPerSample(N);
    using CLocatorPtr = std::shared_ptr<ISampleLocator>;
    using CIncrementerPtr = std::shared_ptr<ISampleIncrementer<sBytes>>;

    class CIteratorBase {
    public:
        CIteratorBase(GT::CEndianness::EEndian endian, CLocatorPtr locator, CIncrementerPtr incrementer)
            : mLocator(std::move(locator)), mIncrementer(std::move(incrementer)), mConverter(endian)
        {
            // Moves the locator that was passed in, so a selection iterator starts at its first
            // selected channel rather than at the given position.
            mLocator->Increment(mIncrementer->IncrementInitial());
        }
        // A copy moves on its own: locator and incrementer are cloned.
        CIteratorBase(const CIteratorBase& other)
            : mLocator(other.mLocator->Clone()), mIncrementer(other.mIncrementer->Clone()), mConverter(other.mConverter)
        {
        }
        // Replaces both parts with clones for the same reason as the copy constructor.
        CIteratorBase& operator=(const CIteratorBase& other)
        {
            if (this != &other) {
                mLocator.reset(other.mLocator->Clone());
                mIncrementer.reset(other.mIncrementer->Clone());
                mConverter = other.mConverter;
            }
            return *this;
        }

        // Decodes the bytes at the locator in the stored byte order.
        CSample Get() const { return Private::CSampleLayout<N>::Read(mLocator->Current(), mConverter.GetEndian()); }
        void Set(const CSample& value)
        {
            Private::CSampleLayout<N>::Write(mLocator->Current(), mConverter.GetEndian(), value);
        }
        void Increment() { mLocator->Increment(mIncrementer->Increment()); }
        // Only positions are compared. InputEnd(s) is built at UpperBound plus the initial offset,
        // which is exactly where the wrap step leaves an iterator after the last frame.
        bool Equals(const CIteratorBase& other) const { return mLocator->Equals(*other.mLocator); }

    private:
        CLocatorPtr mLocator;
        CIncrementerPtr mIncrementer;
        CSampleEndianConverter<N> mConverter;
    };

    // The reference type is the value itself, so *it yields a decoded copy; writes must go through
    // COutputIterator.
    class CInputIterator : public CIteratorBase {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CSample;
        using difference_type = int;
        using pointer = void;
        using reference = CSample;

        using CIteratorBase::CIteratorBase;
        CSample operator*() const { return this->Get(); }
        CInputIterator& operator++()
        {
            this->Increment();
            return *this;
        }
        bool operator==(const CInputIterator& other) const { return this->Equals(other); }
    };

    class COutputIterator : public CIteratorBase {
    public:
        // Lets *it = value encode the value into storage through the owning iterator's Set.
        class COutputProxy {
        public:
            explicit COutputProxy(COutputIterator* owner) : mOwner(owner) {}
            COutputProxy& operator=(const CSample& value)
            {
                mOwner->Set(value);
                return *this;
            }

        private:
            COutputIterator* mOwner;
        };

        using iterator_category = std::output_iterator_tag;
        using value_type = void;
        using difference_type = int;
        using pointer = void;
        using reference = COutputProxy&;

        COutputIterator(GT::CEndianness::EEndian endian, CLocatorPtr locator, CIncrementerPtr incrementer)
            : CIteratorBase(endian, std::move(locator), std::move(incrementer)), mProxy(this)
        {
        }
        // The proxy is pointed at the new object instead of being copied; a copied proxy would
        // write through the source iterator.
        COutputIterator(const COutputIterator& other) : CIteratorBase(other), mProxy(this) {}
        // mProxy is left as it is, so it keeps pointing at this iterator.
        COutputIterator& operator=(const COutputIterator& other)
        {
            CIteratorBase::operator=(other);
            return *this;
        }
        COutputProxy& operator*() { return mProxy; }
        COutputIterator& operator++()
        {
            this->Increment();
            return *this;
        }
        bool operator==(const COutputIterator& other) const { return this->Equals(other); }

    private:
        COutputProxy mProxy;
    };

    std::vector<double> GetPeakLevel() const override;

    virtual CInputIterator InputBegin() = 0;
    virtual CInputIterator InputEnd() = 0;
    virtual CInputIterator InputAt(long frame) = 0;
    virtual COutputIterator OutputBegin() = 0;
    virtual COutputIterator OutputEnd() = 0;
    virtual COutputIterator OutputAt(long frame) = 0;
    virtual CInputIterator InputBegin(const std::vector<int>& selection) = 0;
    virtual CInputIterator InputEnd(const std::vector<int>& selection) = 0;
    virtual CInputIterator InputAt(const std::vector<int>& selection, long frame) = 0;
    virtual COutputIterator OutputBegin(const std::vector<int>& selection) = 0;
    virtual COutputIterator OutputEnd(const std::vector<int>& selection) = 0;
    virtual COutputIterator OutputAt(const std::vector<int>& selection, long frame) = 0;

protected:
    // Whole frames between the bounds; a trailing part of a frame is not read.
    virtual long WholeFrameCount() const = 0;
    virtual CInputIterator PeakBegin() const = 0;
};

// The base of every concrete typed buffer: iterators from byte positions.
template <int N>
class ASampleBuffer : public ITypedSampleBuffer<N> {
public:
    using typename ITypedSampleBuffer<N>::CInputIterator;
    using typename ITypedSampleBuffer<N>::COutputIterator;
    using ITypedSampleBuffer<N>::sBytes;

    explicit ASampleBuffer(const CSampleAttribute& attribute) : mAttribute(attribute) {}

    const CSampleAttribute& GetAttribute() const override { return mAttribute; }

    // The overloads without a selection step linearly; Begin and End use the byte bounds, At uses
    // FramePosition.
    CInputIterator InputBegin() override { return CreateInputIterator(LowerBound(), nullptr); }
    CInputIterator InputEnd() override { return CreateInputIterator(UpperBound(), nullptr); }
    CInputIterator InputAt(long frame) override { return CreateInputIterator(FramePosition(frame), nullptr); }
    COutputIterator OutputBegin() override { return CreateOutputIterator(LowerBound(), nullptr); }
    COutputIterator OutputEnd() override { return CreateOutputIterator(UpperBound(), nullptr); }
    COutputIterator OutputAt(long frame) override { return CreateOutputIterator(FramePosition(frame), nullptr); }
    CInputIterator InputBegin(const std::vector<int>& s) override { return CreateInputIterator(LowerBound(), &s); }
    CInputIterator InputEnd(const std::vector<int>& s) override { return CreateInputIterator(UpperBound(), &s); }
    CInputIterator InputAt(const std::vector<int>& s, long frame) override
    {
        return CreateInputIterator(FramePosition(frame), &s);
    }
    COutputIterator OutputBegin(const std::vector<int>& s) override { return CreateOutputIterator(LowerBound(), &s); }
    COutputIterator OutputEnd(const std::vector<int>& s) override { return CreateOutputIterator(UpperBound(), &s); }
    COutputIterator OutputAt(const std::vector<int>& s, long frame) override
    {
        return CreateOutputIterator(FramePosition(frame), &s);
    }

    // Virtual so a derived buffer can build its iterators another way; both kinds share the same
    // locator and incrementer construction.
    virtual CInputIterator CreateInputIterator(long position, const std::vector<int>* selection)
    {
        return CInputIterator(mAttribute.GetEndian(), CreateLocator(position), CreateIncrementer(selection));
    }
    virtual COutputIterator CreateOutputIterator(long position, const std::vector<int>* selection)
    {
        return COutputIterator(mAttribute.GetEndian(), CreateLocator(position), CreateIncrementer(selection));
    }

    // Byte positions passed to CreateLocator; Distance is the byte span that WholeFrameCount
    // divides.
    virtual long LowerBound() const = 0;
    virtual long UpperBound() const = 0;
    virtual long Distance() const = 0;
    virtual std::shared_ptr<ISampleLocator> CreateLocator(long position) = 0;

protected:
    // Unchecked arithmetic. Example: 2 channels of 2-byte samples, frame 3 → LowerBound + 12.
    long FramePosition(long frame) const { return LowerBound() + frame * mAttribute.mChannelCount * sBytes; }

    // A null or empty selection, or any selection with as many entries as there are channels,
    // takes the linear path whatever its contents.
    std::shared_ptr<ISampleIncrementer<sBytes>> CreateIncrementer(const std::vector<int>* selection) const
    {
        if (!selection || selection->size() == static_cast<std::size_t>(mAttribute.mChannelCount)
            || selection->empty()) {
            return std::make_shared<CLinearSampleIncrementer<sBytes>>();
        }
        return std::make_shared<CSampleIncrementer<sBytes>>(mAttribute.mChannelCount, *selection);
    }

    // Example: 2 channels of 2-byte samples over 10 bytes → frameBytes 4 → 2 frames; the last 2
    // bytes are not read.
    long WholeFrameCount() const override
    {
        const long frameBytes = long(mAttribute.mChannelCount) * sBytes;
        const long distance = Distance();
        return (frameBytes <= 0 || distance <= 0) ? 0 : distance / frameBytes;
    }

    CInputIterator PeakBegin() const override
    {
        // CreateInputIterator is non-const, so the const peak walk casts away constness to reach
        // it.
        return const_cast<ASampleBuffer*>(this)->CreateInputIterator(LowerBound(), nullptr);
    }

    CSampleAttribute mAttribute;
};

// Reads frames × channels samples in stored order and keeps the largest magnitude per channel.
// Example: frames (-3, 5) and (7, -1) give peaks {7, 5}.
template <int N>
std::vector<double> ITypedSampleBuffer<N>::GetPeakLevel() const
{
    const int channels = GetAttribute().mChannelCount;
    // Without channels the result is empty; a negative count is not passed to the vector.
    std::vector<double> peaks(channels > 0 ? channels : 0, 0.0);
    const long frames = WholeFrameCount();
    if (frames <= 0) {
        return peaks;
    }
    CInputIterator it = PeakBegin();
    for (long f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c, ++it) {
            const CSample s = *it;
            double magnitude;
            if constexpr (Private::IsIntegerKind(N)) {
                // Integer samples go through a 32-bit signed value before taking the magnitude; no
                // midpoint is subtracted.
                magnitude = std::abs(static_cast<double>(static_cast<std::int32_t>(s)));
            } else {
                magnitude = std::abs(static_cast<double>(s));
            }
            // Peaks start at 0, so silence gives zeros, and a NaN sample never replaces a peak
            // because the comparison is false.
            if (magnitude > peaks[c]) {
                peaks[c] = magnitude;
            }
        }
    }
    return peaks;
}

} // namespace SL
