#pragma once
// Iterator interfaces: a typed one that hands out values, and the root of the
// sample iterators, which only step.

namespace GT {

template<class T>
class IIterator {
public:
    virtual ~IIterator() = default;
    virtual bool HasNext() = 0;
    // Call only after HasNext() answered true.
    virtual T Next() = 0;
};

class IIteratorBase {
public:
    virtual ~IIteratorBase() = default;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
};

} // namespace GT
