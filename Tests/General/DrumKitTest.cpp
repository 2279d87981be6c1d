// Drum kits and tones: note lookup, shared tones, pan, the frame budget of a tone copy, and
// the cleaning of song tones no kit uses.

#include "TestSupport.h"

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Song.h"

#include <gtest/gtest.h>

namespace {

// A song-like kit of 65 notes bound to the given tone lists; note i plays song tone i % 3.
CDrumKit SongKit(const CTones& preset, CTones& song)
{
    // Group 1 selects the song tone list and group 0 the preset list, as FindsNotesAndTones
    // checks. IndexToNoteNumber maps index 0 to note 24 and index 64 to note 88, so note 60 is
    // index 36.
    CDrumKit kit(preset, &song);
    for (long i = 0; i < 65; ++i) {
        CDrumKit::CNote note(&kit);
        note.mNoteNumber = CDrumKit::IndexToNoteNumber(i);
        note.mToneGroup = 1;
        note.mToneNumber = static_cast<unsigned char>(i % 3);
        kit.GetNotes().push_back(note);
    }
    return kit;
}

// Registers a wave of the given frames under id, with samples owned by the test.
void CacheWave(const std::string& id, std::vector<double>& samples, long frames)
{
    // The entry keeps only a pointer into samples, so the vector must outlive the entry and must
    // not reallocate while the entry is registered.
    samples.assign(static_cast<std::size_t>(frames), 0.0);
    auto* entry = BufferedWaveSamples().AddEmptyObject();
    entry->mId = id;
    entry->mData = samples.data();
    entry->mSize = frames;
    entry->mAttribute = MonoFloat64Attribute(frames);
}

class DrumKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wave buffer is shared by every test, so it is emptied before and after each one to
        // keep one test's waves out of another's frame counts.
        BufferedWaveSamples().RemoveAll();
        mPresetTones.resize(41);
        mSongTones.resize(200);
        // Only slots 0 to 2 get identifiers, matching the i % 3 tones of SongKit; the other 197
        // song slots stay empty.
        for (long slot = 0; slot < 3; ++slot) {
            mSongTones[slot].mToneId = CSong::ToToneId(slot);
            mSongTones[slot].mWaveId = CSong::ToWaveId(slot);
        }
    }
    void TearDown() override { BufferedWaveSamples().RemoveAll(); }

    CTones mPresetTones;
    CTones mSongTones;
    std::vector<double> mWaves[4];
};

} // namespace

TEST_F(DrumKit, FindsNotesAndTones)
{
    CDrumKit kit = SongKit(mPresetTones, mSongTones);
    ASSERT_NE(kit.GetKitNote(60), nullptr);
    EXPECT_EQ(kit.GetKitNote(60), &kit.GetNotes()[36]);
    // The kit covers notes 24 to 88, so 23 and 89 fall just outside it.
    EXPECT_EQ(kit.GetKitNote(23), nullptr);
    EXPECT_EQ(kit.GetKitNote(89), nullptr);
    EXPECT_EQ(kit.GetKitNote(24)->GetTone(), &mSongTones[0]);
    EXPECT_EQ(kit.GetKitNote(25)->GetSongTone(), &mSongTones[1]);

    // A preset-style kit: one assigned note among unassigned ones, found by search.
    CDrumKit preset(mPresetTones, nullptr);
    preset.GetNotes().resize(65, CDrumKit::CNote(&preset));
    preset.GetNotes()[3].mNoteNumber = 42;
    preset.GetNotes()[3].mToneGroup = 0;
    preset.GetNotes()[3].mToneNumber = 7;
    preset.AdoptNotes();
    EXPECT_EQ(preset.GetKitNote(42), &preset.GetNotes()[3]);
    EXPECT_EQ(preset.GetKitNote(27), nullptr);
    EXPECT_EQ(preset.GetKitNote(42)->GetTone(), &mPresetTones[7]);
    EXPECT_EQ(preset.GetKitNote(42)->GetSongTone(), nullptr);

    // Copies own their notes.
    const CDrumKit copy = kit;
    // A copied kit's notes point back to the copy, not to kit, yet the two kits still compare
    // equal.
    EXPECT_EQ(copy.GetNotes()[5].mOwner, &copy);
    EXPECT_EQ(copy, kit);
}

