#pragma once
// The untyped channel collection: shared channels of one wave format and the
// factory that makes new ones. Copies share the channels unless they clone.

#include <functional>
#include <memory>
#include <vector>

#include "Library/SL/Com/ChannelCollectionInterface.h"
#include "Library/SL/Com/ChannelInterface.h"

namespace SL {

class CChannelCollection : public std::vector<std::shared_ptr<IChannel>>, public IChannelCollection {
public:
    using CVector = std::vector<std::shared_ptr<IChannel>>;
    using CFactory = std::function<std::shared_ptr<IChannel>(CWaveFormat)>;

    explicit CChannelCollection(CWaveFormat format);
    CChannelCollection(const CChannelCollection& other, bool clone);
    CChannelCollection& operator=(const CChannelCollection& other);
    void Swap(CChannelCollection& other);
    bool operator==(const CChannelCollection& other) const;
    // Channel by channel, up to the smaller count.
    void CopyAttribute(const CChannelCollection& source, const CEntityId& id);

    static std::shared_ptr<IChannel> CreateChannel(CWaveFormat format);
    void SetFactory(CFactory factory) { mFactory = std::move(factory); }

    CChannelCollection* Clone() const override { return new CChannelCollection(*this, true); }
    bool Equals(const CObject& other) const override;
    void Initialize(int count) override;
    void Normalize() override;
    bool HasNormalized() const override;
    bool IsValid() const override;
    bool IsStereo() const override;
    CWaveFormat GetFormat() const override { return mFormat; }
    void SetLocation(const GT::CRange<long>& location) override;
    GT::CRange<long> GetLocation() const override;

private:
    CWaveFormat mFormat;
    CFactory mFactory;
};

// Replaces every element of the target by a clone of the source's element at
// the same position; empty elements stay empty.
template <class C>
void CloneSharedPointerCollection(const C& source, C& target)
{
    for (std::size_t i = 0; i < source.size(); ++i) {
        using CElement = typename C::value_type::element_type;
        target[i] = source[i] != nullptr ? std::shared_ptr<CElement>(source[i]->Clone()) : nullptr;
    }
}

} // namespace SL
