/*
 * Builds the built-in preset library. The constructor copies patterns and arrangements from the
 * compile-time tables. Drum kits, tones and waves come from Load, which reads the wave data file
 * into memory and runs a CLoader over it. Waves are decoded into one run-long array of records
 * shared by every CPreset, and their samples are handed to the buffered wave cache in place, so
 * tones refer to them only by wave id. Load must fill waves before tones and tones before kits,
 * since each step reads what the step before wrote.
 */
#include "General/Com/Preset.h"

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/PresetTables.h"
#include "General/Com/String.h"
#include "General/Com/WaveCacheChange.h"
#include "Library/GT/Com/FormatString.h"

#include <array>
#include <fstream>

namespace {

// Holds one record per preset wave, shared by every CPreset and by the wave cache. As a
// function-local static it exists whenever first asked for and lasts until exit, so the samples
// stay where the cache points.
std::array<CPreset::SWaveInfo, kPresetWaveCount>& PresetWaves()
{
    static std::array<CPreset::SWaveInfo, kPresetWaveCount> waves;
    return waves;
}

// Decodes one wave of the data file into its record and lets the wave cache present the
// record's samples. A wave that does not lie wholly inside the image is left out.
void AddBufferedWave(const std::vector<char>& image, long wave, const std::string& name, std::int64_t offset,
                     long frames, long loopPoint, long loopMode)
{
    // An out-of-range wave number changes nothing, neither the records nor the cache.
    if (wave < 0 || wave >= kPresetWaveCount) {
        return;
    }
    // Decoded aside first: the synthesizer's lock is held only while the record changes.
    CPreset::SWaveInfo fresh;
    // Each frame takes two bytes. The last wave row, at offset 918596 with 4651 frames, needs
    // 918596 + 9302 = 927898 bytes, which fits in the 927908 read. A failed check leaves fresh
    // empty, which clears the record below.
    if (offset >= 0 && frames >= 0
        && offset + 2 * static_cast<std::int64_t>(frames) <= static_cast<std::int64_t>(image.size())) {
        fresh.mWaveId = GT::FormatString("%s%s", CPreset::PrefixIdWave().c_str(), name.c_str());
        fresh.mLoopMode = loopMode;
        fresh.mLoopPoint = loopPoint;
        fresh.mSamples.resize(static_cast<std::size_t>(frames));
        for (long i = 0; i < frames; ++i) {
            const std::size_t at = static_cast<std::size_t>(offset) + 2 * static_cast<std::size_t>(i);
            // Samples are little-endian signed 16-bit. Bytes 0xFF, 0x7F give 32767, which becomes
            // 1.0; bytes 0x00, 0x80 give -32768, slightly below -1.0.
            const auto low = static_cast<unsigned char>(image[at]);
            const auto high = static_cast<unsigned char>(image[at + 1]);
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
            fresh.mSamples[static_cast<std::size_t>(i)] = value / 32767.0;
        }
    }

    CPreset::SWaveInfo& record = PresetWaves()[static_cast<std::size_t>(wave)];
    // Collects the old and the new id, each only when not empty. When a reload produces the same
    // id it appears twice, and the second removal simply finds nothing.
    std::vector<std::string> waveIds;
    for (const std::string* id : {&record.mWaveId, &fresh.mWaveId}) {
        if (!id->empty()) {
            waveIds.push_back(*id);
        }
    }
    // Voices and cache entries of an earlier load still read these samples: they go before the
    // samples do.
    const StWaveCacheChange change(waveIds);
    for (const std::string& id : waveIds) {
        // Repeats until RemoveObject reports nothing more, so every entry with this id goes, not
        // only the first.
        while (BufferedWaveSamples().RemoveObject(id)) {
        }
    }
    // Move-assignment frees the old samples only at this point, after no cache entry refers to
    // them any longer.
    record = std::move(fresh);
    if (record.mWaveId.empty()) {
        return;
    }
    // The entry points into the record's own vector rather than holding a copy, so the record must
    // not change while the entry exists. The next AddBufferedWave for this wave removes the entry
    // first.
    CBufferedWaveSamples::CEntry* entry = BufferedWaveSamples().AddEmptyObject();
    entry->mId = record.mWaveId;
    entry->mData = record.mSamples.data();
    entry->mSize = frames;
    entry->mAttribute = MonoFloat64Attribute(frames);
}

// The wave's name in its id: the file name blank-padded to 19 characters, then "/".
std::string WaveName(const char* fileName)
{
    // resize pads short names with blanks and cuts longer ones to 19, so "hiq.wav" gets 12 blanks
    // before the slash.
    std::string name(fileName);
    name.resize(19, ' ');
    return name + "/";
}

} // namespace

