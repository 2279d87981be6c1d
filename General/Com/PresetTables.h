#pragma once
// The device's built-in library as constant data: pattern records with their note lists,
// arrangement records with their map lists, and the rows from which the preset loader builds
// the waves, tones and drum kits of the preset wave data file.

#include "General/Com/Arrange.h"
#include "General/Com/Pattern.h"

#include <array>
#include <cstdint>

// The preset pattern records: 294 style patterns, 32 metronome patterns and "BREAK".
struct SSeqPresetPatternInfoTable {
    std::int32_t count;
    const _SEQPtnInfo_* first;
};
extern const SSeqPresetPatternInfoTable seqPresetPatternInfoTable;

constexpr long kPresetArrangeCount = 50;
extern const std::array<_SEQArngInfo_, kPresetArrangeCount> gSeqPresetArngInfo;
// One map list a preset arrangement, ended by a map whose start, tempo and pattern are 0xFFFF.
extern const std::array<const _SEQArngMap_*, kPresetArrangeCount> gArngPtn_Preset;

// Where a preset wave lies in "qx410wavE.dat" and how it loops.
struct SPresetWaveRow {
    const char* fileName;
    std::int64_t offset; // bytes into the data file
    long frames;         // 16-bit mono samples
    long loopPoint;
    long loopMode;       // 0 one-shot, 1 forward, 3 alternating
};
constexpr long kPresetWaveCount = 35;
extern const SPresetWaveRow gPresetWaveRows[kPresetWaveCount];

// A preset tone: its wave and the second and third envelope points (times in units of 16
// frames; the level byte is a level, not an attenuation).
struct SPresetToneRow {
    long wave;
    long time2;
    long time3;
    unsigned char level2;
};
constexpr long kPresetToneCount = 41;
extern const SPresetToneRow gPresetToneRows[kPresetToneCount];

// One assigned note of the preset kits: pan and mute group depend on the note number only,
// tone and level byte (an attenuation, 0 for full level) on the kit.
struct SPresetKitCell {
    unsigned char tone;
    unsigned char levelByte;
};
constexpr long kPresetKitCount = 9;
struct SPresetKitRow {
    long noteNumber;
    unsigned char pan;
    bool muteGroup;
    SPresetKitCell kits[kPresetKitCount];
};
constexpr long kPresetKitNoteRowCount = 18;
extern const SPresetKitRow gPresetKitRows[kPresetKitNoteRowCount];
extern const char* const gPresetKitNames[kPresetKitCount];