TEST_F(DrumKit, SharedTonesAndPan)
{
    CDrumKit kit = SongKit(mPresetTones, mSongTones);
    // Each of the three song tones is played by at least 21 notes, so note 24 shares its tone.
    // Giving note 88 tone 5, which no other note plays, makes it unshared.
    EXPECT_TRUE(kit.SharesTone(kit.GetNotes()[0]));
    kit.GetNotes()[64].mToneNumber = 5;
    EXPECT_FALSE(kit.SharesTone(kit.GetNotes()[64]));
    // Note 88 is left without a tone, and a note without a tone counts as sharing; note 100 is
    // outside the kit, so nothing is cleared.
    EXPECT_TRUE(kit.ToneToNoAssign(88));
    EXPECT_TRUE(kit.SharesTone(kit.GetNotes()[64])) << "a note without tone";
    EXPECT_FALSE(kit.ToneToNoAssign(100));

    // Pan is clamped to 0..127, so 200 becomes 127 and -4 becomes 0; old receives the pan from
    // before the change, which is 64 on a fresh note.
    long old = -1;
    EXPECT_TRUE(kit.ChangePan(200, 36, old));
    EXPECT_EQ(old, 64);
    EXPECT_EQ(kit.GetKitNote(36)->mPan, 127);
    EXPECT_TRUE(kit.ChangePan(-4, 36, old));
    EXPECT_EQ(kit.GetKitNote(36)->mPan, 0);
    old = -1;
    // Note 12 is not in the kit, so the call fails and leaves old as it was.
    EXPECT_FALSE(kit.ChangePan(10, 12, old));
    EXPECT_EQ(old, -1);
    // Neither pan changes nor clearing a tone mark the kit modified.
    EXPECT_FALSE(kit.IsModified());
}

TEST_F(DrumKit, CountsEachWaveOnceAndKeepsTheFrameBudget)
{
    CacheWave(CSong::ToWaveId(0), mWaves[0], 0x40000);
    CacheWave(CSong::ToWaveId(1), mWaves[1], 0x30000);
    CacheWave("presetWave.metro_k.wav          /", mWaves[2], 0x90000);
    mPresetTones[2].mWaveId = "presetWave.metro_k.wav          /";
    CDrumKit kit = SongKit(mPresetTones, mSongTones);
    for (CDrumKit::CNote& note : kit.GetNotes()) {
        if (note.mToneNumber == 2) {
            note.mToneNumber = 1;
        }
    }
    // Each wave is counted once, however many notes play it: 0x40000 + 0x30000 = 0x70000.
    EXPECT_EQ(kit.GetTonesFrameCount(-1), 0x70000);
    // Note 24 now plays preset tone 2, and its 0x90000-frame wave is left out of the count.
    kit.GetNotes()[0].mToneGroup = 0;
    kit.GetNotes()[0].mToneNumber = 2;
    EXPECT_EQ(kit.GetTonesFrameCount(-1), 0x70000) << "metronome clicks do not count";

    // A source kit whose note 30 plays a wave that takes the kit past the budget by one frame.
    mSongTones[3].mWaveId = CSong::ToWaveId(3);
    CacheWave(CSong::ToWaveId(3), mWaves[3], 0x20001);
    // Source index 6 is note 30 and plays tone 3. In kit, note 30 plays tone 0, which other notes
    // still use, so the copy adds 0x20001 frames. Since 0x70000 + 0x20001 is one past 0x90000, the
    // copy is refused and kit is left unchanged.
    CDrumKit source = SongKit(mPresetTones, mSongTones);
    source.GetNotes()[6].mToneNumber = 3;
    source.GetNotes()[6].mPan = 9;
    const CDrumKit before = kit;
    EXPECT_FALSE(kit.ToneCopy(source, 30));
    EXPECT_EQ(kit, before);
    // Shrinking the wave by one frame, both in the vector and in the entry, brings the total to
    // exactly 0x90000, and the copy is then accepted.
    mWaves[3].pop_back();
    BufferedWaveSamples().FindObject(CSong::ToWaveId(3))->mSize = 0x20000;
    EXPECT_TRUE(kit.ToneCopy(source, 30));
    EXPECT_EQ(kit.GetKitNote(30)->mToneNumber, 3);
    EXPECT_EQ(kit.GetKitNote(30)->mPan, 9);
    EXPECT_EQ(kit.GetKitNote(30)->mOwner, &kit);
    // Passing note 30 leaves that note's tone out of the count, which gives back the 0x70000 of
    // the other notes.
    EXPECT_EQ(kit.GetTonesFrameCount(-1), 0x90000);
    EXPECT_EQ(kit.GetTonesFrameCount(30), 0x70000);
    // Note 99 is outside the source kit.
    EXPECT_FALSE(kit.ToneCopy(source, 99));
    CDrumKit unbound(mPresetTones, nullptr);
    unbound.GetNotes() = kit.GetNotes();
    unbound.AdoptNotes();
    EXPECT_FALSE(unbound.ToneCopy(source, 30)) << "no song tones";
}

