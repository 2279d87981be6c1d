#pragma once
// The one-sample-at-a-time stream interfaces between files, buffers, the
// synthesizer and the audio devices. Samples of a frame follow each other,
// channel 0 first; positions count frames.

#include <cstdint>

#include "Library/GT/Com/Iterator.h"
#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/Object.h"
#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Com/SampleTraits.h"

namespace GT {

// A stream that hands out values of type V, added onto the base B.
template <class V, class B>
class IInputIterator : public B {
public:
    virtual V Get() = 0;
};

// A stream that accepts values passed as A, added onto the base B.
template <class A, class B>
class IOutputIterator : public B {
public:
    virtual void Set(A value) = 0;
};

} // namespace GT

namespace SL {

class ISampleIteratorBase : public GT::IIteratorBase, public ILocatable1D {
public:
    virtual const CSampleAttribute& GetAttribute() const = 0;
    virtual bool IsValid() const { return true; }
    // Maps a position counted by the stream's user to a frame of the
    // underlying source; a stream without a source answers n.
    virtual long ToCurrentFrame(long n) const = 0;
};

class IInputSampleIterator : public ISampleIteratorBase {};
class IOutputSampleIterator : public ISampleIteratorBase {};

// Typed streams exist for INTEGER8, INTEGER16, INTEGER24, INTEGER32, FLOAT32
// and FLOAT64; a consumer tells the format by a run-time type test.
template <int N>
class ITypedInputSampleIterator : public GT::IInputIterator<typename CSampleTraits<N>::CSample, IInputSampleIterator> {
    static_assert(N == CBitDepth::IdInteger8 || N == CBitDepth::IdInteger16 || N == CBitDepth::IdInteger24 ||
                      N == CBitDepth::IdInteger32 || N == CBitDepth::IdFloat32 || N == CBitDepth::IdFloat64,
                  "no stream interface for this format");

public:
    // Up to count values, stopping where HasNext turns false: what HasNext, Get and Next one value
    // at a time give. Streams that produce values in blocks hand a block out at once.
    virtual unsigned long ReadValues(typename CSampleTraits<N>::CSample* values, unsigned long count)
    {
        unsigned long n = 0;
        while (n < count && this->HasNext()) {
            values[n++] = this->Get();
            this->Next();
        }
        return n;
    }
};

template <int N>
class ITypedOutputSampleIterator
    : public GT::IOutputIterator<const typename CSampleTraits<N>::CSample&, IOutputSampleIterator> {
    static_assert(N == CBitDepth::IdInteger8 || N == CBitDepth::IdInteger16 || N == CBitDepth::IdInteger24 ||
                      N == CBitDepth::IdInteger32 || N == CBitDepth::IdFloat32 || N == CBitDepth::IdFloat64,
                  "no stream interface for this format");
};

} // namespace SL
