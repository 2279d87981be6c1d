#pragma once
// Previewers turn one piece of rhythm data into passes of timed events for the preview
// sequencer, one pass at a time, until stopped: the pattern previewer loops the working pattern
// in short fragments, the arrangement previewer plays the working arrangement map by map. At most
// one plays; starting one stops the other.
//
// The previewers play copies: the editor hands them its pattern or arrangement (again after each
// edit) and the next pass plays the copy, so the IO thread never reads data the editor changes.

#include "General/Com/Arrange.h"
#include "General/Com/Pattern.h"
#include "General/Com/Preview.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CQXCollection;

class APreviewer {
public:
    APreviewer() = default;
    APreviewer(const APreviewer&) = delete;
    APreviewer& operator=(const APreviewer&) = delete;
    virtual ~APreviewer() = default;

    bool Play_(unsigned long tempo);
    bool Stop_();
    virtual void ChangeTempoInPlay(unsigned long tempo);
    // Prepares one pass into the sequencer's prepare target.
    virtual void DoPrepare(long round, unsigned long tempo) = 0;

    void PrivateCallPrepare();
    void SetupNextPrepare();

    bool IsPlaying() const { return mPlaying.load(std::memory_order_acquire) != 0; }
    unsigned long GetTempo() const { return mTempo.load(std::memory_order_relaxed); }
    long GetRound() const { return mRound; }
    // While this previewer plays, the output's progress frame; otherwise -1.
    long GetPreviewFrame() const;
    CPreview::EEvent FindFeedbackEvent(CPreview::CEventInfo::CUserData* user, unsigned long* frame) const;

    // The sequencer's next pass, on the IO thread with the preview mutex held.
    static void PrepareNextPassOfActive();

private:
    std::atomic<int> mPlaying{0};
    std::atomic<unsigned long> mTempo{1200};
    long mRound = 0;
};

class CPatternPreviewer : public APreviewer {
public:
    // Plays a copy of the pattern taken now; null forgets it.
    void SetPattern(const CPattern* pattern);
    void SetFragmentMode(bool fragments) { mFragmentMode.store(fragments ? 1 : 0); }
    bool GetFragmentMode() const { return mFragmentMode.load() != 0; }
    void SetPlayFromTick(unsigned long tick) { mPlayFromTick.store(tick); }
    unsigned long GetPlayFromTick() const { return mPlayFromTick.load(); }
    void SetEndTick(unsigned long tick) { mEndTick.store(tick); }
    unsigned long GetEndTick() const { return mEndTick.load(); }
    unsigned long GetNextTick() const { return mNextTick.load(); }
    unsigned long GetFragmentStart() const { return mFragmentStart.load(); }

    void DoPrepare(long round, unsigned long tempo) override;

private:
    std::shared_ptr<const CPattern> mPattern;
    std::atomic<int> mFragmentMode{1};
    std::atomic<unsigned long> mPlayFromTick{0};
    std::atomic<unsigned long> mEndTick{0};
    std::atomic<unsigned long> mNextTick{0};
    std::atomic<unsigned long> mFragmentStart{0};
};

class CArrangePreviewer : public APreviewer {
public:
    // Notes prepared at most per pass; a longer map continues in the next pass.
    static constexpr long kMaxNotesPerPass = 1024;

    // Plays a copy of the arrangement and of the patterns its maps name, taken now from the
    // preset (pattern group 0) and song collections; null for any forgets them.
    void SetArrange(const CArrange* arrange, const CQXCollection* preset, const CQXCollection* song);
    void SetStartMap(long map) { mStartMap.store(map); }
    long GetStartMap() const { return mStartMap.load(); }
    long GetCurrentMap() const { return mCurrentMap.load(); }

    void DoPrepare(long round, unsigned long tempo) override;

    // One map: its pattern repeated for the map's measures, position markers across long gaps.
    class CMapedPatternPrepare {
    public:
        void Setup(std::shared_ptr<const CPattern> pattern, long measures, long mapIndex);
        bool Do(long maxNotes);
        bool IsDone() const { return mDone; }

    private:
        std::shared_ptr<const CPattern> mPattern;
        std::uint32_t mMeasureTicks = 0;
        std::int32_t mFullPasses = 0;
        std::int32_t mRemainder = 0;
        std::uint32_t mPosition = 0;
        std::int32_t mMapIndex = 0;
        std::uint32_t mPass = 0;
        std::uint32_t mNoteIndex = 0;
        std::uint32_t mLastTick = 0;
        bool mDone = true;
    };

private:
    struct CSnapshot {
        CArrange mArrange;
        std::vector<std::shared_ptr<const CPattern>> mPatterns; // per map; null when not found
    };
    std::shared_ptr<const CSnapshot> mSnapshot;
    std::atomic<long> mStartMap{0};
    std::atomic<long> mCurrentMap{0};
    CMapedPatternPrepare mPrepare;
};

CPatternPreviewer* PatternPreviewer();
CArrangePreviewer* ArrangePreviewer();
