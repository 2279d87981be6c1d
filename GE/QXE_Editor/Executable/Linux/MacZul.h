#pragma once
// The application base of any program built on the framework: it installs the host's
// services, reads the script, builds the framework's objects, runs the step after each
// outermost handler, holds the application's events back while they may not run, and takes
// everything down again at quit.

#include "GE/QXE_Editor/Executable/Linux/AppleEventSuspender.h"
#include "Library/GT/Linux/FileSystem.h"
#include "Platform/Ui/Loop.h"

#include <string>

class CMacZul {
public:
    CMacZul();
    virtual ~CMacZul();
    CMacZul(const CMacZul&) = delete;
    CMacZul& operator=(const CMacZul&) = delete;

    // Runs the program from the initialise event to the end of the loop: 0 after a quit,
    // 1 when start-up failed.
    int Run(const std::vector<std::string>& documents);

    // The application's events: the start and the quit asked for by a signal.
    virtual void HandleAppleEventAll(const CAppleEventRef& event);
    virtual void HandleAppleEvent(const SAppleEvent& event);
    // The save options of a quit: 'ask ' lets the application ask about unwritten edits,
    // 'no  ' (a signal's) does not.
    static constexpr unsigned long kSaveOptionAsk = 0x61736b20;
    static constexpr unsigned long kSaveOptionNo = 0x6e6f2020;
    // Ends the loop when the application agrees to quit.
    virtual void DoQuit(unsigned long saveOption);
    virtual bool AttemptQuitSelf(unsigned long saveOption);

    // The step after the outermost handler: errors collected meanwhile as one alert, the
    // framework's due delayed calls, and the events that had to wait.
    virtual void HandlePostEvent();
    // The program moved to the background or the foreground: the current MIDI system, when
    // there is one, is suspended or resumed.
    virtual void EventSuspend();
    virtual void EventResume();
    virtual void HandleWatcher() {}
    static bool NoticeWatcher();

    CAppleEventSuspender& Suspender() { return mSuspender; }
    bool IsZulInitialized() const { return mZulInitialized; }
    bool IsDocValidated() const { return mDocValidated; }
    static CMacZul* sMacZul;

protected:
    virtual void Initialize();
    virtual void InitializeApp() {}
    virtual void InitializeZul();
    virtual void UninitializeApp();
    // After a failed start: the framework goes down without writing the window positions.
    virtual void AbortStart();
    // Writes the window positions only after a whole start; a failed one keeps the old file.
    virtual void UninitializeZul(bool writePositions = true);
    virtual bool LoadScript(const GT::FSSpec& script);
    virtual bool CreateZulObjects();
    virtual void ValidateDoc(int state) { (void)state; mDocValidated = true; }
    virtual void PreInitialize();
    virtual void SetupMidiDevices() {}
    virtual void LoadPreference() {}
    virtual void SavePreference() {}
    virtual unsigned long GetAppCreator() const = 0;
    virtual void OpenDocument(const std::string& /*path*/) {}
    virtual void StartUp() {}

    // The initialise event: everything that starts the program, in one handler.
    void EventInitialize();

    bool mZulInitialized = false;
    bool mDocValidated = false;
    bool mQuitRequested = false;
    bool mStartFailed = false;

private:
    CAppleEventSuspender mSuspender;
    Platform::Ui::SourceId mErrorWatcher = 0;
    std::vector<std::string> mStartDocuments;
};
