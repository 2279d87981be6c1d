// A song's lists: their sizes when empty, and the binding of its kits to the preset tones and
// the song's own tones, kept through every copy.

#include "General/Com/Preset.h"
#include "General/Com/Song.h"

// Fills a new song's pattern, arrange, kit and tone lists to their fixed song sizes and ties every
// drum kit to two tone lists: the preset's tones and this song's mTones. Both constructors and
// both copy paths end by rebinding, so each kit points at the tone list of the song that holds it
// and not at that of a song it was copied from.
CSong::CSong(const CPreset& preset) : mPreset(&preset)
{
    mPatterns.assign(static_cast<std::size_t>(CPatterns::kSongPatternCount), CPattern());
    mArranges.assign(static_cast<std::size_t>(CArranges::kSongArrangeCount), CArrange());
    // Kits get a null song-tone list here because mTones is filled only on the next line;
    // AdjustKitTones then supplies it.
    mDrumKits.assign(static_cast<std::size_t>(CDrumKits::kSongKitCount), CDrumKit(preset.GetTones(), nullptr));
    mTones.assign(static_cast<std::size_t>(CTones::kSongToneCount), CTone());
    AdjustKitTones(mDrumKits, mTones, mPreset);
}

CSong::CSong(const CPreset& preset, const CQXCollection& collection) : CQXCollection(collection), mPreset(&preset)
{
    AdjustKitTones(mDrumKits, mTones, mPreset);
}

CSong::CSong(const CSong& other)
    : CQXCollection(other), mPreset(other.mPreset), mInfo(other.mInfo), mToneFiles(other.mToneFiles)
{
    BindKits();
}

CSong& CSong::operator=(const CSong& other)
{
    if (this != &other) {
        CQXCollection::operator=(other);
        mPreset = other.mPreset;
        mInfo = other.mInfo;
        mToneFiles = other.mToneFiles;
        BindKits();
    }
    return *this;
}

// Does what AdjustKitTones does with this song's own members; a null preset leaves each kit's
// preset tones as they were.
void CSong::BindKits()
{
    for (CDrumKit& kit : mDrumKits) {
        if (mPreset != nullptr) {
            kit.SetPresetTones(&mPreset->GetTones());
        }
        kit.SetSongTones(&mTones);
    }
}

void CSong::AdjustArranges(CArranges& arranges)
{
    for (CArrange& arrange : arranges) {
        arrange.AdjustMapToConsistent();
    }
}

void CSong::AdjustKitTones(CDrumKits& kits, CTones& tones, const CPreset* preset)
{
    for (CDrumKit& kit : kits) {
        if (preset != nullptr) {
            kit.SetPresetTones(&preset->GetTones());
        }
        kit.SetSongTones(&tones);
    }
}
