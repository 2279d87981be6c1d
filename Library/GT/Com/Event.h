#pragma once
// The base of events: carries the object that raised the event.

#include <any>

namespace GT {

class CEvent {
public:
    explicit CEvent(const std::any& source)
        : mSource(source)
    {
    }
    virtual ~CEvent() = default;

    const std::any& GetSource() const { return mSource; }

private:
    std::any mSource;
};

} // namespace GT
