/*
 * Binds the generic player to the platform's audio devices through a device facade, and supplies
 * the program's single player. Resting and waking output go straight to the device I/O layer's
 * static calls. On the first call to Player(), the player is connected to the preview sequencer,
 * exactly once.
 */
#include "General/Com/PlayerMac.h"

#include "Library/GT/Com/Trace.h"
#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"

CPlayerMac::CPlayerMac(std::shared_ptr<SL::IAudioDeviceFacade> facade) : CPlayer(facade)
{
    // A diagnostic look at the default device's stream format; traces print nothing.
    const std::string name = facade ? facade->GetDefaultOutDeviceName() : std::string();
    const CoreAudio::CDevice device(CoreAudio::CDevice::NameToDeviceID(name, false));
    Platform::Audio::SStreamFormat format;
    // The trace runs only when the name resolved to a non-zero device ID and the stream
    // description could be read. bytesPerChannel rounds bits up, so 24 bits give 3 and 12 give 2.
    if (device.GetID() != 0 && device.GetAudioStreamDesc(format, false))
        TRACE("'%s' : isFloat=%d, bytesPerChannel=%d, bitsPerChannel=%d \n", name.c_str(),
              static_cast<int>(format.mFormatFlags & 1), static_cast<int>((format.mBitsPerChannel + 7) / 8),
              static_cast<int>(format.mBitsPerChannel));
}

CPlayerMac::~CPlayerMac()
{
    // Playback is stopped here, before the base player is torn down.
    Stop();
}

void CPlayerMac::RestOutput()
{
    CoreAudio::CDeviceIO::RestServedDevice();
}

void CPlayerMac::WakeOutput()
{
    CoreAudio::CDeviceIO::WakeDevices();
}

CPlayer* Player()
{
    // Made before the player, so that it outlives it: the player unhooks itself at exit.
    static CPreview* const sPreview = Preview();
    static const std::shared_ptr<SL::IAudioDeviceFacade> sFacade = std::make_shared<SL::CCaAudioDeviceFacade>();
    static CPlayerMac sPlayer(sFacade);
    static const bool sConnected = [] {
        sPreview->SetOutput(&sPlayer);
        return true;
    }();
    (void)sConnected;
    return &sPlayer;
}
