/*
 * Each CLocatableBuffer is both the interface and a std::vector of samples, with mFirstFrame
 * turning a frame number into a vector index. Its location is never stored whole: the start is
 * mFirstFrame and the end follows from the vector's size, so SetLocation is the only way to move
 * or resize it. The Create methods make new buffers of the same concrete type.
 */
#pragma once
// A contiguous array of samples placed on the frame axis: the sample at index
// i is the sample of frame first + i. Every typed channel is one.

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/Object.h"

namespace SL {

namespace Private {

// The value new samples get: silence. Unsigned 8-bit samples are silent at
// their midpoint, not at 0.
template <class T>
struct CSilence {
    static T Value() { return T(); }
};

template <>
struct CSilence<std::uint8_t> {
    static std::uint8_t Value() { return 128; }
};

} // namespace Private

template <class T>
class ILocatableBuffer : public virtual ILocatable2D {
public:
    virtual void PolymorphicSwap(ILocatableBuffer<T>& other) = 0;
    virtual T* Begin() = 0;
    virtual const T* Begin() const = 0;
    virtual T* End() = 0;
    virtual const T* End() const = 0;
    virtual T& At(long frame) = 0;
    virtual const T& At(long frame) const = 0;
    virtual long GetSize() const = 0;
    virtual std::shared_ptr<ILocatableBuffer<T>> Create(const GT::CRange<long>& location) = 0;
    virtual std::shared_ptr<ILocatableBuffer<T>> Create(T* samples, const GT::CRange<long>& location) = 0;
};

template <class T>
class CLocatableBuffer : public ILocatableBuffer<T>, public std::vector<T> {
public:
    using CVector = std::vector<T>;

    CLocatableBuffer() = default;
    // Expects end not below begin. For example, a location of 10 to 14 gives four silent samples,
    // with the first one at frame 10.
    explicit CLocatableBuffer(const GT::CRange<long>& location)
        : CVector(static_cast<std::size_t>(location.end - location.begin), Private::CSilence<T>::Value()),
          mFirstFrame(location.begin)
    {
    }
    // Copies end minus begin samples starting at samples, so that array must hold at least that
    // many.
    CLocatableBuffer(const T* samples, const GT::CRange<long>& location)
        : CVector(samples, samples + (location.end - location.begin)), mFirstFrame(location.begin)
    {
    }
    CLocatableBuffer(const CLocatableBuffer&) = default;
    CLocatableBuffer& operator=(const CLocatableBuffer&) = default;

    // Keeps the leading samples; growth is filled with silence.
    void SetLocation(const GT::CRange<long>& location) override
    {
        // Samples keep their index, not their frame. For example, four samples at frame 0 moved to
        // 100 to 108 become frames 100 to 103, followed by four silent ones.
        CVector::resize(static_cast<std::size_t>(location.end - location.begin), Private::CSilence<T>::Value());
        mFirstFrame = location.begin;
    }
    GT::CRange<long> GetLocation() const override
    {
        return GT::CRange<long>(mFirstFrame, mFirstFrame + static_cast<long>(CVector::size()));
    }

    void Swap(CLocatableBuffer<T>& other)
    {
        CVector::swap(other);
        std::swap(mFirstFrame, other.mFirstFrame);
    }
    void PolymorphicSwap(ILocatableBuffer<T>& other) override
    {
        // Both buffers must be CLocatableBuffer of the same T; the reference dynamic_cast throws
        // std::bad_cast otherwise.
        Swap(dynamic_cast<CLocatableBuffer<T>&>(other));
    }

    // An empty buffer gives null for both Begin and End.
    T* Begin() override { return CVector::empty() ? nullptr : CVector::data(); }
    const T* Begin() const override { return const_cast<CLocatableBuffer*>(this)->Begin(); }
    T* End() override { return CVector::empty() ? nullptr : CVector::data() + CVector::size(); }
    const T* End() const override { return const_cast<CLocatableBuffer*>(this)->End(); }
    // The frame must lie inside GetLocation(). For example, frame 12 in a buffer starting at frame
    // 10 is index 2.
    T& At(long frame) override { return Begin()[frame - mFirstFrame]; }
    const T& At(long frame) const override { return Begin()[frame - mFirstFrame]; }
    long GetSize() const override { return static_cast<long>(CVector::size()); }
    long GetFirstFrame() const { return mFirstFrame; }

    std::shared_ptr<ILocatableBuffer<T>> Create(const GT::CRange<long>& location) override
    {
        return std::make_shared<CLocatableBuffer<T>>(location);
    }
    std::shared_ptr<ILocatableBuffer<T>> Create(T* samples, const GT::CRange<long>& location) override
    {
        return std::make_shared<CLocatableBuffer<T>>(samples, location);
    }

protected:
    long mFirstFrame = 0;
};

} // namespace SL