CPreset::CPreset()
{
    // Patterns are copied from the compile-time table in order, so pattern i here is table record
    // i.
    const SSeqPresetPatternInfoTable& table = seqPresetPatternInfoTable;
    mPatterns.reserve(static_cast<std::size_t>(table.count));
    for (std::int32_t i = 0; i < table.count; ++i) {
        mPatterns.emplace_back(table.first[i]);
    }
    mArranges.reserve(kPresetArrangeCount);
    // Arrangement record i is paired with map pointer i; both tables are built in the same order.
    for (long i = 0; i < kPresetArrangeCount; ++i) {
        mArranges.emplace_back(gSeqPresetArngInfo[static_cast<std::size_t>(i)],
                               gArngPtn_Preset[static_cast<std::size_t>(i)]);
    }
    for (CPattern& pattern : mPatterns) {
        // Metronome patterns all share the name Metro, so each one is told apart by a clip name
        // with its time signature appended.
        if (U::CString(pattern.GetName()).IsEqualPrefix("Metro")) {
            pattern.SetClipName("Metro" + pattern.GetTimeSignatureString());
        }
    }
}

CPreset::CPreset(const CPreset& other) : CQXCollection(other)
{
    // The base copy brings kits still bound to other's tones. BindKits points them at this copy's
    // tones and clears any song tones.
    BindKits();
}

CPreset& CPreset::operator=(const CPreset& other)
{
    if (this != &other) {
        CQXCollection::operator=(other);
        BindKits();
    }
    return *this;
}

void CPreset::BindKits()
{
    for (CDrumKit& kit : mDrumKits) {
        kit.SetPresetTones(&mTones);
        kit.SetSongTones(nullptr);
    }
}

std::string CPreset::GetName() const
{
    return "PRESET";
}

const std::string& CPreset::PrefixIdWave()
{
    static const std::string prefix("presetWave.");
    return prefix;
}

const std::string& CPreset::PrefixIdTone()
{
    static const std::string prefix("presetTone.");
    return prefix;
}

const std::string& CPreset::PrefixIdVoice()
{
    static const std::string prefix("presetVoice.");
    return prefix;
}

bool CPreset::Load(const std::string& path)
{
    // The loader writes into this preset's own tone and kit lists.
    CLoader loader(*this, mTones, mDrumKits);
    return loader.Load(path);
}

const CPreset::SWaveInfo* CPreset::_DebugGetWaveInfo(int wave)
{
    // The unsigned cast turns a negative index into a large one, so one comparison rejects both
    // ends; -1 becomes UINT_MAX.
    if (static_cast<unsigned int>(wave) >= static_cast<unsigned int>(kPresetWaveCount)) {
        return nullptr;
    }
    return &PresetWaves()[static_cast<std::size_t>(wave)];
}

CPreset::CLoader::CLoader(CPreset& preset, CTones& tones, CDrumKits& kits)
    : mPreset(preset), mTones(tones), mKits(kits)
{
    // resize keeps existing tones and adds default ones up to 41. The kits, by contrast, are
    // replaced outright by fresh ones bound to the preset's tones, and this happens even when Load
    // then fails.
    mTones.resize(kToneCount);
    mKits.assign(kDrumKitCount, CDrumKit(mPreset.mTones, nullptr));
}

