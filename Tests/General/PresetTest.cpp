/*
 * Tests CPreset, which builds its 327 patterns and 50 arrangements from compiled-in tables on
 * construction and fills its 9 drum kits and 41 tones only through Load. Load reads a data file of
 * exactly kDataFileSize bytes and registers 35 waves in the process-wide BufferedWaveSamples
 * cache, whose entries point at the preset's own sample storage. The PresetLoad fixture removes
 * every preset wave from that cache before and after each test, so the wave counts seen come only
 * from that test's own loads. Kits link back to their preset's tone list, and a copy relinks them
 * to its own.
 */
#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/PresetTables.h"

#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// Counts cache ids that begin with the preset wave prefix; rfind from position 0 only matches at
// the start.
long CachedPresetWaveCount()
{
    std::vector<std::string> ids;
    BufferedWaveSamples().GetIds(ids);
    return static_cast<long>(std::count_if(ids.begin(), ids.end(), [](const std::string& id) {
        return id.rfind(CPreset::PrefixIdWave(), 0) == 0;
    }));
}

// Each test starts and ends with no preset wave in the process-wide cache.
class PresetLoad : public ::testing::Test {
protected:
    void SetUp() override { RemovePresetWaves(); }
    void TearDown() override { RemovePresetWaves(); }
    static void RemovePresetWaves()
    {
        // Ids are gathered first and removed afterwards, so RemoveObject never runs while the
        // cache is being walked.
        std::vector<std::string> ids;
        BufferedWaveSamples().GetIds(ids);
        for (const std::string& id : ids) {
            if (id.rfind(CPreset::PrefixIdWave(), 0) == 0) {
                BufferedWaveSamples().RemoveObject(id);
            }
        }
    }
    // A scratch folder for the altered data files that ReadsExactlyTheDataFileSize writes.
    QxTest::CTempFolder mFolder;
};

} // namespace

