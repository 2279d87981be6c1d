/*
 * Tests of CSong reading, copying, cleaning and writing song folders, mostly on the byte-built
 * fixture and partly on folders made by a Python tool. Each test that loads songs holds a
 * StWaveCacheCleaner, so waves added to the shared cache are gone afterwards, and uses the
 * once-loaded preset. ExpectBoundTo checks after copies, assignments and failed reads that a
 * song's kits point into that same song's tones. The device tests need either a real tmpfs mount
 * or a listed volume source put in place of the mount table.
 */
#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"
#include "Library/GT/Linux/VolumeSource.h"

#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

CSong::CInfo InfoOf(const fs::path& folder, const std::string& name)
{
    CSong::CInfo info;
    info.SetFolderPath(folder.string());
    info.SetName(name);
    return info;
}

// Compares addresses, not values: a copy whose kits still pointed at the source's tones would pass
// any value check but fails here.
void ExpectBoundTo(const CSong& song)
{
    for (const CDrumKit& kit : song.GetDrumKits()) {
        EXPECT_EQ(kit.GetSongTones(), &song.GetTones());
        EXPECT_EQ(kit.GetPresetTones(), &song.GetPreset()->GetTones());
        for (const CDrumKit::CNote& note : kit.GetNotes()) {
            EXPECT_EQ(note.mOwner, &kit);
        }
    }
}

} // namespace

TEST(Song, NewSongIsEmptyAndCopiesBindToTheirOwnTones)
{
    const QxTest::StWaveCacheCleaner cleaner;
    const CPreset& preset = QxTest::LoadedPreset();
    CSong song(preset);
    // A new song has fixed-size tables with empty contents, the same counts the fixture's files
    // declare.
    EXPECT_EQ(song.GetPatterns().size(), 100u);
    EXPECT_EQ(song.GetArranges().size(), 5u);
    EXPECT_EQ(song.GetDrumKits().size(), 5u);
    EXPECT_EQ(song.GetTones().size(), 200u);
    EXPECT_TRUE(song.GetArranges()[4].GetMaps().empty());
    EXPECT_TRUE(song.GetDrumKits()[0].GetNotes().empty());
    EXPECT_TRUE(song.GetTones()[199].mWaveId.empty());
    EXPECT_EQ(song.GetName(), "");
    EXPECT_EQ(song.GetInfo().GetFolderPath(), "");
    ExpectBoundTo(song);
    // Reading an info without a folder fails, and cleaning a song that was never read returns
    // false.
    EXPECT_FALSE(song.Read(CSong::CInfo()));
    EXPECT_FALSE(song.CleanSongTones(false));

    QxTest::CTempFolder temp;
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(temp.Path());
    ASSERT_TRUE(song.Read(InfoOf(fixture.mSongFolder, "MY SONG")));
    const CSong copy(song);
    ExpectBoundTo(copy);
    // The fixture maps kit 0 note 36 to song tone 3, so the copy's note must resolve into the
    // copy's own tone array.
    EXPECT_EQ(copy.GetDrumKits()[0].GetKitNote(36)->GetTone(), &copy.GetTones()[3]);

    // Assigning a fresh song drops the folder, so the WritePattern below has nowhere to write and
    // fails.
    song = CSong(preset);
    EXPECT_EQ(song.GetInfo().GetFolderPath(), "");
    EXPECT_EQ(song.GetName(), "");
    ExpectBoundTo(song);
    EXPECT_FALSE(song.WritePattern(0, copy.GetPatterns()[0]));

    // Built from another collection, the song takes its content but not its folder path.
    const CSong fromCollection(preset, copy);
    ExpectBoundTo(fromCollection);
    EXPECT_EQ(fromCollection.GetInfo().GetFolderPath(), "");
}

