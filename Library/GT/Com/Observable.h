#pragma once
// Marker base of objects others observe.

namespace GT {

class IObservable {
public:
    virtual ~IObservable() = default;
};

} // namespace GT
