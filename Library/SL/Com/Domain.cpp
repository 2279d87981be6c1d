/*
 * Keeps one process-wide IDomain whose descriptions the entities call to normalise themselves,
 * with a do-nothing default. A mutex-guarded shared_ptr owns the installed domain, and an atomic
 * raw pointer mirrors it so that Domain() returns without locking once a domain is published.
 */
#include "Library/SL/Com/Domain.h"

#include <atomic>
#include <mutex>

namespace SL {

namespace {

template <class Entity>
class CDefaultDescription : public IEntityDescription<Entity> {
public:
    // Leaves the entity unchanged, which is why HasNormalized can report true for every entity.
    void Normalize(Entity&) override {}
    bool HasNormalized(const Entity&) const override { return true; }
};

class CDefaultDomain : public IDomain {
public:
    IEntityDescription<IWave>& WaveDescription() override
    {
        static CDefaultDescription<IWave> sDescription;
        return sDescription;
    }
    IEntityDescription<IChannel>& ChannelDescription() override
    {
        static CDefaultDescription<IChannel> sDescription;
        return sDescription;
    }
    IEntityDescription<IEnvelope>& EnvelopeDescription() override
    {
        static CDefaultDescription<IEnvelope> sDescription;
        return sDescription;
    }
    IEntityDescription<ILoop>& LoopDescription() override
    {
        static CDefaultDescription<ILoop> sDescription;
        return sDescription;
    }
};

// Owner of the installed domain, and the pointer readers take without a lock.
struct SDomainHolder {
    std::mutex mMutex;
    std::shared_ptr<IDomain> mDomain;
    std::atomic<IDomain*> mCurrent{nullptr};
};

// As a function-local static, the holder is built on first use, even when Domain() runs from a
// static initialiser.
SDomainHolder& Holder()
{
    static SDomainHolder sHolder;
    return sHolder;
}

void Install(std::shared_ptr<IDomain> domain)
{
    SDomainHolder& holder = Holder();
    std::lock_guard<std::mutex> lock(holder.mMutex);
    // Both updates happen under the mutex, so the locked path of Domain() sees pointer and owner
    // agree. A null domain clears both, and the next Domain() call installs a fresh default.
    holder.mCurrent.store(domain.get(), std::memory_order_release);
    holder.mDomain.swap(domain);
}

// Installed during static initialisation, so the domain exists before main and
// before any audio thread starts.
const bool sInstalledAtStart = (Domain(), true);

} // namespace

IDomain* Domain()
{
    SDomainHolder& holder = Holder();
    IDomain* domain = holder.mCurrent.load(std::memory_order_acquire);
    if (domain != nullptr) {
        return domain;
    }
    std::lock_guard<std::mutex> lock(holder.mMutex);
    // Checked again under the lock because another thread may have installed a domain between the
    // load and the lock.
    if (holder.mDomain == nullptr) {
        holder.mDomain = std::make_shared<CDefaultDomain>();
        holder.mCurrent.store(holder.mDomain.get(), std::memory_order_release);
    }
    return holder.mDomain.get();
}

void InitializeDomain()
{
    Install(std::make_shared<CDefaultDomain>());
}

void InitializeDomain(std::shared_ptr<IDomain> domain)
{
    Install(std::move(domain));
}

} // namespace SL
