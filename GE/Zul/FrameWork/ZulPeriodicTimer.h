#pragma once
// A repeating timer of the host's main loop, for framework objects that need time at a steady
// pace (the MIDI input queue). The host installs the maker of its timers; without one nothing
// repeats.

#include <functional>
#include <memory>

class IZulPeriodicTimer {
public:
    virtual ~IZulPeriodicTimer() = default;
    // Fires after `seconds` and every `seconds` after that, on the main loop; installing an
    // installed timer starts its period anew.
    virtual void Install(double seconds) = 0;
    virtual void Remove() = 0;
    virtual bool IsInstalled() const = 0;
};

class IZulPeriodicTimerFactory {
public:
    virtual ~IZulPeriodicTimerFactory() = default;
    // The timer calls `task` at each firing; removed when destroyed.
    virtual std::unique_ptr<IZulPeriodicTimer> Create(std::function<void()> task) const = 0;

    static void Install(const IZulPeriodicTimerFactory* factory) { sFactory = factory; }
    static const IZulPeriodicTimerFactory* Get() { return sFactory; }

private:
    static inline const IZulPeriodicTimerFactory* sFactory = nullptr;
};
