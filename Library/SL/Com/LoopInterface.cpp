/*
 * Builds ILoop behaviour from its virtual accessors alone: frame rounding, attribute copying and
 * attribute-mask text.
 */
#include "Library/SL/Com/LoopInterface.h"

#include "Library/GT/Com/Clip.h"

namespace SL {

long ILoop::ToInteger(double frame)
{
    return GT::RoundClipPrivate<long>(frame);
}

void ILoop::RoundFrame()
{
    // All five frames are read before any is written, and Normalize then repairs the crossfades.
    // For example, loop 10.6 and end 12.4 with end depth 1.8 become 11 and 12, and the depth is
    // clipped to the new length of 1.
    const double start = static_cast<double>(GetStartFrameInteger());
    const double jump = static_cast<double>(GetJumpFrameInteger());
    const double loop = static_cast<double>(GetLoopFrameInteger());
    const double end = static_cast<double>(GetEndFrameInteger());
    const double current = static_cast<double>(GetCurrentFrameInteger());
    SetStartFrame(start);
    SetJumpFrame(jump);
    SetLoopFrame(loop);
    SetEndFrame(end);
    SetCurrentFrame(current);
    Normalize();
}

void ILoop::CopyAttribute(const ILoop& source, const CEntityId& id)
{
    const CEntityId selection = IEntity::Selection(id, CEntityIdConstraint::TypeLoop, 0);
    // An empty selection, or one that does not select the loop type, copies nothing, not even the
    // entity attributes. The copied frames are not normalised.
    if (selection.IsEmpty() || !IEntity::Selects(selection, CEntityIdConstraint::TypeLoop, 0, -1)) {
        return;
    }
    IEntity::CopyAttribute(source);
    SetStartFrame(source.GetStartFrame());
    SetJumpFrame(source.GetJumpFrame());
    SetLoopFrame(source.GetLoopFrame());
    SetEndFrame(source.GetEndFrame());
    SetCurrentFrame(source.GetCurrentFrame());
    SetXfDepthLoop(source.GetXfDepthLoop());
    SetXfDepthEnd(source.GetXfDepthEnd());
    SetXfRateLoop(source.GetXfRateLoop());
    SetXfRateEnd(source.GetXfRateEnd());
    SetLoopMode(source.GetLoopMode());
    SetLoopTune(source.GetLoopTune());
}

std::string ILoop::ToString(int mask)
{
    std::string text = IEntity::ToString(mask);
    // Tags follow a fixed order whatever the bit order: mask 0x60 appends (LoopFrame) then
    // (JumpFrame).
    if (mask & AttributeLoopFrame) {
        text += "(LoopFrame)";
    }
    if (mask & AttributeJumpFrame) {
        text += "(JumpFrame)";
    }
    if (mask & AttributeCurrentFrame) {
        text += "(CurrentFrame)";
    }
    return text;
}

} // namespace SL