TEST(Song, ReadsAFolderInItsFixedOrder)
{
    const QxTest::StWaveCacheCleaner cleaner;
    const CPreset& preset = QxTest::LoadedPreset();
    QxTest::CTempFolder temp;
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(temp.Path());

    CSong song(preset);
    // Each expected value traces back to the fixture: slot 2 is VERSE with 4 notes, arrangement 0
    // has two maps, and tone 3 has a file while tone 4 has none.
    ASSERT_TRUE(song.Read(InfoOf(fixture.mSongFolder, "MY SONG")));
    EXPECT_EQ(song.GetInfo().GetFolderPath(), fixture.SongFolder());
    // The 12-byte name field reads back as 8 characters, trailing spaces kept.
    EXPECT_EQ(song.GetPatterns()[2].GetName(), "VERSE   ");
    EXPECT_EQ(song.GetPatterns()[2].GetNotes().size(), 4u);
    EXPECT_EQ(song.GetArranges()[0].GetMaps().size(), 2u);
    EXPECT_EQ(song.GetTones()[3].mToneId, "songTone.003");
    EXPECT_EQ(song.GetTones()[3].mWaveId, "songWave.003");
    EXPECT_NE(BufferedWaveSamples().FindObject("songWave.003"), nullptr);
    EXPECT_TRUE(song.GetTones()[4].mWaveId.empty());
    ExpectBoundTo(song);
    // Kit 1 maps note 38 to group 0, number 5, which resolves into the preset's tones, not the
    // song's.
    const CDrumKit::CNote* snare = song.GetDrumKits()[1].GetKitNote(38);
    ASSERT_NE(snare, nullptr);
    EXPECT_EQ(snare->GetTone(), &preset.GetTones()[5]);

    // A missing or damaged song file: nothing is read, the file is named, and the loaded song
    // stays as it was, its tones and their waves included.
    const CSong before(song);
    struct Case {
        const char* file;
        bool remove;
    };
    // Each case breaks one file of a fresh fixture, either by removing it or by cutting it to four
    // bytes. Every case reads over the same loaded song.
    for (const Case& c : {Case{"ARRANGE2.QX0", true}, Case{"PATTERN.QX0", false}, Case{"ARRANGE2.QX0", false},
                          Case{"DRUMKIT.QX0", false}}) {
        SCOPED_TRACE(std::string(c.file) + (c.remove ? " missing" : " damaged"));
        QxTest::CTempFolder other;
        const QxTest::SSongFixture broken = QxTest::WriteSongFixture(other.Path());
        // The damaged folder has other tones, which must not replace the loaded ones.
        fs::remove(broken.mSongFolder / "SOUND003.QX0");
        if (c.remove) {
            fs::remove(broken.mSongFolder / c.file);
        } else {
            QxTest::WriteBytes(broken.mSongFolder / c.file, {'V', 'E', 'L', 'T'});
        }
        std::string unreadable;
        // The out-parameter names the file that stopped the read, for example "ARRANGE2.QX0" in
        // both arrangement cases.
        EXPECT_FALSE(song.Read(InfoOf(broken.mSongFolder, "BROKEN"), &unreadable));
        EXPECT_EQ(unreadable, c.file);
        EXPECT_EQ(song.GetInfo(), before.GetInfo());
        EXPECT_EQ(song.GetPatterns(), before.GetPatterns());
        EXPECT_EQ(song.GetArranges(), before.GetArranges());
        ASSERT_EQ(song.GetDrumKits().size(), before.GetDrumKits().size());
    for (std::size_t k = 0; k < before.GetDrumKits().size(); ++k) {
        // By content: each copy's kits point to its own tones.
        EXPECT_EQ(song.GetDrumKits()[k].GetName(), before.GetDrumKits()[k].GetName());
        EXPECT_EQ(song.GetDrumKits()[k].GetNotes(), before.GetDrumKits()[k].GetNotes());
    }
        EXPECT_EQ(song.GetTones(), before.GetTones());
        // Tone 3's wave stays cached even though the broken folder has no tone 3 file.
        EXPECT_NE(BufferedWaveSamples().FindObject("songWave.003"), nullptr);
        ExpectBoundTo(song);
    }
}

namespace {

// The editor's collection reference: the preset library and the song being read.
class CSongRef : public AQXCollectionRef {
public:
    // Holds references only, so the preset and the song must outlive it.
    CSongRef(const CPreset& preset, const CSong& song) : mPreset(preset), mSong(song) {}
    const CQXCollection* GetPreset() const override { return &mPreset; }
    const CQXCollection* GetSong() const override { return &mSong; }

private:
    const CPreset& mPreset;
    const CSong& mSong;
};

} // namespace

