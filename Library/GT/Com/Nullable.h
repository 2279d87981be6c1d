#pragma once
// Marks classes that have a null object; the null object answers true.

namespace GT {

class INullable {
public:
    virtual ~INullable() = default;
    virtual bool IsNull() const = 0;
};

} // namespace GT
