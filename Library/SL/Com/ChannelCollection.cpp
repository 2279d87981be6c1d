/*
 * Implements the untyped channel collection: a vector of shared channel pointers of one wave
 * format, plus a factory. Initialize fills the vector through the factory, which by default makes
 * null channels. Copies share the channel objects unless built with clone, and assignment always
 * clones. Most operations skip empty elements, while IsValid counts one as invalid.
 */
#include "Library/SL/Com/ChannelCollection.h"

#include "Library/SL/Com/ChannelNull.h"

namespace SL {

// The default factory is CreateChannel, which makes null channels until SetFactory installs
// another.
CChannelCollection::CChannelCollection(CWaveFormat format) : mFormat(format), mFactory(&CChannelCollection::CreateChannel)
{
}

CChannelCollection::CChannelCollection(const CChannelCollection& other, bool clone)
    : CVector(other), IChannelCollection(other), mFormat(other.mFormat), mFactory(other.mFactory)
{
    if (clone) {
        // The vector copy already holds the source's pointers; cloning replaces each with a fresh
        // copy.
        CloneSharedPointerCollection<CVector>(other, *this);
    }
}

CChannelCollection& CChannelCollection::operator=(const CChannelCollection& other)
{
    // Unlike the two-argument copy with clone false, assignment leaves the two collections sharing
    // no channel.
    CChannelCollection copy(other, true);
    Swap(copy);
    return *this;
}

void CChannelCollection::Swap(CChannelCollection& other)
{
    CVector::swap(other);
    std::swap(mFormat, other.mFormat);
    mFactory.swap(other.mFactory);
}

bool CChannelCollection::operator==(const CChannelCollection& other) const
{
    if (!(mFormat == other.mFormat) || size() != other.size()) {
        return false;
    }
    for (std::size_t i = 0; i < size(); ++i) {
        const auto& a = (*this)[i];
        const auto& b = other[i];
        // Two empty elements at a position count as equal; an empty one against a filled one does
        // not.
        if (a == nullptr || b == nullptr) {
            if (a != b) {
                return false;
            }
        } else if (!a->Equals(*b)) {
            return false;
        }
    }
    return true;
}

void CChannelCollection::CopyAttribute(const CChannelCollection& source, const CEntityId& id)
{
    // Surplus channels on either side are left alone: copying 2 channels into 5 touches only
    // positions 0 and 1.
    const std::size_t count = std::min(size(), source.size());
    for (std::size_t i = 0; i < count; ++i) {
        if ((*this)[i] != nullptr && source[i] != nullptr) {
            (*this)[i]->CopyAttribute(*source[i], id);
        }
    }
}

std::shared_ptr<IChannel> CChannelCollection::CreateChannel(CWaveFormat format)
{
    return std::make_shared<CNullChannel>(format);
}

bool CChannelCollection::Equals(const CObject& other) const
{
    const auto* collection = dynamic_cast<const CChannelCollection*>(&other);
    return collection != nullptr && *this == *collection;
}

void CChannelCollection::Initialize(int count)
{
    // Initialize(3) leaves exactly three new channels; a count of zero or less leaves the
    // collection empty.
    clear();
    for (int i = 0; i < count; ++i) {
        push_back(mFactory(mFormat));
    }
}

// Empty elements (from a growing resize) are skipped rather than dereferenced.
void CChannelCollection::Normalize()
{
    for (const auto& channel : *this) {
        if (channel != nullptr) {
            channel->Normalize();
        }
    }
}

bool CChannelCollection::HasNormalized() const
{
    for (const auto& channel : *this) {
        if (channel != nullptr && !channel->HasNormalized()) {
            return false;
        }
    }
    return true;
}

bool CChannelCollection::IsValid() const
{
    for (const auto& channel : *this) {
        if (channel == nullptr) {
            return false;
        }
        if (!(channel->GetFormat() == mFormat)) {
            return false;
        }
        // Every channel must share the first one's location. front is filled here because the
        // first pass of the loop already rejected an empty first element.
        if (!(channel->GetLocation() == front()->GetLocation())) {
            return false;
        }
    }
    return true;
}

bool CChannelCollection::IsStereo() const
{
    if (size() != 2 || (*this)[0] == nullptr || (*this)[1] == nullptr) {
        return false;
    }
    // The comparison is exact: a pan of 0.999 fails, and so do channels panned +1 then -1.
    return (*this)[0]->GetPan() == -1.0 && (*this)[1]->GetPan() == 1.0;
}

void CChannelCollection::SetLocation(const GT::CRange<long>& location)
{
    for (const auto& channel : *this) {
        if (channel != nullptr) {
            channel->SetLocation(location);
        }
    }
}

GT::CRange<long> CChannelCollection::GetLocation() const
{
    // An empty collection, or an empty first element, reports a default range.
    if (empty() || front() == nullptr) {
        return GT::CRange<long>();
    }
    return front()->GetLocation();
}

} // namespace SL