TEST(PresetLibrary, BuildsPatternsAndArrangementsFromItsTables)
{
    // A preset that has not loaded has its tables but no kits or tones.
    const CPreset preset;
    EXPECT_EQ(preset.GetName(), "PRESET");
    ASSERT_EQ(preset.GetPatterns().size(), 327u);
    ASSERT_EQ(preset.GetArranges().size(), 50u);
    EXPECT_TRUE(preset.GetDrumKits().empty());
    EXPECT_TRUE(preset.GetTones().empty());

    struct NameCase { long index; const char* name; };
    // Names are padded to 8 characters; 294 to 325 are the metronome patterns and 326 is the empty
    // BREAK pattern.
    for (const auto& c : std::initializer_list<NameCase>{{0, "ROCK1-IN"}, {5, "ROCK1-E "}, {96, "POP1 -IN"},
                                                         {293, "Othr3-E "}, {294, "Metro1/1"}, {313, "Metro4/4"},
                                                         {325, "Metro8/8"}, {326, "BREAK   "}}) {
        EXPECT_EQ(preset.GetPattern(c.index)->GetName(), c.name) << c.index;
    }

    // Notes at the same tick keep their table order, as at ticks 192 and 288.
    const std::vector<SEQNote> rock1In = {{0, 10, 42, 78},   {96, 10, 42, 78},  {192, 10, 38, 104},
                                          {192, 10, 42, 78}, {240, 10, 36, 101}, {288, 10, 38, 110},
                                          {288, 10, 42, 78}, {336, 10, 36, 75},  {360, 10, 36, 79}};
    EXPECT_EQ(preset.GetPattern(0)->GetNotes(), rock1In);
    EXPECT_EQ(preset.GetPattern(0)->GetMeasure(), 1);
    const CPattern& rock1V1 = *preset.GetPattern(1);
    EXPECT_EQ(rock1V1.GetMeasure(), 2);
    EXPECT_EQ(rock1V1.GetTimeSignature(), 19);
    ASSERT_EQ(rock1V1.GetNotes().size(), 27u);
    const std::vector<SEQNote> v1Start = {{0, 7, 36, 127}, {0, 6, 42, 70}, {48, 7, 42, 40}, {96, 8, 38, 127}};
    EXPECT_TRUE(std::equal(v1Start.begin(), v1Start.end(), rock1V1.GetNotes().begin()));

    const CPattern& metro44 = *preset.GetPattern(313);
    // One 4/4 measure: note 34 on the first beat and note 33 on each later beat, 96 ticks apart,
    // all with length 0.
    const std::vector<SEQNote> clicks = {{0, 0, 34, 100}, {96, 0, 33, 100}, {192, 0, 33, 100}, {288, 0, 33, 100}};
    EXPECT_EQ(metro44.GetNotes(), clicks);
    EXPECT_EQ(preset.GetPattern(294)->GetNotes(), std::vector<SEQNote>({{0, 0, 34, 100}}));
    const CPattern& breakPattern = *preset.GetPattern(326);
    EXPECT_TRUE(breakPattern.GetNotes().empty());
    EXPECT_EQ(breakPattern.GetTimeSignature(), 19);
    EXPECT_EQ(breakPattern.GetMeasure(), 1);

    const CArrange& metroArrange = *preset.GetArrange(49);
    EXPECT_EQ(metroArrange.GetName(), "Metro4/4");
    EXPECT_EQ(metroArrange.GetKitGroup(), 0);
    EXPECT_EQ(metroArrange.GetKitNumber(), 0);
    ASSERT_EQ(metroArrange.GetMaps().size(), 1u);
    // The metronome arrangement plays pattern 313, whose code 313 - 294 = 19 is 4/4.
    EXPECT_EQ(metroArrange.GetMaps()[0].patternNumber, 313);
    EXPECT_EQ(metroArrange.GetMaps()[0].tempo, 1200);
    EXPECT_EQ(metroArrange.GetMaps()[0].patternGroup, 0);

    const CArrange& rock1 = *preset.GetArrange(0);
    EXPECT_EQ(rock1.GetName(), "ROCK1   ");
    EXPECT_EQ(rock1.GetKitNumber(), 2);
    // Each map starts where the one before ends: 0 + 1 = 1, 1 + 2 = 3, through 11 + 4 = 15 and 15
    // + 3 = 18; map 7 plays the empty BREAK pattern 326.
    const long starts[] = {0, 1, 3, 5, 7, 9, 11, 15, 18};
    const long lengths[] = {1, 2, 2, 2, 2, 2, 4, 3, 1};
    const long patterns[] = {0, 1, 2, 3, 4, 3, 5, 326, 1};
    ASSERT_EQ(rock1.GetMaps().size(), 9u);
    for (std::size_t m = 0; m < 9; ++m) {
        EXPECT_EQ(rock1.GetMaps()[m].measure, starts[m]) << m;
        EXPECT_EQ(rock1.GetMaps()[m].mLength, lengths[m]) << m;
        EXPECT_EQ(rock1.GetMaps()[m].patternNumber, patterns[m]) << m;
        EXPECT_EQ(rock1.GetMaps()[m].tempo, 1300) << m;
    }
    EXPECT_EQ(preset.GetArrange(41)->GetName(), "HipHop2 ");
    EXPECT_EQ(preset.GetArrange(41)->GetKitNumber(), 8);
}

