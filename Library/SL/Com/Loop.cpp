/*
 * Implements the loop entity over two heap blocks, one for the entity attributes and one for the
 * loop attributes. Copies allocate fresh blocks, and assignment copies then swaps. Normalize
 * applies the block's range rules first, then the domain's loop description.
 */
#include "Library/SL/Com/Loop.h"

#include "Library/SL/Com/Domain.h"

namespace SL {

CLoop::CLoop() : mEntity(std::make_shared<AEntity>()), mLoop(std::make_shared<ALoop>())
{
    Normalize();
}

CLoop::CLoop(const CLoop& other)
    : ILoop(other), mEntity(std::make_shared<AEntity>(*other.mEntity)), mLoop(std::make_shared<ALoop>(*other.mLoop))
{
}

CLoop& CLoop::operator=(const CLoop& other)
{
    CLoop copy(other);
    Swap(copy);
    return *this;
}

void CLoop::Swap(CLoop& other)
{
    mEntity.swap(other.mEntity);
    mLoop.swap(other.mLoop);
}

bool CLoop::operator==(const CLoop& other) const
{
    return *mEntity == *other.mEntity && *mLoop == *other.mLoop;
}

bool CLoop::Equals(const CObject& other) const
{
    // Any object that is not a CLoop compares unequal.
    const auto* loop = dynamic_cast<const CLoop*>(&other);
    return loop != nullptr && *this == *loop;
}

void CLoop::Normalize()
{
    mLoop->Normalize();
    Domain()->LoopDescription().Normalize(*this);
}

bool CLoop::HasNormalized() const
{
    return mLoop->HasNormalized() && Domain()->LoopDescription().HasNormalized(*this);
}

} // namespace SL
