#pragma once
// Root of the sample library's polymorphic objects and the small role interfaces
// its entities, buffers and streams share.

#include <string>

#include "Library/GT/Com/Range.h"

namespace SL {

class ICloneable {
public:
    virtual ~ICloneable() = default;
    // A new copy owned by the caller.
    virtual ICloneable* Clone() const = 0;
};

class CObject : public ICloneable {
public:
    // A plain object cannot be cloned.
    CObject* Clone() const override { return nullptr; }
    // Identity unless a class compares contents.
    virtual bool Equals(const CObject& other) const { return this == &other; }
};

class IActivatable {
public:
    virtual ~IActivatable() = default;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;
};

class INamable {
public:
    virtual ~INamable() = default;
    virtual void SetName(const std::string& name) = 0;
    virtual const std::string& GetName() const = 0;
};

// A position along one axis: the frame of a sample stream.
class ILocatable1D {
public:
    virtual ~ILocatable1D() = default;
    virtual void SetLocation(long frame) = 0;
    virtual long GetLocation() const = 0;
    virtual long TellLocation(long frames) const = 0;
};

// The half-open frame range an entity or buffer occupies.
class ILocatable2D {
public:
    virtual ~ILocatable2D() = default;
    virtual void SetLocation(const GT::CRange<long>& location) = 0;
    virtual GT::CRange<long> GetLocation() const = 0;
};

} // namespace SL