TEST_F(DrumKit, CleansSongTonesNoKitUses)
{
    std::vector<double> samples[200];
    for (long slot = 0; slot < 200; ++slot) {
        mSongTones[slot].mToneId = CSong::ToToneId(slot);
        mSongTones[slot].mWaveId = CSong::ToWaveId(slot);
        CacheWave(CSong::ToWaveId(slot), samples[slot], 10);
    }
    CDrumKits kits;
    kits.push_back(SongKit(mPresetTones, mSongTones));
    kits.push_back(SongKit(mPresetTones, mSongTones));
    for (CDrumKit& kit : kits) {
        for (CDrumKit::CNote& note : kit.GetNotes()) {
            // 255 lies past the 200 song slots, so only the three notes set below refer to any
            // slot.
            note.mToneNumber = 255;
        }
    }
    kits[0].GetNotes()[4].mToneNumber = 0;
    kits[1].GetNotes()[9].mToneNumber = 7;
    kits[1].GetNotes()[10].mToneGroup = 0; // preset tone 9: not a song slot
    kits[1].GetNotes()[10].mToneNumber = 9;
    // Cleaning resets every song slot that no note of either kit plays to an empty CTone and drops
    // its wave from the buffer. Slots 0 and 7 stay; slot 9 goes, because note 34 plays preset tone
    // 9.
    kits.CleanSongTones();
    for (long slot = 0; slot < 200; ++slot) {
        const bool kept = slot == 0 || slot == 7;
        EXPECT_EQ(mSongTones[slot].mToneId.empty(), !kept) << slot;
        EXPECT_EQ(BufferedWaveSamples().FindObject(CSong::ToWaveId(slot)) != nullptr, kept) << slot;
    }
    EXPECT_EQ(mSongTones[3], CTone());
    // The first argument picks the kit by index and the second picks the note. Note 33 is index 9,
    // and there is no third kit.
    EXPECT_EQ(kits.GetKitNote(1, 33), &kits[1].GetNotes()[9]);
    EXPECT_EQ(kits.GetKitNote(2, 33), nullptr);
    // 4410 frames give 8904 bytes. A slot keeps a size that follows its wave's frames, and an
    // emptied slot reports 0.
    EXPECT_EQ(CTone::ToFileSize(4410), 8904);
    EXPECT_EQ(mSongTones[0].GetFileSize(), CTone::ToFileSize(10));
    EXPECT_EQ(mSongTones[3].GetFileSize(), 0);
    // Lookup by identifier finds only the slots that still hold one.
    EXPECT_EQ(mSongTones.GetToneNumber("songTone.007"), 7);
    EXPECT_EQ(mSongTones.GetToneNumber("songTone.003"), -1);
}

TEST(SongInfo, NamesFoldersAndIdentifiers)
{
    CSong::CInfo info;
    info.SetName("abc");
    // Names are padded with NULs to eight bytes and cut at eight, but an empty name stays empty
    // and is not padded.
    EXPECT_EQ(info.GetName(), std::string("abc\0\0\0\0\0", 8));
    info.SetName("0123456789");
    EXPECT_EQ(info.GetName(), "01234567");
    CSong::CInfo empty;
    empty.SetName("");
    EXPECT_EQ(empty.GetName(), "");
    struct Case { const char* in; const char* out; };
    // A folder path gains a '/' unless it already ends in '/' or '\', and an empty path stays
    // empty.
    for (const auto& c : {Case{"/a/SONG0001.QX0", "/a/SONG0001.QX0/"}, Case{"/a/", "/a/"}, Case{"C:\\b\\", "C:\\b\\"},
                          Case{"", ""}}) {
        info.SetFolderPath(c.in);
        EXPECT_EQ(info.GetFolderPath(), c.out);
    }
    EXPECT_EQ(CSong::ToWaveId(0), "songWave.000");
    EXPECT_EQ(CSong::ToToneId(199), "songTone.199");
    EXPECT_EQ(CSong::ToVoiceId(88), "songVoice.088");
    // Identifiers get three digits with leading zeros; 1000 widens to four digits rather than
    // being cut.
    EXPECT_EQ(CSong::ToWaveId(1000), "songWave.1000");
}
