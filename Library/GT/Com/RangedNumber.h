#pragma once
// A number whose valid values a description lists, the description itself,
// and the error thrown for a value outside it.

#include "Library/GT/Com/Iterator.h"

#include <memory>
#include <string>

namespace GT {

class IValueDescription {
public:
    virtual ~IValueDescription() = default;
};

template<class T>
class IRangedNumberDescription : public IValueDescription {
public:
    virtual T GetLowerBound() const = 0;
    virtual T GetUpperBound() const = 0;
    virtual T GetResolution() const = 0;
    // Descriptions that cannot list their values give no iterator.
    virtual std::unique_ptr<IIterator<T>> Instances() const { return nullptr; }
    virtual std::string ToString(T value) const = 0;
};

template<class T>
class IRangedNumber {
public:
    // Thrown for a value outside the description; carries the description's
    // bounds and nothing else.
    class CError {
    public:
        CError(T lowerBound, T upperBound) : mLowerBound(lowerBound), mUpperBound(upperBound) {}
        T GetLowerBound() const { return mLowerBound; }
        T GetUpperBound() const { return mUpperBound; }

    private:
        T mLowerBound;
        T mUpperBound;
    };

    virtual ~IRangedNumber() = default;
    virtual std::unique_ptr<IRangedNumber> Create(T value) const = 0;
    virtual IRangedNumber& Assign(const IRangedNumber& other) = 0;
    virtual T GetValue() const = 0;
    virtual std::string ToString() const { return GetDescription().ToString(GetValue()); }
    virtual const IRangedNumberDescription<T>& GetDescription() const = 0;
    virtual bool Verify(T value) const = 0;

protected:
    IRangedNumber() = default;
    IRangedNumber(const IRangedNumber&) = default;
    IRangedNumber& operator=(const IRangedNumber&) = default;
};

} // namespace GT
