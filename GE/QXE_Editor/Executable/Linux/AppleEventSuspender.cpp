/*
 * Holds application events back according to the mode. BeginProcess either lets one event through
 * or queues it. EndProcess, called for the event that was let through, then resumes the queue.
 * Resume dispatches queued events again through mDispatch, and mResuming marks those redispatches
 * so that BeginProcess lets them pass.
 */
#include "GE/QXE_Editor/Executable/Linux/AppleEventSuspender.h"

#include <algorithm>

CAppleEventSuspender::CAppleEventSuspender(std::function<void(const CAppleEventRef&)> dispatch,
                                           std::function<bool()> insideHandler)
    : mDispatch(std::move(dispatch)), mInsideHandler(std::move(insideHandler))
{
}

CAppleEventSuspender::~CAppleEventSuspender() = default;

void CAppleEventSuspender::SetMode(EMode mode)
{
    if (mode == mMode)
        return;
    // Switching to process-all first flushes every waiting event, because in that mode
    // BeginProcess never queues and nothing else would run them.
    if (mode == ModeProcessAll && !mQueue.empty())
        Resume(ResumeAll);
    mMode = mode;
}

bool CAppleEventSuspender::BeginProcess(const CAppleEventRef& event)
{
    if (mMode == ModeProcessAll)
        return false;
    // A resumed event reaches BeginProcess again through mDispatch; matching mEventInProcess lets
    // it run instead of being queued once more.
    if (mResuming && event.get() == mEventInProcess)
        return false;
    // In one-at-a-time mode the first event outside a handler runs and is remembered; any other
    // event waits until EndProcess is called for it.
    if (!mResuming && mMode == ModeOneAtATime && !(mInsideHandler && mInsideHandler()) && !mInProcess) {
        mEventInProcess = event.get();
        mInProcess = true;
        return false;
    }
    // Shared pointers are compared by identity, so an event offered twice is queued once but is
    // still reported as waiting.
    if (std::find(mQueue.begin(), mQueue.end(), event) != mQueue.end())
        return true;
    try {
        mQueue.push_back(event);
    } catch (...) {
        return false;
    }
    return true;
}

bool CAppleEventSuspender::EndProcess(const SAppleEvent* event, EResumeMode how)
{
    if (mMode == ModeProcessAll)
        return false;
    if (mInProcess && event == mEventInProcess) {
        mInProcess = false;
        mEventInProcess = nullptr;
        Resume(how);
        return true;
    }
    return false;
}

void CAppleEventSuspender::Resume(EResumeMode how)
{
    if (mResuming || mQueue.empty() || mInProcess)
        return;
    mResuming = true;
    // Clears the resuming flag and the current event however Resume leaves.
    struct StDone {
        CAppleEventSuspender& s;
        ~StDone()
        {
            s.mResuming = false;
            s.mEventInProcess = nullptr;
        }
    } done{*this};
    if (how == ResumeAll) {
        while (!mQueue.empty()) {
            CAppleEventRef event = mQueue.front();
            mQueue.pop_front();
            mEventInProcess = event.get();
            if (mDispatch)
                mDispatch(event);
            mEventInProcess = nullptr;
        }
    } else {
        // Only the newest event runs. With three queued, the last one is dispatched and the clear
        // below drops the other two, along with anything queued during the dispatch.
        CAppleEventRef newest = mQueue.back();
        mQueue.pop_back();
        mEventInProcess = newest.get();
        if (mDispatch)
            mDispatch(newest);
        mQueue.clear();
    }
}

void CAppleEventSuspender::Clear()
{
    mQueue.clear();
    mInProcess = false;
    mEventInProcess = nullptr;
}