TEST(Song, ArrangementsEndAsLongAsThePatternsReadWithThem)
{
    const QxTest::StWaveCacheCleaner cleaner;
    const CPreset& preset = QxTest::LoadedPreset();
    QxTest::CTempFolder temp;
    std::string output;
    // The tool writes a device folder holding the two rich songs. Its output is shown if it fails.
    ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + temp.Path().string() + "' --rich", &output), 0) << output;
    const fs::path device = temp.Path() / "CORVAN" / "QX0";

    // The song pattern each arrangement ends on and its length, as the tool makes the two rich
    // songs: the same pattern numbers, other lengths.
    struct Case {
        const char* folder;
        std::vector<std::pair<int, long>> last;
    };
    const Case one{"SONG0001.QX0", {{10, 4}, {21, 2}, {32, 7}, {43, 1}, {54, 3}}};
    const Case two{"SONG0002.QX0", {{10, 2}, {21, 5}, {32, 3}, {43, 6}, {54, 8}}};
    CSong song(preset);
    const CSongRef ref(preset, song);
    // Into the empty song, then each over the other.
    for (const Case& c : {one, two, one}) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(song.Read(InfoOf(device / c.folder, c.folder)));
        for (std::size_t a = 0; a < c.last.size(); ++a) {
            const CArrange::CMaps& maps = song.GetArranges()[a].GetMaps();
            ASSERT_FALSE(maps.empty()) << a;
            EXPECT_EQ(maps.back().patternGroup, 1) << a;
            // The last pattern of arrangement a is 11·a + 10, for example 32 for arrangement 2.
            // Only its length differs between the two songs.
            EXPECT_EQ(maps.back().patternNumber, c.last[a].first) << a;
            EXPECT_EQ(maps.back().mLength, c.last[a].second) << "arrangement " << a;
        }
    }
}

TEST(Song, CleaningDropsTonesNoKitUses)
{
    const QxTest::StWaveCacheCleaner cleaner;
    const CPreset& preset = QxTest::LoadedPreset();
    QxTest::CTempFolder temp;
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(temp.Path());
    CSong song(preset);
    ASSERT_TRUE(song.Read(InfoOf(fixture.mSongFolder, "MY SONG")));
    ASSERT_EQ(song.GetTones()[9].mWaveId, "songWave.009");

    // No kit note uses tone 9, so cleaning drops it from the song and the cache. With false its
    // file stays; with true the file is deleted. Tone 3, which kit 0 uses, is kept both times.
    ASSERT_TRUE(song.CleanSongTones(false));
    EXPECT_EQ(song.GetTones()[3].mWaveId, "songWave.003");
    EXPECT_TRUE(song.GetTones()[9].mWaveId.empty());
    EXPECT_EQ(BufferedWaveSamples().FindObject("songWave.009"), nullptr);
    EXPECT_TRUE(fs::exists(fixture.mSongFolder / "SOUND009.QX0"));

    ASSERT_TRUE(song.CleanSongTones(true));
    EXPECT_FALSE(fs::exists(fixture.mSongFolder / "SOUND009.QX0"));
    EXPECT_TRUE(fs::exists(fixture.mSongFolder / "SOUND003.QX0"));
}

