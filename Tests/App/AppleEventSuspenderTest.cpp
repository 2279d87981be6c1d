/*
 * Tests the event suspender through a harness whose resume callback feeds events back into Offer,
 * so a replayed event passes BeginProcess a second time. Offer processes an event only when
 * BeginProcess declines to keep it, records its name, then calls EndProcess with ResumeAll so any
 * waiting events follow in the same call. The table test runs each case on a fresh harness and
 * checks both the order of processed names and how many events stay queued. The second test checks
 * two things: a resumed event is let through when it is offered again, and an event offered while
 * another is processed is queued and then processed in the same Resume pass.
 */
#include "GE/QXE_Editor/Executable/Linux/AppleEventSuspender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A suspender whose handler depth the test sets, processing events as the application does.
struct SHarness {
    int depth = 0;
    std::vector<std::string> processed;
    // The first callable re-enters Offer for every event the suspender replays; the second returns
    // true exactly while depth is above zero, which the cases raise and lower around their steps.
    CAppleEventSuspender suspender{[this](const CAppleEventRef& e) { Offer(e); }, [this] { return depth > 0; }};

    // A true result means the suspender kept the event, so it must not be recorded now; otherwise
    // EndProcess runs right after the recording and may replay queued events recursively through
    // the callback.
    void Offer(const CAppleEventRef& event)
    {
        if (suspender.BeginProcess(event))
            return;
        processed.push_back(Name(event));
        suspender.EndProcess(event.get(), CAppleEventSuspender::ResumeAll);
    }
    // "?" is only a guard, since every event made by Event carries exactly one path.
    static std::string Name(const CAppleEventRef& event) { return event->mPaths.empty() ? "?" : event->mPaths[0]; }
};

// Each event is an open-documents request whose single path doubles as its name in the processed
// list.
CAppleEventRef Event(const std::string& name)
{
    auto event = std::make_shared<SAppleEvent>();
    event->mKind = SAppleEvent::OpenDocuments;
    event->mPaths = {name};
    return event;
}

using Strings = std::vector<std::string>;

TEST(AppleEventSuspender, EventsWaitWhileTheyMayNotRunAndComeInArrivalOrder)
{
    // Each case has a description, the steps to run, the names expected in processing order and
    // the number of events expected to remain queued.
    struct Case {
        const char* what;
        std::function<void(SHarness&)> run;
        Strings processed;
        std::size_t queued;
    };
    const Case cases[] = {
        {"mode 0 lets everything through",
         [](SHarness& h) {
             h.depth = 1;
             h.Offer(Event("a"));
         },
         {"a"}, 0},
        {"during initialisation an event waits until the post step after it",
         [](SHarness& h) {
             h.suspender.SetMode(CAppleEventSuspender::ModeSuspendAll);
             h.Offer(Event("doc"));
             h.processed.push_back("init");
             h.suspender.SetMode(CAppleEventSuspender::ModeOneAtATime);
             h.depth = 1; // the post step runs with the depth raised
             h.suspender.Resume(CAppleEventSuspender::ResumeAll);
         },
         {"init", "doc"}, 0},
        {"two events arriving while one is processed follow it in order",
         [](SHarness& h) {
             h.suspender.SetMode(CAppleEventSuspender::ModeOneAtATime);
             auto first = Event("first");
             // A false result opens the processing of first, so second and third are kept; the
             // EndProcess below replays them in arrival order.
             ASSERT_FALSE(h.suspender.BeginProcess(first));
             h.Offer(Event("second"));
             h.Offer(Event("third"));
             h.processed.push_back("first");
             h.suspender.EndProcess(first.get(), CAppleEventSuspender::ResumeAll);
         },
         {"first", "second", "third"}, 0},
        {"an event inside a handler (a modal loop) waits for the post step",
         [](SHarness& h) {
             h.suspender.SetMode(CAppleEventSuspender::ModeOneAtATime);
             h.depth = 2;
             h.Offer(Event("late"));
             h.processed.push_back("handler");
             h.depth = 1;
             h.suspender.Resume(CAppleEventSuspender::ResumeAll);
         },
         {"handler", "late"}, 0},
        {"the same event offered twice is queued once",
         [](SHarness& h) {
             h.suspender.SetMode(CAppleEventSuspender::ModeSuspendAll);
             auto e = Event("twice");
             h.Offer(e);
             // The second offer of the same shared event adds no entry, and nothing runs because
             // the mode stays suspend-all.
             h.Offer(e);
         },
         {}, 1},
        {"resuming the newest drops the older ones",
         [](SHarness& h) {
             h.suspender.SetMode(CAppleEventSuspender::ModeSuspendAll);
             h.Offer(Event("1"));
             h.Offer(Event("2"));
             h.Offer(Event("3"));
             h.suspender.SetMode(CAppleEventSuspender::ModeOneAtATime);
             // Only the last of the three queued events is replayed; the other two are discarded,
             // so the queue ends empty.
             h.suspender.Resume(CAppleEventSuspender::ResumeNewest);
         },
         {"3"}, 0},
        {"clear discards without resuming",
         [](SHarness& h) {
             h.suspender.SetMode(CAppleEventSuspender::ModeSuspendAll);
             h.Offer(Event("gone"));
             // The queue is emptied here, so the Resume that follows finds nothing to replay.
             h.suspender.Clear();
             h.suspender.Resume(CAppleEventSuspender::ResumeAll);
         },
         {}, 0},
    };
    // A fresh harness per case keeps the mode, depth and queue of one case from leaking into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SHarness h;
        c.run(h);
        EXPECT_EQ(h.processed, c.processed);
        EXPECT_EQ(h.suspender.QueueSize(), c.queued);
    }
}

TEST(AppleEventSuspender, AResumedEventIsLetThroughByIdentityAndEventsArrivingMeanwhileFollowInTheSamePass)
{
    Strings processed;
    auto inner = Event("inner");
    bool offeredInside = false;
    // The suspender is held by pointer because its own callback calls it; the lambda captures the
    // pointer by reference before it is set.
    std::unique_ptr<CAppleEventSuspender> suspender;
    suspender = std::make_unique<CAppleEventSuspender>(
        [&](const CAppleEventRef& e) {
            if (suspender->BeginProcess(e))
                return;
            processed.push_back(SHarness::Name(e));
            // Only the first processed event offers inner, so processing inner does not offer it
            // again.
            if (!offeredInside) {
                offeredInside = true;
                // Inner arrives while outer is still being processed, so it is expected to be
                // kept; "inner at once" would record an immediate run, which the expected list
                // rules out.
                if (!suspender->BeginProcess(inner))
                    processed.push_back("inner at once");
            }
            suspender->EndProcess(e.get(), CAppleEventSuspender::ResumeAll);
        },
        [] { return true; });
    suspender->SetMode(CAppleEventSuspender::ModeSuspendAll);
    // Suspend-all keeps outer; the return value is not needed.
    suspender->BeginProcess(Event("outer"));
    suspender->SetMode(CAppleEventSuspender::ModeOneAtATime);
    // The replay reaches the callback, where outer passes BeginProcess; its EndProcess then
    // replays inner within this same call, leaving the queue empty.
    suspender->Resume(CAppleEventSuspender::ResumeAll);
    EXPECT_EQ(processed, (Strings{"outer", "inner"}));
    EXPECT_EQ(suspender->QueueSize(), 0u);
}

} // namespace
