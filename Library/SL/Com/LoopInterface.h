/*
 * Declares the loop interface. Concrete loops supply raw frame, crossfade, mode and tune
 * accessors. The interface builds lengths, ranges, whole-frame values, rounding and attribute
 * copying on top of them. Every derived value is recomputed from the getters on each call, so it
 * follows whatever the setters last stored, normalised or not.
 */
#pragma once
// A wave's loop: start, jump, loop, end and current frames, crossfades at the
// loop and at the end, the loop mode and a tuning value.

#include <string>

#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/EntityInterface.h"
#include "Library/SL/Com/LoopMode.h"

namespace SL {

class ILoop : public IEntity {
public:
    // FrameIdCount is the number of frame ids, not a frame. ALoop ignores it in SetFrame and
    // returns 0 for it in GetFrame.
    enum EFrameId { FrameIdStart = 0, FrameIdJump = 1, FrameIdLoop = 2, FrameIdEnd = 3, FrameIdCurrent = 4, FrameIdCount = 5 };
    // Mask bits that ToString turns into tags after the entity's own text.
    enum EAttribute { AttributeJumpFrame = 0x20, AttributeLoopFrame = 0x40, AttributeCurrentFrame = 0x100 };

    // Covariant Clone: a caller holding an ILoop gets a new ILoop that it owns.
    ILoop* Clone() const override = 0;

    virtual void SetStartFrame(double frame) = 0;
    virtual void SetJumpFrame(double frame) = 0;
    virtual void SetLoopFrame(double frame) = 0;
    virtual void SetEndFrame(double frame) = 0;
    virtual void SetCurrentFrame(double frame) = 0;
    virtual void SetFrame(EFrameId id, double frame) = 0;
    virtual double GetStartFrame() const = 0;
    virtual double GetJumpFrame() const = 0;
    virtual double GetLoopFrame() const = 0;
    virtual double GetEndFrame() const = 0;
    virtual double GetCurrentFrame() const = 0;
    virtual double GetFrame(EFrameId id) const = 0;

    // Lengths are plain differences of the getters, so they go negative when the frames are out of
    // order. After ALoop's Normalize, each is non-negative.
    virtual double GetPlayLength() const { return GetEndFrame() - GetStartFrame(); }
    virtual double GetLoopLength() const { return GetEndFrame() - GetLoopFrame(); }
    virtual double GetAttackLength() const { return GetJumpFrame() - GetStartFrame(); }
    virtual double GetDecayLength() const { return GetEndFrame() - GetJumpFrame(); }
    // Each range pairs the same two frames as the matching length, lower frame first.
    virtual GT::CRange<double> GetPlayRange() const { return {GetStartFrame(), GetEndFrame()}; }
    virtual GT::CRange<double> GetLoopRange() const { return {GetLoopFrame(), GetEndFrame()}; }
    virtual GT::CRange<double> GetAttackRange() const { return {GetStartFrame(), GetJumpFrame()}; }
    virtual GT::CRange<double> GetDecayRange() const { return {GetJumpFrame(), GetEndFrame()}; }

    // Nearest whole frame (halves away from zero), limited to +-2147483647.
    virtual long GetStartFrameInteger() const { return ToInteger(GetStartFrame()); }
    virtual long GetJumpFrameInteger() const { return ToInteger(GetJumpFrame()); }
    virtual long GetLoopFrameInteger() const { return ToInteger(GetLoopFrame()); }
    virtual long GetEndFrameInteger() const { return ToInteger(GetEndFrame()); }
    virtual long GetCurrentFrameInteger() const { return ToInteger(GetCurrentFrame()); }
    // Integer lengths subtract rounded frames rather than round the difference. Start 0.4 and end
    // 2.6 give a play length of 2.2, but 3 here.
    virtual long GetPlayLengthInteger() const { return GetEndFrameInteger() - GetStartFrameInteger(); }
    virtual long GetLoopLengthInteger() const { return GetEndFrameInteger() - GetLoopFrameInteger(); }
    virtual long GetAttackLengthInteger() const { return GetJumpFrameInteger() - GetStartFrameInteger(); }
    virtual long GetDecayLengthInteger() const { return GetEndFrameInteger() - GetJumpFrameInteger(); }
    virtual GT::CRange<long> GetPlayRangeInteger() const { return {GetStartFrameInteger(), GetEndFrameInteger()}; }
    virtual GT::CRange<long> GetLoopRangeInteger() const { return {GetLoopFrameInteger(), GetEndFrameInteger()}; }
    virtual GT::CRange<long> GetAttackLRangeInteger() const { return {GetStartFrameInteger(), GetJumpFrameInteger()}; }
    virtual GT::CRange<long> GetDecayRangeInteger() const { return {GetJumpFrameInteger(), GetEndFrameInteger()}; }
    // Snaps the five frames to whole frames, then normalises.
    virtual void RoundFrame();

    // Depths are in frames, since Normalize clips them against the loop length. Rates are only
    // kept non-negative.
    virtual void SetXfDepthLoop(double depth) = 0;
    virtual void SetXfDepthEnd(double depth) = 0;
    virtual void SetXfRateLoop(double rate) = 0;
    virtual void SetXfRateEnd(double rate) = 0;
    virtual double GetXfDepthLoop() const = 0;
    virtual double GetXfDepthEnd() const = 0;
    virtual double GetXfRateLoop() const = 0;
    virtual double GetXfRateEnd() const = 0;

    virtual void SetLoopMode(CLoopMode mode) = 0;
    virtual CLoopMode GetLoopMode() const = 0;
    virtual void SetLoopTune(double tune) = 0;
    virtual double GetLoopTune() const = 0;

    // Copies every loop attribute when the id selects the loop at all.
    void CopyAttribute(const ILoop& source, const CEntityId& id);
    using IEntity::CopyAttribute;

    // Static, so it describes a mask without a loop instance.
    static std::string ToString(int mask);

private:
    // The one rounding step behind every Integer getter.
    static long ToInteger(double frame);
};

} // namespace SL
