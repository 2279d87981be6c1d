#pragma once
// The player bound to this platform's audio devices, and the one player of the
// program.

#include <memory>

#include "General/Com/Player.h"

class CPlayerMac : public CPlayer {
public:
    explicit CPlayerMac(std::shared_ptr<SL::IAudioDeviceFacade> facade);
    ~CPlayerMac() override;

    void RestOutput() override;
    void WakeOutput() override;
};

// Made on the first call, with its device facade, and set as the preview
// sequencer's output. At exit the player goes before the facade.
CPlayer* Player();