// Every record of the built-in tables keeps to what the device's files and the editor allow.
TEST(PresetLibrary, TablesKeepThePatternLimits)
{
    const SSeqPresetPatternInfoTable& table = seqPresetPatternInfoTable;
    ASSERT_EQ(table.count, 327);
    const std::set<int> kitNotes = {27, 31, 33, 34, 35, 36, 38, 40, 41, 42, 45, 46, 48, 49, 50, 51, 56, 75};
    for (std::int32_t i = 0; i < table.count; ++i) {
        const _SEQPtnInfo_& record = table.first[i];
        SCOPED_TRACE(i);
        const CPattern pattern(record);
        // Metronome patterns take codes from 0 (pattern 294, 1/1) to 31 (pattern 325, 8/8); all
        // other patterns are 4/4.
        const long expectedCode = i >= 294 && i < 326 ? i - 294 : 19;
        EXPECT_EQ(record.timeSignature, expectedCode);
        EXPECT_GE(record.measure, 1);
        EXPECT_LE(record.measure, 5);
        // A record's length is its measure count times the measure's ticks, so 2 measures of 4/4
        // give 768.
        EXPECT_EQ(record.length, static_cast<std::uint32_t>(record.measure * pattern.GetMeasureTick()));
        EXPECT_EQ(record.reserved1[0], 0x08);
        EXPECT_EQ(record.reserved1[1], 0x32);
        EXPECT_LE(pattern.GetNotes().size(), 128u);
        EXPECT_TRUE(std::is_sorted(pattern.GetNotes().begin(), pattern.GetNotes().end(),
                                   [](const SEQNote& a, const SEQNote& b) { return a.tick < b.tick; }));
        for (const SEQNote& note : pattern.GetNotes()) {
            EXPECT_LT(note.tick, record.length);
            // Only these 18 note numbers may appear, the same count as the assigned notes in each
            // loaded kit.
            EXPECT_TRUE(kitNotes.count(note.note) == 1) << int(note.note);
            EXPECT_GE(note.velocity, 1);
            EXPECT_LE(note.velocity, 127);
        }
        // Only the metronome patterns and BREAK may be empty.
        if (i < 294) {
            EXPECT_FALSE(pattern.GetNotes().empty());
        }
    }

    // A style part's measure count divides the length of every map that plays it, so that
    // the arrangement repeats whole patterns.
    for (long s = 0; s < 49; ++s) {
        // Arrangement 49, the single-map metronome one, is left out.
        const CArrange arrange(gSeqPresetArngInfo[static_cast<std::size_t>(s)], gArngPtn_Preset[static_cast<std::size_t>(s)]);
        ASSERT_EQ(arrange.GetMaps().size(), 9u) << s;
        // The last map is skipped: in ROCK1 it plays two-measure pattern 1 for a single measure.
        for (std::size_t m = 0; m + 1 < arrange.GetMaps().size(); ++m) {
            const CArrange::CMap& map = arrange.GetMaps()[m];
            const long measures = table.first[map.patternNumber].measure;
            EXPECT_EQ(map.mLength % measures, 0) << "arrangement " << s << " map " << m;
        }
    }
}

