#pragma once
// Holds the application's events (the start with its documents, the quit asked for by a
// signal) back while the program initialises, while another such event is processed, or while
// any toolkit handler runs, and lets them through later, oldest first. An event is known by
// its identity: one offered twice is queued once, and a resumed one is never queued again.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SAppleEvent {
    enum EKind { OpenApplication = 1001, OpenDocuments = 1002, QuitApplication = 1003 };
    EKind mKind = OpenApplication;
    std::vector<std::string> mPaths;
    // The save option of a quit: 'ask '.
    unsigned long mSaveOption = 0x61736b20;
};
using CAppleEventRef = std::shared_ptr<SAppleEvent>;

class CAppleEventSuspender {
public:
    // 0: every event is processed at once; 1: every event waits; 2: one at a time, and only
    // outside toolkit handlers.
    enum EMode { ModeProcessAll = 0, ModeSuspendAll = 1, ModeOneAtATime = 2 };
    enum EResumeMode { ResumeAll = 0, ResumeNewest = 1 };

    // `dispatch` processes a resumed event again (through the application's event entry);
    // `insideHandler` tells whether a toolkit handler runs now.
    CAppleEventSuspender(std::function<void(const CAppleEventRef&)> dispatch, std::function<bool()> insideHandler);
    virtual ~CAppleEventSuspender();
    CAppleEventSuspender(const CAppleEventSuspender&) = delete;
    CAppleEventSuspender& operator=(const CAppleEventSuspender&) = delete;

    void SetMode(EMode mode);
    EMode GetMode() const { return mMode; }
    // True when the event waits (or already did) and must not be processed now.
    bool BeginProcess(const CAppleEventRef& event);
    // True when the event was the one let through; what queued meanwhile is then resumed.
    bool EndProcess(const SAppleEvent* event, EResumeMode how);
    void Resume(EResumeMode how);
    void Clear();
    std::size_t QueueSize() const { return mQueue.size(); }

private:
    std::function<void(const CAppleEventRef&)> mDispatch;
    std::function<bool()> mInsideHandler;
    EMode mMode = ModeProcessAll;
    bool mResuming = false;
    std::deque<CAppleEventRef> mQueue;
    const SAppleEvent* mEventInProcess = nullptr;
    bool mInProcess = false;
};