bool CPreset::CLoader::Load(const std::string& path)
{
    // Exactly kDataFileSize bytes are read. A shorter file fails through gcount, and nothing past
    // that size is looked at.
    std::vector<char> image(static_cast<std::size_t>(kDataFileSize));
    {
        std::ifstream stream(path, std::ios::binary);
        if (!stream.is_open()) {
            return false;
        }
        stream.read(image.data(), static_cast<std::streamsize>(image.size()));
        if (stream.gcount() != static_cast<std::streamsize>(image.size())) {
            return false;
        }
    }

    for (long k = 0; k < static_cast<long>(mKits.size()) && k < kDrumKitCount; ++k) {
        mKits[static_cast<std::size_t>(k)].SetName(gPresetKitNames[k]);
    }
    // Every note of every kit starts as an empty slot with note number -1; AddKitInfo fills only
    // the slots the kit rows name.
    for (CDrumKit& kit : mKits) {
        CDrumKit::CNote empty(&kit);
        empty.mNoteNumber = -1;
        kit.GetNotes().assign(CDrumKit::kNoteCount, empty);
    }

    // Waves must be decoded before tones, because AddToneInfo copies the wave id and loop data
    // from the records filled here.
    for (long w = 0; w < kPresetWaveCount; ++w) {
        const SPresetWaveRow& row = gPresetWaveRows[w];
        AddBufferedWave(image, w, WaveName(row.fileName), row.offset, row.frames, row.loopPoint, row.loopMode);
    }
    for (long t = 0; t < kPresetToneCount; ++t) {
        const SPresetToneRow& row = gPresetToneRows[t];
        // Every tone's envelope begins at time 0 with the full level 255.
        AddToneInfo(t, row.wave, 0, row.time2, row.time3, 255, row.level2);
    }
    for (long k = 0; k < kPresetKitCount; ++k) {
        // For each kit, every kit row is applied, taking that kit's cell from the row.
        for (const SPresetKitRow& row : gPresetKitRows) {
            const SPresetKitCell& cell = row.kits[k];
            AddKitInfo(k, row.noteNumber, cell.tone, cell.levelByte, row.pan, row.muteGroup);
        }
    }
    return true;
}

void CPreset::CLoader::AddToneInfo(long tone, long wave, long time1, long time2, long time3, unsigned char level1,
                                   unsigned char level2)
{
    // A tone or wave number out of range leaves the tone untouched.
    if (tone < 0 || tone >= static_cast<long>(mTones.size()) || wave < 0 || wave >= kPresetWaveCount) {
        return;
    }
    const SWaveInfo& info = PresetWaves()[static_cast<std::size_t>(wave)];
    CTone& target = mTones[static_cast<std::size_t>(tone)];
    target.mWaveId = info.mWaveId;
    target.mLoopType = info.mLoopMode;
    target.mLoopPoint = info.mLoopPoint;
    // mStart and mEnd take the record's defaults of 0 and -1, since AddBufferedWave never sets
    // them.
    target.mStart = info.mStart;
    target.mEnd = info.mEnd;
    // Times are scaled by 16 and levels by 1/255, so a time of 240 with level 182 gives the point
    // (3840, 0.714). The third point falls to level 0, and a fourth point with level -1 follows
    // it.
    target.mEnvelope = CTone::CEnvelope{CTone::SEnvelopePoint{time1 * 16, level1 / 255.0},
                                        CTone::SEnvelopePoint{time2 * 16, level2 / 255.0},
                                        CTone::SEnvelopePoint{time3 * 16, 0.0}, CTone::SEnvelopePoint{0, -1.0}};
    // The id is the tone prefix followed by the tone number, so tone 7 becomes "presetTone.7".
    target.mToneId = GT::FormatString("%s%ld", PrefixIdTone().c_str(), tone);
}

void CPreset::CLoader::AddKitInfo(long kit, long noteNumber, long tone, unsigned char levelByte, unsigned char pan,
                                  bool muteGroup)
{
    // An out-of-range kit or tone drops the row.
    if (kit < 0 || kit >= static_cast<long>(mKits.size()) || tone < 0 || tone >= static_cast<long>(mTones.size())) {
        return;
    }
    CDrumKit& target = mKits[static_cast<std::size_t>(kit)];
    CDrumKit::CNotes& notes = target.GetNotes();
    CDrumKit::CNote note(&target);
    note.mNoteNumber = noteNumber;
    note.mMuteGroup = muteGroup;
    note.mToneGroup = 0;
    note.mToneNumber = static_cast<unsigned char>(tone);
    // The level byte is inverted: 0 gives 1.0, and 51 gives 204 / 255 = 0.8.
    note.mLevel = (255 - levelByte) / 255.0;
    note.mPan = pan;
    note.mSampleScale = 32767.0;
    // The middle number is the current size of the note list, not the note's slot. For example,
    // kit 3 with tone 21 gives "presetVoice.03-NN.21", where NN is that size.
    note.mVoiceId = GT::FormatString("%s%02ld-%02ld.%02ld", PrefixIdVoice().c_str(), kit,
                                     static_cast<long>(notes.size()), tone);
    const long index = CDrumKit::NoteNumberToIndex(noteNumber);
    // A negative or too-large index drops the note. A later row that maps to the same slot
    // replaces the earlier one.
    if (index >= 0 && index < static_cast<long>(notes.size())) {
        notes[static_cast<std::size_t>(index)] = note;
    }
}
