#pragma once
// The sequencer behind every pattern and arrangement preview. The previewers fill one event list
// (the prepare target) while the other (the parse list) plays: once per 16-frame block the audio
// IO thread asks which events fall due and sounds their notes on the synthesizer. When the parse
// list runs out, the active previewer prepares its next pass and the lists change roles.
//
// Threads: the main thread starts, stops and points the sequencer at its data; the IO thread
// parses, prepares the next pass and swaps, all under the preview mutex, so the two never touch
// a list at once. Lock order: the preview mutex before the synthesizer mutex.

#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Tone.h"
#include "Library/GT/Com/MutexInterface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CSynthesizeGenerator;

class CPreview {
public:
    enum EEvent : std::int32_t { EventSilentNote = 0, EventTempo = 1, EventNote = 2, EventPosition = 3 };

    class CEventInfo {
    public:
        // Chosen by the preparer, handed back by the play-position query.
        struct CUserData {
            std::int32_t mValues[3] = {-1, -1, -1};
            CUserData() = default;
            CUserData(std::int32_t a, std::int32_t b, std::int32_t c) : mValues{a, b, c} {}
            bool operator==(const CUserData& other) const
            {
                return mValues[0] == other.mValues[0] && mValues[1] == other.mValues[1]
                    && mValues[2] == other.mValues[2];
            }
        };

        EEvent mKind = EventSilentNote;
        CUserData mUserData;
        std::uint32_t mFrame = 0; // from the list start, at the list's own tempo
        CDrumKit::CNote mNote;   // a note event's kit note, its level times the velocity curve
    };

    class IListener {
    public:
        enum EEvent { EventStarted = 0, EventStopped = 1 };
        IListener();
        IListener(const IListener&) = delete;
        IListener& operator=(const IListener&) = delete;
        virtual ~IListener();
        virtual void Handle(EEvent) {}
        static void Fire(EEvent e);
        static std::vector<IListener*> sListeners;
    };

    // Where the sequencer's notes sound and whose play progress it follows: the player, or an
    // offline renderer. Its synthesizer calls DoParseAtPreRendering before each block.
    class IOutput {
    public:
        virtual ~IOutput() = default;
        virtual CSynthesizeGenerator& GetSynthesizer() = 0;
        // Restarts the progress count and the synthesizer's sample counter at 0.
        virtual void ResetProgressFrame() = 0;
        virtual long GetProgressFrame() const = 0;
        // Main thread, once a preview has started: an output that rests while nothing sounds
        // runs again.
        virtual void WakeOutput() {}
    };

    CPreview();
    CPreview(const CPreview&) = delete;
    CPreview& operator=(const CPreview&) = delete;
    virtual ~CPreview();

    // Main thread, before the output runs; the output's synthesizer gets the polyphony of 8.
    void SetOutput(IOutput* output);
    IOutput* GetOutput() const { return mOutput.load(std::memory_order_acquire); }

    // Events prepared later sound through a copy of this kit and of its tones, taken now, so the
    // IO thread never reads the editor's live kit. Call again when the kit or its tones change.
    void SetDrumKit(const CDrumKit& kit);
    void ClearDrumKit();
    // The kit that notes sound through now, null when none; the holder keeps it (and the tones
    // its notes read) alive after a later SetDrumKit or ClearDrumKit replaces it. Main thread.
    std::shared_ptr<const CDrumKit> GetDrumKit() const;

    // Preparation (the previewers): into the prepare target, never the list that plays.
    CEventInfo* AddPrepareEvent(const CEventInfo& e);
    bool PrepareNote(const SEQNote& note, long deltaTicks, CEventInfo::CUserData user);
    bool PrepareTempo(unsigned long tempo, long deltaTicks, CEventInfo::CUserData user);
    bool PrepareEvent(EEvent kind, long deltaTicks, CEventInfo::CUserData user);
    void SetPrepareFrame(CEventInfo& e, long deltaTicks);
    void ResetPrepare();

    void Start_(bool switchTarget);
    void Stop_();
    void SwitchTarget();
    bool IsPlaying() const { return mParseList.load(std::memory_order_acquire) >= 0; }

    // IO thread, before each block of the output's synthesizer.
    virtual void DoParseAtPreRendering(long frame, long frames);
    void ParseEvent(long frame, long frames);

    void SetTempoRate(unsigned long tempo);
    unsigned long GetTempoRate() const { return mTempoRate.load(std::memory_order_relaxed); }
    unsigned long GetListTempo() const { return mListTempo.load(std::memory_order_relaxed); }
    unsigned long GetPrepareTempo() const { return mPrepareTempo; }
    long FrameToParseTick(long frame) const;
    EEvent FindFeedbackEventInfo(long frame, long* index, unsigned long* count, CEventInfo::CUserData* user,
                                 unsigned long* eventFrame) const;
    double VelocityToLevel(long velocity, bool linear) const;
    static void SetQXPan(unsigned char pan, double& left, double& right);

    // The events of the prepare target and of the parse list (tests and diagnostics; main thread
    // while nothing plays).
    const std::vector<CEventInfo>& GetPrepareEvents() const;

    static double TickToFrame(long ticks, long ticksPerQuarter, unsigned long tempo, long rate);
    static double FrameToTick(long frames, long ticksPerQuarter, unsigned long tempo, long rate);
    static void MakeVelocityTable(std::uint32_t* table);

    // The preview mutex, for the previewers' main-thread preparation.
    GT::IMutex& Mutex() const { return *mMutex; }

private:
    // A drum kit with its own copies of the tones it sounds.
    struct CKitSnapshot {
        CTones mPresetTones;
        CTones mSongTones;
        CDrumKit mKit;
    };
    struct CEventList {
        std::vector<CEventInfo> mEvents;
        std::shared_ptr<const CKitSnapshot> mKit; // the kit the notes' copies belong to
        double mEndFrame = 0.0;                   // exact frame of the last event
    };

    bool ParseEventLocked(long frame, long frames);
    void SwitchTargetLocked();
    void StopLocked();

    std::unique_ptr<GT::IMutex> mMutex;
    std::array<CEventList, 2> mLists;
    int mPrepareTarget = -1;
    std::atomic<int> mParseList{-1};
    std::shared_ptr<const CKitSnapshot> mDrumKit;
    std::atomic<IOutput*> mOutput{nullptr};
    long mSampleRate = 44100;
    long mTicksPerQuarter = 96;
    unsigned long mPrepareTempo = 1200;
    double mPrepareFrame = 0.0;
    unsigned long mParseIndex = 0;
    std::atomic<unsigned long> mListTempo{0};
    std::atomic<unsigned long> mTempoRate{1000};
    // Frames of the parse list already elapsed when the synthesizer's count restarted at 0: a
    // list that ran out mid-block hands its remainder to the next, so passes do not drift.
    double mCarry = 0.0;
    std::uint32_t mVelocityTable[128];
};

CPreview* Preview();
