#pragma once
// The device's built-in library, to which every song may refer as group 0: 327 patterns and
// 50 arrangements from the program's tables, and 9 drum kits over 41 tones and 35 sampled
// waves, which Load builds from the preset wave data file.

#include "General/Com/QXCollection.h"

#include <cstdint>
#include <string>
#include <vector>

class CPreset : public CQXCollection {
public:
    static constexpr long kPatternCount = 327;
    static constexpr long kArrangeCount = 50;
    static constexpr long kDrumKitCount = 9;
    static constexpr long kToneCount = 41;
    static constexpr long kWaveCount = 35;
    // Bytes of the preset wave data file that are read; a longer file's tail is ignored.
    static constexpr std::int64_t kDataFileSize = 927908;
    static constexpr double kSampleRate = 44100.0;

    // A decoded preset wave. The records live for the whole run: the wave cache presents
    // their samples in place.
    struct SWaveInfo {
        std::string mWaveId;
        long mLoopMode = 0; // an SL::CLoopMode identifier
        long mLoopPoint = 0;
        long mStart = 0;
        long mEnd = -1;
        std::vector<double> mSamples;
    };

    // Fills the tone and kit lists it is given; lives for one Load.
    class CLoader {
    public:
        CLoader(CPreset& preset, CTones& tones, CDrumKits& kits);
        bool Load(const std::string& path);
        void AddToneInfo(long tone, long wave, long time1, long time2, long time3, unsigned char level1,
                         unsigned char level2);
        void AddKitInfo(long kit, long noteNumber, long tone, unsigned char levelByte, unsigned char pan,
                        bool muteGroup);

    private:
        CPreset& mPreset;
        CTones& mTones;
        CDrumKits& mKits;
    };

    CPreset();
    // Copies keep their kits bound to their own tones.
    CPreset(const CPreset& other);
    CPreset& operator=(const CPreset& other);

    std::string GetName() const override;

    static const std::string& PrefixIdWave();
    static const std::string& PrefixIdTone();
    static const std::string& PrefixIdVoice();

    // Path of "qx410wavE.dat"; false when it cannot be opened or is too short.
    bool Load(const std::string& path);

    static const SWaveInfo* _DebugGetWaveInfo(int wave);

private:
    void BindKits();
};