// The device as the user connects it: a mounted volume holding "/CORVAN/QX0/". It is found
// through the volume functions, its current song is read and a pattern is written into slot 5
// without changing any other slot's bytes.
TEST(SongOnDevice, FindsTheVolumeReadsAndWritesASlot)
{
    const QxTest::StWaveCacheCleaner cleaner;
    const CPreset& preset = QxTest::LoadedPreset();
    QxTest::CTempFolder temp;
    // A 1 MiB tmpfs turns the fixture into a real mounted volume for the drive search. Without
    // mount rights the test is skipped.
    QxTest::StTmpfs volume(temp.Path() / "volume", "size=1m,mode=0755");
    if (volume.Error() != 0) {
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(volume.Error())
                        << "); this test needs root and mount rights");
    }
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(volume.Path());
    const fs::path original = temp.Path() / "original";
    // This copy, taken before writing, is the reference for the byte comparisons and the check
    // tool.
    fs::copy(fixture.mSongFolder, original);

    std::vector<std::pair<std::string, std::string>> volumes;
    const std::string found = CQXCollection::FindDrive(volumes);
    const auto ours = std::find_if(volumes.begin(), volumes.end(),
                                   [&](const auto& v) { return v.first == volume.Path(); });
    ASSERT_NE(ours, volumes.end()) << "the mounted volume holding the device folder is not listed";
    // Other test programs may have a device volume mounted at the same time.
    EXPECT_EQ(found, volumes.size() == 1 ? volume.Path() : std::string());

    CSongInfos infos;
    std::string current;
    // QXPath is appended to the volume path to reach the device folder. The fixture's song is the
    // only one there and also the current one.
    ASSERT_TRUE(CQXReader::ReadSongInfos(ours->first + CQXCollection::QXPath(), infos, current));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(current, fixture.SongFolder());
    CSong song(preset);
    ASSERT_TRUE(song.Read(infos[0]));
    EXPECT_EQ(song.GetName(), "MY SONG ");

    CPattern pattern;
    pattern.SetName("NEW ONE ");
    pattern.SetMeasure(2);
    CPattern::EError error;
    // Six notes, more than any fixture slot holds.
    for (std::uint32_t tick : {0u, 96u, 192u, 288u, 400u, 700u}) {
        ASSERT_TRUE(pattern.AddNoteByEdit(SEQNote{tick, 20, 36, 100}, error));
    }
    ASSERT_TRUE(song.WritePattern(5, pattern));
    EXPECT_EQ(song.GetPatterns()[5], pattern);

    std::string output;
    EXPECT_EQ(QxTest::RunTool("check_song_files.py",
                              "'" + fixture.mSongFolder.string() + "' --original '" + original.string() + "'", &output),
              0)
        << output;

    const std::vector<unsigned char> before = ReadBytes(original / "PATTERN.QX0");
    const std::vector<unsigned char> after = ReadBytes(fixture.mSongFolder / "PATTERN.QX0");
    ASSERT_EQ(after.size(), before.size());
    // The first 64 bytes are the header and the four counts.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 64, after.begin()));
    for (long slot = 0; slot < 100; ++slot) {
        // Slot records are 28 bytes each from byte 64, and only slot 5's may change.
        const auto at = static_cast<std::ptrdiff_t>(64 + 28 * slot);
        const bool same = std::equal(before.begin() + at, before.begin() + at + 28, after.begin() + at);
        EXPECT_EQ(same, slot != 5) << "slot " << slot;
    }
    // The notes of slots 0, 2 and 4 (8 + 1 records each ended by a terminator) stay in place.
    const auto notes = static_cast<std::ptrdiff_t>(64 + 28 * 100);
    // Eight bytes per record over the 11 records slots 0, 2 and 4 use.
    EXPECT_TRUE(std::equal(before.begin() + notes, before.begin() + notes + 8 * 11, after.begin() + notes));
    for (const char* file : {"ARRANGE2.QX0", "DRUMKIT.QX0", "SONGINF2.QX0", "SOUND003.QX0"}) {
        EXPECT_EQ(ReadBytes(fixture.mSongFolder / file), ReadBytes(original / file)) << file;
    }

    CSong reread(preset);
    ASSERT_TRUE(reread.Read(infos[0]));
    // Reading back from disk checks that the new notes were stored and that the other patterns
    // read as before.
    EXPECT_EQ(reread.GetPatterns()[5].GetNotes(), pattern.GetNotes());
    EXPECT_EQ(reread.GetPatterns()[2], song.GetPatterns()[2]);
}

// Volumes named by the test stand in for the mount table: only those holding the device
// folder are listed, and a choice among several returns no path.
TEST(SongOnDevice, FindDriveListsOnlyDeviceVolumes)
{
    QxTest::CTempFolder temp;
    const fs::path one = temp.Path() / "one";
    const fs::path two = temp.Path() / "two";
    const fs::path plain = temp.Path() / "plain";
    QxTest::WriteSongFixture(one);
    QxTest::WriteSongFixture(two);
    fs::create_directories(plain / "CORVAN");
    // The listed source stands in for the mount table in FindDrive. StRestore resets it to nullptr
    // when the test ends, also when an ASSERT returns early.
    auto source = std::make_shared<GT::CListedVolumeSource>();
    GT::SetVolumeSource(source);
    struct StRestore {
        ~StRestore() { GT::SetVolumeSource(nullptr); }
    } restore;

    // plain has a CORVAN folder but no QX0 inside, so it is never listed.
    source->Add(plain.string(), "PLAIN");
    source->Add(one.string(), "QX ONE");
    std::vector<std::pair<std::string, std::string>> volumes;
    EXPECT_EQ(CQXCollection::FindDrive(volumes), one.string());
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].second, "QX ONE");

    source->Add(two.string(), "QX TWO");
    // With two device volumes, both are listed in the order they were added and no path is
    // returned.
    EXPECT_EQ(CQXCollection::FindDrive(volumes), "");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].first, one.string());
    EXPECT_EQ(volumes[1].first, two.string());

    source->Remove(one.string());
    source->Remove(two.string());
    EXPECT_EQ(CQXCollection::FindDrive(volumes), "");
    EXPECT_TRUE(volumes.empty());
}
