/*
 * Declares the concrete loop. Every ILoop accessor reads or writes a field of one of two owned
 * blocks, and only Normalize enforces the ordering rules.
 */
#pragma once
// The concrete loop entity.

#include <memory>

#include "Library/SL/Com/LoopAbstract.h"
#include "Library/SL/Com/LoopInterface.h"

namespace SL {

// The copy constructor allocates new blocks from the source's contents, so copying does not share
// them between loops. Swap only exchanges the pointers.
class CLoop : public ILoop {
public:
    CLoop();
    CLoop(const CLoop& other);
    CLoop& operator=(const CLoop& other);
    void Swap(CLoop& other);
    bool operator==(const CLoop& other) const;

    // Returns a new heap copy with blocks of its own, owned by the caller.
    CLoop* Clone() const override { return new CLoop(*this); }
    bool Equals(const CObject& other) const override;

    void SetActive(bool active) override { mEntity->mActive = active; }
    bool IsActive() const override { return mEntity->mActive; }
    void SetName(const std::string& name) override { mEntity->mName = name; }
    const std::string& GetName() const override { return mEntity->mName; }
    void SetCaption(const std::string& caption) override { mEntity->mCaption = caption; }
    const std::string& GetCaption() const override { return mEntity->mCaption; }
    void SetText(const std::string& text) override { mEntity->mText = text; }
    const std::string& GetText() const override { return mEntity->mText; }
    void Normalize() override;
    bool HasNormalized() const override;

    // The frame setters store each value as given, without ordering it against the other frames.
    // Call Normalize afterwards, and check the result with HasNormalized.
    void SetStartFrame(double frame) override { mLoop->mStartFrame = frame; }
    void SetJumpFrame(double frame) override { mLoop->mJumpFrame = frame; }
    void SetLoopFrame(double frame) override { mLoop->mLoopFrame = frame; }
    void SetEndFrame(double frame) override { mLoop->mEndFrame = frame; }
    void SetCurrentFrame(double frame) override { mLoop->mCurrentFrame = frame; }
    // An id outside the five frames is ignored here and reads back as 0 through GetFrame.
    void SetFrame(EFrameId id, double frame) override { mLoop->SetFrame(id, frame); }
    double GetStartFrame() const override { return mLoop->mStartFrame; }
    double GetJumpFrame() const override { return mLoop->mJumpFrame; }
    double GetLoopFrame() const override { return mLoop->mLoopFrame; }
    double GetEndFrame() const override { return mLoop->mEndFrame; }
    double GetCurrentFrame() const override { return mLoop->mCurrentFrame; }
    double GetFrame(EFrameId id) const override { return mLoop->GetFrame(id); }

    // Crossfade depths and rates are stored raw as well. A negative or NaN rate becomes 0 only in
    // Normalize.
    void SetXfDepthLoop(double depth) override { mLoop->mXfDepthLoop = depth; }
    void SetXfDepthEnd(double depth) override { mLoop->mXfDepthEnd = depth; }
    void SetXfRateLoop(double rate) override { mLoop->mXfRateLoop = rate; }
    void SetXfRateEnd(double rate) override { mLoop->mXfRateEnd = rate; }
    double GetXfDepthLoop() const override { return mLoop->mXfDepthLoop; }
    double GetXfDepthEnd() const override { return mLoop->mXfDepthEnd; }
    double GetXfRateLoop() const override { return mLoop->mXfRateLoop; }
    double GetXfRateEnd() const override { return mLoop->mXfRateEnd; }

    void SetLoopMode(CLoopMode mode) override { mLoop->mLoopMode = mode; }
    CLoopMode GetLoopMode() const override { return mLoop->mLoopMode; }
    void SetLoopTune(double tune) override { mLoop->mLoopTune = tune; }
    double GetLoopTune() const override { return mLoop->mLoopTune; }

private:
    // Holds the active flag, name, caption and text behind the entity accessors above.
    std::shared_ptr<AEntity> mEntity;
    std::shared_ptr<ALoop> mLoop;
};

} // namespace SL