TEST_F(PresetLoad, LoadsKitsTonesAndWaves)
{
    CPreset preset;
    ASSERT_TRUE(preset.Load(QxTest::PresetDataFile()));
    ASSERT_EQ(preset.GetDrumKits().size(), 9u);
    ASSERT_EQ(preset.GetTones().size(), 41u);
    EXPECT_EQ(CachedPresetWaveCount(), 35);

    const char* names[] = {"STD 1", "STD 2", "ROOM", "HARD", "JAZZ", "HIP-HOP", "HOUSE", "REGGAE", "Q77"};
    for (std::size_t k = 0; k < 9; ++k) {
        const CDrumKit& kit = preset.GetDrumKits()[k];
        EXPECT_EQ(kit.GetName(), names[k]);
        ASSERT_EQ(kit.GetNotes().size(), 65u);
        // A preset's kits reach its tone list directly and have no song tones.
        EXPECT_EQ(kit.GetPresetTones(), &preset.GetTones());
        EXPECT_EQ(kit.GetSongTones(), nullptr);
        long assigned = 0;
        for (const CDrumKit::CNote& note : kit.GetNotes()) {
            EXPECT_EQ(note.mOwner, &kit);
            // Each kit has 65 note slots; a slot with note number -1 is unassigned, and slot 0,
            // which is unassigned, carries tone number 255.
            if (note.mNoteNumber != -1) {
                ++assigned;
                ASSERT_NE(note.GetTone(), nullptr) << k << " " << note.mNoteNumber;
                // An assigned note's tone names a wave that Load has put in the cache.
                EXPECT_NE(BufferedWaveSamples().FindObject(note.GetTone()->mWaveId), nullptr);
            }
        }
        EXPECT_EQ(assigned, 18);
    }

    const CDrumKit& kit0 = preset.GetDrumKits()[0];
    const CDrumKit::CNote* hat = kit0.GetKitNote(42);
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->mToneGroup, 0);
    EXPECT_EQ(hat->mToneNumber, 7);
    // Levels are fractions of 255, here 204/255 for the hat and 127/255 for the Q77 ride.
    EXPECT_DOUBLE_EQ(hat->mLevel, (255.0 - 51.0) / 255.0);
    EXPECT_EQ(hat->mPan, 47);
    EXPECT_TRUE(hat->mMuteGroup);
    // The voice id carries the kit index and the tone number as two digits each: kit 0 and tone 7
    // here, kit 8 and tone 33 for the Q77 ride.
    EXPECT_EQ(hat->mVoiceId, "presetVoice.00-65.07");
    EXPECT_EQ(hat->mSampleScale, 32767.0);
    EXPECT_EQ(kit0.GetNotes()[0].mNoteNumber, -1);
    EXPECT_EQ(kit0.GetNotes()[0].mToneNumber, 255);
    // A note number that no slot is assigned to gives null.
    EXPECT_EQ(kit0.GetKitNote(24), nullptr);
    const CDrumKit::CNote* q77Ride = preset.GetDrumKits()[8].GetKitNote(51);
    ASSERT_NE(q77Ride, nullptr);
    EXPECT_EQ(q77Ride->mToneNumber, 33);
    EXPECT_DOUBLE_EQ(q77Ride->mLevel, 127.0 / 255.0);
    EXPECT_EQ(q77Ride->mVoiceId, "presetVoice.08-65.33");

    const CTone& hiq = preset.GetTones()[0];
    EXPECT_EQ(hiq.mToneId, "presetTone.0");
    // A wave id is the prefix followed by a 20-character field: the file name padded with spaces
    // and closed by '/'.
    EXPECT_EQ(hiq.mWaveId, "presetWave.hiq.wav            /");
    EXPECT_TRUE(hiq.mFileName.empty());
    // Envelope times are table values times 16, e.g. 240 × 16 = 3840, and levels are table values
    // over 255.
    const CTone::CEnvelope envelope{CTone::SEnvelopePoint{0, 1.0}, CTone::SEnvelopePoint{240 * 16, 182 / 255.0},
                                    CTone::SEnvelopePoint{336 * 16, 0.0}, CTone::SEnvelopePoint{0, -1.0}};
    EXPECT_EQ(hiq.mEnvelope, envelope);
    const CTone& ohh = preset.GetTones()[18];
    EXPECT_EQ(ohh.mWaveId, "presetWave.ohhzc.wav          /");
    EXPECT_EQ(ohh.mLoopType, 3);
    EXPECT_EQ(ohh.mLoopPoint, 10957);
    EXPECT_EQ(ohh.mStart, 0);
    EXPECT_EQ(ohh.mEnd, -1);
    EXPECT_EQ(preset.GetTones()[40].mToneId, "presetTone.40");

    for (int w = 0; w < 35; ++w) {
        const CPreset::SWaveInfo* info = CPreset::_DebugGetWaveInfo(w);
        ASSERT_NE(info, nullptr);
        const CBufferedWaveSamples::CEntry* entry = BufferedWaveSamples().FindObject(info->mWaveId);
        ASSERT_NE(entry, nullptr) << info->mWaveId;
        // The cached entry's data is the preset's own sample vector, so the cache holds no copy of
        // the samples.
        EXPECT_EQ(entry->GetData(), info->mSamples.data()) << "presented in place";
        // Each wave is mono 64-bit float at 44.1 kHz, with the frame count of its row in
        // gPresetWaveRows.
        EXPECT_EQ(entry->GetSize(), gPresetWaveRows[w].frames);
        EXPECT_EQ(entry->mAttribute.mFrameCount, gPresetWaveRows[w].frames);
        EXPECT_EQ(entry->mAttribute.mChannelCount, 1);
        EXPECT_EQ(entry->mAttribute.mSampleRate, 44100.0);
        EXPECT_TRUE(entry->mAttribute.mBitDepth == SL::CBitDepth::Float64);
        EXPECT_EQ(info->mWaveId.size(), std::string("presetWave.").size() + 20);
    }
    // Indexes outside 0 to 34 give null.
    EXPECT_EQ(CPreset::_DebugGetWaveInfo(35), nullptr);
    EXPECT_EQ(CPreset::_DebugGetWaveInfo(-1), nullptr);

    // Metronome kit notes reach the metronome waves, which a kit's frame total leaves out.
    EXPECT_EQ(kit0.GetKitNote(33)->GetTone()->mWaveId, "presetWave.metro_k.wav        /");
    long withoutMetronome = 0;
    std::set<std::string> counted;
    for (const CDrumKit::CNote& note : kit0.GetNotes()) {
        const CTone* tone = note.GetTone();
        // Each distinct non-metronome wave is counted once, however many notes share it, to match
        // GetTonesFrameCount(-1).
        if (tone != nullptr && tone->mWaveId.find("metro_") == std::string::npos && counted.insert(tone->mWaveId).second) {
            withoutMetronome += BufferedWaveSamples().FindObject(tone->mWaveId)->GetSize();
        }
    }
    EXPECT_EQ(kit0.GetTonesFrameCount(-1), withoutMetronome);
}

