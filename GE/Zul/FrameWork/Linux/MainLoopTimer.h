/*
 * Adapts the framework's periodic-timer interface to main-loop timeouts. The factory makes one
 * timer per task, and each timer holds at most one loop source at a time, which it drops on Remove
 * and on destruction.
 */
#pragma once
// The framework's repeating timers on the main loop of this host.

#include "GE/Zul/FrameWork/ZulPeriodicTimer.h"
#include "Platform/Ui/Loop.h"

class CMainLoopTimer : public IZulPeriodicTimer {
public:
    explicit CMainLoopTimer(std::function<void()> task) : mTask(std::move(task)) {}
    ~CMainLoopTimer() override { Remove(); }
    CMainLoopTimer(const CMainLoopTimer&) = delete;
    CMainLoopTimer& operator=(const CMainLoopTimer&) = delete;

    void Install(double seconds) override;
    void Remove() override;
    bool IsInstalled() const override { return mSource != 0; }

private:
    std::function<void()> mTask;
    // Zero means no timeout is installed; IsInstalled and Remove both rely on that.
    Platform::Ui::SourceId mSource = 0;
};

class CMainLoopTimerFactory : public IZulPeriodicTimerFactory {
public:
    std::unique_ptr<IZulPeriodicTimer> Create(std::function<void()> task) const override
    {
        return std::make_unique<CMainLoopTimer>(std::move(task));
    }
};

// The process-wide maker, for installing at start-up.
const CMainLoopTimerFactory* MainLoopTimerFactoryA();
