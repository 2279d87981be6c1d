#pragma once
// The toolkit's start, its main loop, nested loops, timeouts and idles, in our words. Every
// callback registered here runs through RunGuarded.

#include <functional>

namespace Platform::Ui {

// Opens the display. False (and nothing else happens) when there is none.
bool Initialize(int* argc, char*** argv);
bool IsInitialized();

// Runs the outermost loop until QuitMainLoop.
void RunMainLoop();
// Ends the outermost loop; nested loops running now end first, as their owners quit them.
void QuitMainLoop();

// Ends every nested loop running now, innermost first, as if each had been answered with
// Cancel; their owners see the loops return as they unwind.
void EndNestedLoops();
// How often EndNestedLoops has run: an owner that runs loops over and over (waiting for a
// message) stops when this changes.
unsigned NestedLoopEnds();
// The program is on its way out: every nested loop ends now, and one asked for later returns
// at once, so that no alert, chooser or menu can hold the quit up.
void WindDown();
bool IsWindingDown();

// A loop run inside a handler (a modal alert, menu or dialog). Run returns after Quit.
// One object runs one loop at a time; Run while running, or once the program winds down,
// does nothing and returns false.
class CNestedLoop {
public:
    CNestedLoop();
    ~CNestedLoop();
    CNestedLoop(const CNestedLoop&) = delete;
    CNestedLoop& operator=(const CNestedLoop&) = delete;

    bool Run();
    void Quit();
    bool IsRunning() const { return mRunning; }

private:
    struct SImpl;
    SImpl* mImpl;
    bool mRunning = false;
};

// A source id; 0 is none.
using SourceId = unsigned;

// Calls `tick` every `milliseconds` until it returns false or the source is removed.
SourceId AddTimeout(unsigned milliseconds, std::function<bool()> tick);
// Calls `step` when the loop is idle until it returns false or the source is removed.
SourceId AddIdle(std::function<bool()> step);
// Removing an id that already ended does nothing.
void RemoveSource(SourceId id);

// Dispatches what is pending without waiting (at most `maxIterations` sources).
void ProcessPending(int maxIterations = 1000);

}  // namespace Platform::Ui
