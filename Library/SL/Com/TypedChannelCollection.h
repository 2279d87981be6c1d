/*
 * Presents a shared untyped channel collection as a vector of CChannel<N> by handing it to the
 * shared-pointer vector mixin as its implementer, and forwards the channel-collection interface to
 * it. The pointer to that collection is never null: every constructor makes or takes one, and
 * SetCollection ignores null.
 */
#pragma once
// The channels of a wave presented as typed channels of format N. Holds an
// untyped collection (shared with whoever else holds it) and forwards to it.

#include <memory>

#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/ChannelCollection.h"
#include "Library/SL/Com/ChannelNull.h"
#include "Library/SL/Com/StlSharedPtrVector.h"

namespace SL {

template <int N>
class CTypedChannelCollection : public CStlSharedPtrVectorMixin<IChannel, CChannel<N>>, public IChannelCollection {
public:
    using CVector = CChannelCollection::CVector;

    // A new untyped collection whose factory makes typed channels of format N.
    explicit CTypedChannelCollection(CWaveFormat format) : mImplementer(std::make_shared<CChannelCollection>(format))
    {
        // From here on the collection builds its channels through CreateChannel, so new channels
        // have format N.
        mImplementer->SetFactory(&CTypedChannelCollection::CreateChannel);
    }
    // Shares the given collection; its channels and factory stay as they are.
    explicit CTypedChannelCollection(std::shared_ptr<CChannelCollection> implementer)
        : mImplementer(implementer != nullptr ? std::move(implementer) : std::make_shared<CChannelCollection>(CWaveFormat()))
    {
    }
    // Builds a new collection from the other's with the clone flag passed through, so this view
    // never holds the other's collection object.
    CTypedChannelCollection(const CTypedChannelCollection& other, bool clone)
        : mImplementer(std::make_shared<CChannelCollection>(*other.mImplementer, clone))
    {
    }
    CTypedChannelCollection& operator=(const CTypedChannelCollection&) = delete;

    // Compares the two collections' contents, not whether the two views hold the same one.
    bool operator==(const CTypedChannelCollection& other) const { return *mImplementer == *other.mImplementer; }

    static std::shared_ptr<IChannel> CreateChannel(CWaveFormat format) { return std::make_shared<CChannel<N>>(format); }

    CVector& Implementer() override { return *mImplementer; }
    const CVector& Implementer() const override { return *mImplementer; }
    // The untyped collection behind this view.
    const std::shared_ptr<CChannelCollection>& Collection() const { return mImplementer; }
    // A null argument leaves the current collection in place. The new one keeps its own factory
    // and may hold channels of another format; IsValid reports that.
    void SetCollection(std::shared_ptr<CChannelCollection> implementer)
    {
        if (implementer != nullptr) {
            mImplementer = std::move(implementer);
        }
    }

    // The caller owns the returned object; its collection is built with clone set.
    CTypedChannelCollection* Clone() const override { return new CTypedChannelCollection(*this, true); }
    bool Equals(const CObject& other) const override
    {
        // A view of another format N is a different type, so it compares unequal.
        const auto* same = dynamic_cast<const CTypedChannelCollection*>(&other);
        return same != nullptr && *this == *same;
    }
    // This and the other forwarding overrides act on the shared collection, so every holder of it
    // sees the change.
    void Initialize(int count) override { mImplementer->Initialize(count); }
    void Normalize() override { mImplementer->Normalize(); }
    bool HasNormalized() const override { return mImplementer->HasNormalized(); }
    // Channels of this format or null channels.
    bool IsValid() const override
    {
        if (!mImplementer->IsValid()) {
            return false;
        }
        // An empty collection that is itself valid passes.
        for (const auto& channel : *mImplementer) {
            if (channel == nullptr) {
                return false;
            }
            // A channel of another format fails even when the collection itself is valid.
            if (dynamic_cast<const CChannel<N>*>(channel.get()) == nullptr &&
                dynamic_cast<const CNullChannel*>(channel.get()) == nullptr) {
                return false;
            }
        }
        return true;
    }
    bool IsStereo() const override { return mImplementer->IsStereo(); }
    CWaveFormat GetFormat() const override { return mImplementer->GetFormat(); }
    void SetLocation(const GT::CRange<long>& location) override { mImplementer->SetLocation(location); }
    GT::CRange<long> GetLocation() const override { return mImplementer->GetLocation(); }

    using CStlSharedPtrVectorMixin<IChannel, CChannel<N>>::size;

private:
    std::shared_ptr<CChannelCollection> mImplementer;
};

// Built once in the library for every format the system uses.
extern template class CTypedChannelCollection<CBitDepth::IdInteger8>;
extern template class CTypedChannelCollection<CBitDepth::IdInteger8S>;
extern template class CTypedChannelCollection<CBitDepth::IdInteger16>;
extern template class CTypedChannelCollection<CBitDepth::IdInteger24>;
extern template class CTypedChannelCollection<CBitDepth::IdInteger32>;
extern template class CTypedChannelCollection<CBitDepth::IdFloat32>;
extern template class CTypedChannelCollection<CBitDepth::IdFloat64>;
extern template class CTypedChannelCollection<CBitDepth::IdComplex32>;
extern template class CTypedChannelCollection<CBitDepth::IdComplex64>;
extern template class CTypedChannelCollection<CBitDepth::IdPoint64>;

} // namespace SL
