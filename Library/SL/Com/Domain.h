#pragma once
// The library-wide normalisation policies: every concrete entity hands itself
// to its kind's description at the end of Normalize. The default does nothing.

#include <memory>

namespace SL {

class IWave;
class IChannel;
class IEnvelope;
class ILoop;

template <class Entity>
class IEntityDescription {
public:
    virtual ~IEntityDescription() = default;
    virtual void Normalize(Entity& entity) = 0;
    virtual bool HasNormalized(const Entity& entity) const = 0;
};

class IDomain {
public:
    virtual ~IDomain() = default;
    virtual IEntityDescription<IWave>& WaveDescription() = 0;
    virtual IEntityDescription<IChannel>& ChannelDescription() = 0;
    virtual IEntityDescription<IEnvelope>& EnvelopeDescription() = 0;
    virtual IEntityDescription<ILoop>& LoopDescription() = 0;
};

// The installed domain. The first call installs the default domain; the first
// installation is done once even when several threads ask at the same time
// (synthesizer voices build loops and envelopes on the audio thread).
IDomain* Domain();
// Installs a new default domain, replacing any installed one.
void InitializeDomain();
// Installs the given domain. Replacing a domain while another thread uses
// entities is not supported.
void InitializeDomain(std::shared_ptr<IDomain> domain);

} // namespace SL