TEST_F(PresetLoad, ReadsExactlyTheDataFileSize)
{
    const std::vector<unsigned char> original = QxTest::ReadBytes(QxTest::PresetDataFile());
    ASSERT_EQ(original.size(), static_cast<std::size_t>(CPreset::kDataFileSize));

    // One byte short: Load fails, leaving 9 nameless kits with no notes, 41 tones with empty wave
    // ids and nothing cached.
    std::vector<unsigned char> shortImage(original.begin(), original.end() - 1);
    QxTest::WriteBytes(mFolder.Path() / "short.dat", shortImage);
    CPreset failing;
    EXPECT_FALSE(failing.Load((mFolder.Path() / "short.dat").string()));
    EXPECT_EQ(failing.GetDrumKits().size(), 9u);
    EXPECT_TRUE(failing.GetDrumKits()[0].GetNotes().empty());
    EXPECT_TRUE(failing.GetDrumKits()[0].GetName().empty());
    EXPECT_EQ(failing.GetTones().size(), 41u);
    EXPECT_TRUE(failing.GetTones()[0].mWaveId.empty());
    EXPECT_EQ(CachedPresetWaveCount(), 0);
    EXPECT_FALSE(failing.Load((mFolder.Path() / "missing.dat").string()));

    // The first sample of wave 0 at its extremes; one byte more than is read is ignored.
    std::vector<unsigned char> longImage = original;
    // Bytes 3300 to 3303 hold two little-endian 16-bit samples, set to 0x8000 and 0x7FFF; divided
    // by 32767 they read as -32768/32767 and 1.0.
    longImage[3300] = 0x00;
    longImage[3301] = 0x80;
    longImage[3302] = 0xFF;
    longImage[3303] = 0x7F;
    // A trailing extra byte does not stop Load.
    longImage.push_back(0x55);
    QxTest::WriteBytes(mFolder.Path() / "long.dat", longImage);
    CPreset preset;
    ASSERT_TRUE(preset.Load((mFolder.Path() / "long.dat").string()));
    const CPreset::SWaveInfo* hiq = CPreset::_DebugGetWaveInfo(0);
    EXPECT_EQ(hiq->mSamples[0], -32768.0 / 32767.0);
    EXPECT_EQ(hiq->mSamples[1], 1.0);
    EXPECT_EQ(CachedPresetWaveCount(), 35);
}

// Loading again replaces the cache entries instead of leaving ones that point at freed
// samples.
TEST_F(PresetLoad, ReloadingKeepsOneEntryPerWave)
{
    CPreset first;
    ASSERT_TRUE(first.Load(QxTest::PresetDataFile()));
    CPreset second;
    ASSERT_TRUE(second.Load(QxTest::PresetDataFile()));
    // The second load replaces each of the 35 entries, so each id maps to the sample data that the
    // static _DebugGetWaveInfo now reports.
    EXPECT_EQ(CachedPresetWaveCount(), 35);
    for (int w = 0; w < 35; ++w) {
        const CPreset::SWaveInfo* info = CPreset::_DebugGetWaveInfo(w);
        EXPECT_EQ(BufferedWaveSamples().FindObject(info->mWaveId)->GetData(), info->mSamples.data());
    }

    // A copy's kits play the copy's tones.
    const CPreset copy(second);
    // Copying relinks each kit to the copy's tone list and each note's owner to the copy's kit.
    EXPECT_EQ(copy.GetDrumKits()[3].GetPresetTones(), &copy.GetTones());
    EXPECT_EQ(copy.GetDrumKits()[3].GetNotes()[0].mOwner, &copy.GetDrumKits()[3]);
}
