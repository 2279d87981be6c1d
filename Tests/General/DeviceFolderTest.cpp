// Device folders made by the independent fixture generator: the song list, reading every
// song file, rewriting them, and the hostile variants.

#include "TestSupport.h"

#include "General/Com/BufferedWaveSamples.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

// The lists one song folder's files are read into.
struct SSongLists {
    CPatterns patterns;
    CArranges arranges;
    CDrumKits kits;
    CTones tones;
};

// Each helper opens its fixed file name inside the folder and reports false if the file does not
// open or the reader rejects it.
bool ReadPatterns(const fs::path& folder, CPatterns& patterns)
{
    std::ifstream stream(folder / "PATTERN.QX0", std::ios::binary);
    return stream.is_open() && CQXReader::ReadSongPatterns(stream, patterns);
}

bool ReadArranges(const fs::path& folder, CArranges& arranges)
{
    std::ifstream stream(folder / "ARRANGE2.QX0", std::ios::binary);
    return stream.is_open() && CQXReader::ReadSongArranges(stream, arranges);
}

bool ReadKits(const fs::path& folder, CDrumKits& kits)
{
    std::ifstream stream(folder / "DRUMKIT.QX0", std::ios::binary);
    return stream.is_open() && CQXReader::ReadSongDrumKits(stream, kits);
}

// Each test gets its own temporary device folder, made by the generator script with hostile
// variants, so tests may change and delete files freely.
class DeviceFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wave cache is cleared so that song waves cached by an earlier test do not count in
        // this one.
        BufferedWaveSamples().RemoveAll();
        std::string output;
        // If the generator fails, the test stops here and shows the script's output.
        ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + mTemp.Path().string() + "' --hostile", &output), 0)
            << output;
        // The root ends with a slash; expected folder paths are built by appending to it.
        mRoot = mTemp.Folder() + "CORVAN/QX0/";
        // A pristine copy to compare against.
        fs::copy(mTemp.Path() / "CORVAN", mTemp.Path() / "original", fs::copy_options::recursive);
    }
    void TearDown() override { BufferedWaveSamples().RemoveAll(); }

    // For example Song("0001") is the root's SONG0001.QX0 folder, and Original("0001") is the same
    // folder in the untouched copy.
    fs::path Song(const std::string& id) const { return fs::path(mRoot) / ("SONG" + id + ".QX0"); }
    fs::path Original(const std::string& id) const { return mTemp.Path() / "original/QX0" / ("SONG" + id + ".QX0"); }
    fs::path Hostile(const std::string& label) const { return mTemp.Path() / "hostile" / label; }

    // Runs the checker script on one song folder against its untouched copy and returns the
    // script's exit status; 0 means it passed.
    int Check(const std::string& id, std::string& output) const
    {
        return QxTest::RunTool("check_song_files.py",
                               "'" + Song(id).string() + "' --original '" + Original(id).string() + "'", &output);
    }

    QxTest::CTempFolder mTemp;
    std::string mRoot;
};

} // namespace

TEST_F(DeviceFolder, ListsSongsSortedByNameAndFindsTheCurrentOne)
{
    CSongInfos infos;
    std::string current;
    ASSERT_TRUE(CQXReader::ReadSongInfos(mRoot, infos, current));
    // Names are padded to eight characters with spaces; they come out sorted by name, while the
    // folder ids run 0003, 0002, 0001, ABCD, so the order is not the folders' order.
    ASSERT_EQ(infos.size(), 4u);
    const char* names[] = {"ABC     ", "ANOTHER ", "MY SONG ", "ZZ LAST "};
    const char* folders[] = {"SONG0003.QX0/", "SONG0002.QX0/", "SONG0001.QX0/", "SONGABCD.QX0/"};
    for (std::size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(infos[i].GetName(), names[i]);
        EXPECT_EQ(infos[i].GetFolderPath(), mRoot + folders[i]);
    }
    EXPECT_TRUE(infos[0].IsProtected());
    EXPECT_FALSE(infos[1].IsProtected());
    EXPECT_EQ(current, mRoot + "SONG0002.QX0/");

    // Without the disk info file the first listed song folder is current.
    fs::remove(fs::path(mRoot) / "DISKINF2.QX0");
    ASSERT_TRUE(CQXReader::ReadSongInfos(mRoot, infos, current));
    std::string id;
    // The trailing slash is removed first; the check is that the current song is one of the song
    // folders, not which one.
    EXPECT_TRUE(CQXReader::ToSongId(current.substr(0, current.size() - 1), id));
    EXPECT_EQ(infos.size(), 4u);

    EXPECT_FALSE(CQXReader::IsValidRootPath(mRoot + "DISKINF2.QX0"));
    EXPECT_FALSE(CQXReader::ReadSongInfos(mRoot + "nowhere/", infos, current));
    // A song folder holds no song folders, so the read fails and leaves the list empty.
    EXPECT_FALSE(CQXReader::ReadSongInfos(Song("0008").string() + "/", infos, current)); // no song folders
    EXPECT_TRUE(infos.empty());
}

TEST_F(DeviceFolder, ACurrentSongThatIsThereButDoesNotReadIsNamedAndNoOtherTakesItsPlace)
{
    const fs::path diskInfo = fs::path(mRoot) / "DISKINF2.QX0";
    const fs::path outside = mTemp.Path() / "outside";
    fs::create_directories(outside);
    // Moves the item outside the root and puts a symbolic link in its place, so its content is
    // still reachable through the link.
    const auto linkFromOutside = [&outside](const fs::path& item) {
        fs::rename(item, outside / item.filename());
        fs::create_symlink(outside / item.filename(), item);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        // Paths are relative to the root: the item the reader reports as unreadable.
        std::string unreadable; // empty: a current song is found
        std::string current;    // with a current song: its folder, or "" for the first listed one
    };
    const Case cases[] = {
        {"its song info is cut short", [&] { fs::resize_file(Song("0002") / "SONGINF2.QX0", 60); },
         "SONG0002.QX0/SONGINF2.QX0", ""},
        {"its song info is a link", [&] { linkFromOutside(Song("0002") / "SONGINF2.QX0"); }, "SONG0002.QX0/SONGINF2.QX0", ""},
        {"its folder is a link", [&] { linkFromOutside(Song("0002")); }, "SONG0002.QX0", ""},
        {"the disk info is a link", [&] { linkFromOutside(diskInfo); }, "DISKINF2.QX0", ""},
        {"the disk info is cut short", [&] { fs::resize_file(diskInfo, 51); }, "DISKINF2.QX0", ""},
        // The device's own fallbacks: no disk info, or one naming no song folder.
        {"no disk info", [&] { fs::remove(diskInfo); }, "", ""},
        {"the disk info names no song", [&] {
             std::vector<unsigned char> bytes = ReadBytes(diskInfo);
             // Writes "0005" over the four bytes at offset 48, an id that is not among the listed
             // song folders.
             std::copy_n("0005", 4, bytes.begin() + 48);
             QxTest::WriteBytes(diskInfo, bytes);
         }, "", ""},
        {"a healthy card", [] {}, "", "SONG0002.QX0/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mTemp.Path() / "CORVAN");
        fs::remove_all(outside);
        fs::create_directories(outside);
        // Each case starts from a new copy of the untouched folder, so no damage from one case
        // carries into the next.
        fs::copy(mTemp.Path() / "original", mTemp.Path() / "CORVAN", fs::copy_options::recursive);
        c.make();
        CSongInfos infos;
        // The preset "unchanged" shows that the reader writes current in every case, to "" when
        // the current song does not read.
        std::string current = "unchanged";
        std::string unreadable;
        // The read still succeeds; a current song that does not read is reported through
        // unreadable instead of failing the whole list.
        EXPECT_TRUE(CQXReader::ReadSongInfos(mRoot, infos, current, &unreadable));
        EXPECT_EQ(unreadable, c.unreadable);
        if (!c.unreadable.empty()) {
            EXPECT_EQ(current, "");
        } else if (!c.current.empty()) {
            EXPECT_EQ(current, mRoot + c.current);
        } else {
            std::string id;
            EXPECT_TRUE(CQXReader::ToSongId(current.substr(0, current.size() - 1), id)) << current;
        }
        // Damage to one song does not hide the others: at least three stay listed.
        EXPECT_GE(infos.size(), 3u) << "the other songs are listed";
    }
}

TEST_F(DeviceFolder, RewritingUnchangedSongsKeepsEveryByte)
{
    for (const char* id : {"0001", "0002", "0003", "ABCD"}) {
        SSongLists song;
        ASSERT_TRUE(ReadPatterns(Song(id), song.patterns)) << id;
        ASSERT_TRUE(ReadArranges(Song(id), song.arranges)) << id;
        ASSERT_TRUE(ReadKits(Song(id), song.kits)) << id;
        // Every slot written back as it was read.
        for (std::size_t slot = 0; slot < song.patterns.size(); ++slot)
            EXPECT_TRUE(CQXWriter::RewriteSongPattern((Song(id) / "PATTERN.QX0").string(), static_cast<int>(slot),
                                                      song.patterns[slot]));
        for (std::size_t slot = 0; slot < song.arranges.size(); ++slot)
            EXPECT_TRUE(CQXWriter::RewriteSongArrange((Song(id) / "ARRANGE2.QX0").string(), static_cast<int>(slot),
                                                      song.arranges[slot]));
        for (std::size_t slot = 0; slot < song.kits.size(); ++slot)
            EXPECT_TRUE(CQXWriter::RewriteSongDrumKit((Song(id) / "DRUMKIT.QX0").string(), static_cast<int>(slot),
                                                      song.kits[slot], song.kits));
        for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
            EXPECT_EQ(ReadBytes(Song(id) / file), ReadBytes(Original(id) / file)) << id << " " << file;
        }
        // The file writers themselves, over the original image, give the same bytes.
        std::stringstream image(std::string(reinterpret_cast<const char*>(ReadBytes(Original(id) / "PATTERN.QX0").data()), 42864),
                                std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(CQXWriter::WriteSongPatterns(image, song.patterns));
        const auto original = ReadBytes(Original(id) / "PATTERN.QX0");
        EXPECT_EQ(image.str(), std::string(original.begin(), original.end()));
        std::string output;
        // The checker passes each rewritten song as well.
        EXPECT_EQ(Check(id, output), 0) << output;
    }
}

TEST_F(DeviceFolder, ChangingOnePatternChangesOnlyItsBytes)
{
    CPatterns patterns;
    ASSERT_TRUE(ReadPatterns(Song("0001"), patterns));
    // Pattern 14 must have a note, because the test changes its first note.
    ASSERT_FALSE(patterns[14].GetNotes().empty());
    const auto before = ReadBytes(Song("0001") / "PATTERN.QX0");

    // Same note count: the pattern's record and its own note records change, nothing else.
    std::size_t firstNote = 0;
    // Counts the note records before pattern 14: each pattern that has notes adds its notes plus
    // one, so patterns of 3 and 5 notes give 10.
    for (std::size_t p = 0; p < 14; ++p) {
        if (!patterns[p].GetNotes().empty()) {
            firstNote += patterns[p].GetNotes().size() + 1;
        }
    }
    patterns[14].SetClipName("NEWNAME");
    // XOR with 0x11 always changes the velocity.
    patterns[14].GetNotes()[0].velocity ^= 0x11;
    ASSERT_TRUE(CQXWriter::RewriteSongPattern((Song("0001") / "PATTERN.QX0").string(), 14, patterns[14]));
    const auto after = ReadBytes(Song("0001") / "PATTERN.QX0");
    ASSERT_EQ(after.size(), before.size());
    // 28-byte pattern records follow a 64-byte header, so pattern 14's record starts at byte 456
    // and the name is its first 12 bytes.
    const std::size_t record = 64 + 28 * 14;
    // Note records are 8 bytes from byte 2864; with 10 records before it, pattern 14's notes would
    // start at byte 2944.
    const std::size_t notes = 2864 + 8 * firstNote;
    const std::size_t notesEnd = notes + 8 * patterns[14].GetNotes().size();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool inRecordName = i >= record && i < record + 12;
        const bool inNotes = i >= notes && i < notesEnd;
        if (!inRecordName && !inNotes) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(std::string(after.begin() + record, after.begin() + record + 12), "NEWNAME     ");

    // A new note moves every later pattern; the device's bytes stay all the same.
    SEQNote note{5, 10, 38, 100};
    CPattern::EError error;
    ASSERT_TRUE(patterns[7].AddNoteByEdit(note, error));
    ASSERT_TRUE(CQXWriter::RewriteSongPattern((Song("0001") / "PATTERN.QX0").string(), 7, patterns[7]));
    std::string output;
    EXPECT_EQ(Check("0001", output), 0) << output;
    CPatterns reread;
    ASSERT_TRUE(ReadPatterns(Song("0001"), reread));
    EXPECT_EQ(reread, patterns);
}

// Edits cover all three files: pattern 0 emptied, 40 notes in pattern 99, two maps added to
// arrange 3, arrange 2 emptied, and note 10 of kit 4 changed.
TEST_F(DeviceFolder, EditedSongsPassTheChecker)
{
    SSongLists song;
    ASSERT_TRUE(ReadPatterns(Song("0003"), song.patterns));
    ASSERT_TRUE(ReadArranges(Song("0003"), song.arranges));
    ASSERT_TRUE(ReadKits(Song("0003"), song.kits));
    song.patterns[0].GetNotes().clear();
    song.patterns[99].GetNotes().assign(40, SEQNote{0, 24, 38, 90});
    song.patterns[99].SetClipName("LAST ONE");
    CArrange::CEditMaps edit(song.arranges[3]);
    CArrange::EError error = CArrange::ErrorNone;
    _SEQArngMap_ map;
    map.tempo = 1400;
    map.patternNumber = 12;
    ASSERT_TRUE(edit.Insert(0, &map, error, true));
    ASSERT_TRUE(edit.Add(map, error));
    song.arranges[3].SetName("EDITED");
    song.arranges[2].GetMaps().clear();
    CDrumKit::CNote& note = song.kits[4].GetNotes()[10];
    note.mToneGroup = 1;
    note.mToneNumber = 5;
    note.mLevel = 0.3;
    note.mPan = 0;
    note.mMuteGroup = true;
    for (int slot : {0, 99})
        ASSERT_TRUE(CQXWriter::RewriteSongPattern((Song("0003") / "PATTERN.QX0").string(), slot, song.patterns[slot]));
    for (int slot : {2, 3})
        ASSERT_TRUE(CQXWriter::RewriteSongArrange((Song("0003") / "ARRANGE2.QX0").string(), slot, song.arranges[slot]));
    ASSERT_TRUE(CQXWriter::RewriteSongDrumKit((Song("0003") / "DRUMKIT.QX0").string(), 4, song.kits[4], song.kits));
    std::string output;
    EXPECT_EQ(Check("0003", output), 0) << output;

    SSongLists back;
    ASSERT_TRUE(ReadPatterns(Song("0003"), back.patterns));
    ASSERT_TRUE(ReadArranges(Song("0003"), back.arranges));
    ASSERT_TRUE(ReadKits(Song("0003"), back.kits));
    EXPECT_EQ(back.patterns, song.patterns);
    // Names are read back padded with spaces to eight characters.
    EXPECT_EQ(back.arranges[3].GetName(), "EDITED  ");
    EXPECT_EQ(back.arranges[3].GetMaps().size(), song.arranges[3].GetMaps().size());
    EXPECT_TRUE(back.arranges[2].GetMaps().empty());
    EXPECT_EQ(back.kits[4].GetNotes()[10].mToneNumber, 5);
    // The tolerance is half of a 1/255 step, so the level survives the write at 8-bit resolution.
    EXPECT_NEAR(back.kits[4].GetNotes()[10].mLevel, 0.3, 0.5 / 255);
}

TEST_F(DeviceFolder, ReadsTonesAndKeepsReferredToneFiles)
{
    const std::string folder = Song("0002").string() + "/";
    CTones tones;
    CSong::CToneFiles files;
    ASSERT_TRUE(CQXReader::ReadSongTones(folder, tones, &files));
    ASSERT_EQ(tones.size(), 200u);
    for (long slot = 0; slot < 200; ++slot) {
        // In song 0002 only slots 0, 5 and 9 hold tone files that read; each readable slot gets a
        // tone id and a cached wave under its wave id.
        const bool readable = slot == 0 || slot == 5 || slot == 9;
        EXPECT_EQ(tones[slot].mToneId.empty(), !readable) << slot;
        EXPECT_EQ(BufferedWaveSamples().FindObject(CSong::ToWaveId(slot)) != nullptr, readable) << slot;
    }
    EXPECT_EQ(tones[5].mToneId, "songTone.005");
    EXPECT_EQ(tones[5].mWaveId, "songWave.005");
    EXPECT_EQ(tones[5].mLoopType, 3);
    EXPECT_EQ(BufferedWaveSamples().FindObject("songWave.005")->GetSize(), 4410);
    EXPECT_EQ(SongWaveBuffers()[5].size(), 4410u);

    CDrumKits kits;
    ASSERT_TRUE(ReadKits(Song("0002"), kits));
    for (CDrumKit& kit : kits) {
        kit.SetSongTones(&tones);
    }
    // After the kits are linked to the tones, cleaning empties slot 9, which no kit plays, and
    // drops its cached wave, while slots 0 and 5 stay.
    kits.CleanSongTones();
    EXPECT_FALSE(tones[0].mToneId.empty());
    EXPECT_FALSE(tones[5].mToneId.empty());
    EXPECT_TRUE(tones[9].mToneId.empty()) << "no kit plays slot 9";
    EXPECT_EQ(BufferedWaveSamples().FindObject("songWave.009"), nullptr);

    // Tone files are deleted only where no kit refers to the slot: SOUND009 goes, but SOUND007
    // stays although it does not read, because kit 2 still plays it.
    ASSERT_TRUE(CQXWriter::CleanSongToneFiles(folder, tones, kits, files));
    EXPECT_TRUE(fs::exists(Song("0002") / "SOUND000.QX0"));
    EXPECT_TRUE(fs::exists(Song("0002") / "SOUND005.QX0"));
    EXPECT_TRUE(fs::exists(Song("0002") / "SOUND007.QX0")) << "unreadable, but kit 2 still plays it";
    EXPECT_FALSE(fs::exists(Song("0002") / "SOUND009.QX0"));
    EXPECT_FALSE(CQXWriter::CleanSongToneFiles(folder + "missing/", tones, kits, files));

    // Reading again replaces every song wave; no entry points into a dropped buffer.
    ASSERT_TRUE(CQXReader::ReadSongTones(Song("0001").string() + "/", tones));
    long songWaves = 0;
    for (long slot = 0; slot < 200; ++slot) {
        songWaves += BufferedWaveSamples().FindObject(CSong::ToWaveId(slot)) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(songWaves, 3);
    EXPECT_FALSE(CQXReader::ReadSongTones(folder + "missing/", tones));
}

// The song folder is listed once and only the exact names of slots 0 to 199 are read: copies
// left beside a tone file, other spellings and folders of a tone's name are not tones.
TEST_F(DeviceFolder, ReadsOnlyToneFilesOfTheSlotNames)
{
    const fs::path folder = Song("0001");
    const fs::path tone = folder / "SOUND005.QX0";
    // Only the exact names SOUNDnnn.QX0 with nnn from 000 to 199 count: SOUND199.QX0 becomes slot
    // 199, and the other spellings, copies, out-of-range numbers and the directory are ignored.
    for (const char* name : {"SOUND199.QX0", "SOUND005.QX0.tmp", "SOUND05.QX0", "SOUND0005.QX0", "SOUND200.QX0",
                             "SOUND005.qx0", "sound006.QX0", "SOUND+07.QX0", "SOUND 08.QX0"}) {
        fs::copy_file(tone, folder / name);
    }
    fs::create_directory(folder / "SOUND010.QX0");
    CTones tones;
    ASSERT_TRUE(CQXReader::ReadSongTones(folder.string() + "/", tones));
    std::vector<long> used;
    for (long slot = 0; slot < 200; ++slot) {
        if (!tones[slot].mToneId.empty()) {
            used.push_back(slot);
        }
    }
    EXPECT_EQ(used, (std::vector<long>{0, 5, 9, 199}));
    // Slot 199 is a copy of slot 5's file, so its samples equal slot 5's.
    EXPECT_EQ(SongWaveBuffers()[199], SongWaveBuffers()[5]);
}

// A tone file read whole is parsed where its bytes lie: each tone holds the head and the samples
// a stream on the file itself gives, across the pieces its samples are made in.
TEST_F(DeviceFolder, TonesReadFromTheFolderAreTheirFiles)
{
    const fs::path folder = Song("0002");
    CTones tones;
    ASSERT_TRUE(CQXReader::ReadSongTones(folder.string() + "/", tones));
    for (const long slot : {0L, 5L, 9L}) {
        std::ifstream stream(folder / (CToneFile::ToBaseName(slot) + ".QX0"), std::ios::binary);
        CTone tone;
        std::vector<double> samples;
        // Each tone is read again from a stream on its own file, and the ids the folder reader
        // gives are set on it before the two are compared.
        ASSERT_TRUE(CToneFile().ReadA(stream, tone, samples)) << slot;
        tone.mToneId = CSong::ToToneId(slot);
        tone.mWaveId = CSong::ToWaveId(slot);
        EXPECT_EQ(tones[slot], tone) << slot;
        EXPECT_EQ(SongWaveBuffers()[slot], samples) << slot;
    }
}

TEST_F(DeviceFolder, HostileFilesFailCleanly)
{
    struct Case {
        const char* label;
        bool patterns;
        bool arranges;
        bool kits;
    };
    // Each case lists which of the three readers accept that hostile folder.
    const Case cases[] = {
        {"short-pattern", false, true, true}, {"short-arrange", true, false, true},
        {"short-drumkit", true, true, false}, {"family-text", false, false, false},
        {"huge-counts", false, false, false}, {"huge-note-count", false, true, true},
    };
    for (const auto& c : cases) {
        SSongLists song;
        // Prefilled with three entries, so a refused read can be seen to leave the list at three.
        song.patterns.resize(3);
        EXPECT_EQ(ReadPatterns(Hostile(c.label), song.patterns), c.patterns) << c.label;
        EXPECT_EQ(ReadArranges(Hostile(c.label), song.arranges), c.arranges) << c.label;
        EXPECT_EQ(ReadKits(Hostile(c.label), song.kits), c.kits) << c.label;
        if (!c.patterns) {
            EXPECT_EQ(song.patterns.size(), 3u) << c.label << ": a refused table leaves the list alone";
        }
        // A file that does not read is never rewritten.
        const auto before = ReadBytes(Hostile(c.label) / "PATTERN.QX0");
        if (!c.patterns) {
            // Rewriting a pattern file that does not read is refused, and the file's bytes stay as
            // they were.
            EXPECT_FALSE(CQXWriter::RewriteSongPattern((Hostile(c.label) / "PATTERN.QX0").string(), 0, CPattern()));
            EXPECT_EQ(ReadBytes(Hostile(c.label) / "PATTERN.QX0"), before) << c.label;
        }
    }

    CTones tones;
    // The folder still reads, but none of slots 0 to 3 gets a tone.
    ASSERT_TRUE(CQXReader::ReadSongTones(Hostile("huge-frames").string() + "/", tones));
    for (long slot = 0; slot < 4; ++slot) {
        EXPECT_TRUE(tones[slot].mToneId.empty()) << slot;
    }
}

TEST_F(DeviceFolder, OddValuesKeepTheirBytesAndStayPlayable)
{
    SSongLists song;
    ASSERT_TRUE(ReadPatterns(Hostile("odd-values"), song.patterns));
    ASSERT_TRUE(ReadArranges(Hostile("odd-values"), song.arranges));
    const CPattern& odd = song.patterns[3];
    // Out-of-range values are kept as read, such as time signature 200, measure 0xFFFF and 999
    // play measures, rather than being corrected.
    EXPECT_EQ(odd.GetTimeSignature(), 200);
    EXPECT_EQ(odd.GetMeasure(), 0);
    EXPECT_EQ(odd.GetMeasureTick(), 0);
    EXPECT_EQ(odd.GetPlayMeasureCount(), 1);
    EXPECT_EQ(song.patterns[4].GetMeasure(), 0xFFFF);
    EXPECT_EQ(song.patterns[4].GetPlayMeasureCount(), 999);

    std::vector<long> lengths;
    for (const auto& map : song.arranges[0].GetMaps()) {
        lengths.push_back(map.mLength);
    }
    EXPECT_EQ(lengths, (std::vector<long>{4, 1, 1, 7, 999}));

    const auto before = ReadBytes(Hostile("odd-values") / "PATTERN.QX0");
    for (std::size_t slot = 0; slot < song.patterns.size(); ++slot)
        ASSERT_TRUE(CQXWriter::RewriteSongPattern((Hostile("odd-values") / "PATTERN.QX0").string(), static_cast<int>(slot),
                                                  song.patterns[slot]));
    // Rewriting every slot keeps the file's bytes, odd values included.
    EXPECT_EQ(ReadBytes(Hostile("odd-values") / "PATTERN.QX0"), before);
}

TEST_F(DeviceFolder, LayoutsNotOfTheDeviceAreReadButNeverRewritten)
{
    SSongLists reference;
    ASSERT_TRUE(ReadPatterns(Hostile("kit-count-7"), reference.patterns));
    ASSERT_TRUE(ReadKits(Hostile("kit-count-7"), reference.kits));
    // The seven kits read here serve as the reference the other layouts are compared with.
    ASSERT_EQ(reference.kits.size(), 7u);

    // Notes by position: a declared range of 30..100 does not shift them.
    CDrumKits wide;
    ASSERT_TRUE(ReadKits(Hostile("kit-range-30-100"), wide));
    // Each of the five kits has 65 notes, placed by position from note 24 whatever range the file
    // declares, so the last is note 88 and its voice id ends in 088.
    ASSERT_EQ(wide.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        ASSERT_EQ(wide[k].GetNotes().size(), 65u);
        EXPECT_EQ(wide[k], reference.kits[k]) << k;
        EXPECT_EQ(wide[k].GetNotes()[0].mNoteNumber, 24);
        EXPECT_EQ(wide[k].GetNotes()[0].mOwner, &wide[k]);
        EXPECT_EQ(wide[k].GetNotes()[64].mVoiceId, "songVoice.088");
    }

    CPatterns more;
    ASSERT_TRUE(ReadPatterns(Hostile("pattern-count-120"), more));
    // All 120 patterns are read, and the first 100 equal the reference's.
    ASSERT_EQ(more.size(), 120u);
    EXPECT_EQ(more[100].GetName(), "EXTRA   ");
    for (std::size_t p = 0; p < 100; ++p) {
        EXPECT_EQ(more[p], reference.patterns[p]) << p;
    }

    CArranges sixty;
    ASSERT_TRUE(ReadArranges(Hostile("maps-60"), sixty));
    ASSERT_EQ(sixty.size(), 5u);
    for (const CArrange& arrange : sixty) {
        // Arranges are cut to 50 maps each, and such a file is not rewritten: the call fails and
        // its bytes stay the same.
        EXPECT_EQ(arrange.GetMaps().size(), 50u) << "at most 50 maps";
    }
    const auto arrangeBefore = ReadBytes(Hostile("maps-60") / "ARRANGE2.QX0");
    EXPECT_FALSE(CQXWriter::RewriteSongArrange((Hostile("maps-60") / "ARRANGE2.QX0").string(), 0, sixty[0]));
    EXPECT_EQ(ReadBytes(Hostile("maps-60") / "ARRANGE2.QX0"), arrangeBefore);

    struct Case { const char* label; const char* file; };
    for (const auto& c : {Case{"kit-range-30-100", "DRUMKIT.QX0"}, Case{"kit-count-7", "DRUMKIT.QX0"},
                          Case{"pattern-count-120", "PATTERN.QX0"}}) {
        const fs::path path = Hostile(c.label) / c.file;
        const auto before = ReadBytes(path);
        CDrumKits five(reference.kits.begin(), reference.kits.begin() + 5);
        CPatterns hundred(reference.patterns.begin(), reference.patterns.begin() + 100);
        // A device-shaped list of five kits or 100 patterns is refused for a file of another
        // layout, and the file is left unchanged.
        const bool written = std::string(c.file) == "DRUMKIT.QX0"
            ? CQXWriter::RewriteSongDrumKit(path.string(), 0, five[0], five)
            : CQXWriter::RewriteSongPattern(path.string(), 0, hundred[0]);
        EXPECT_FALSE(written) << c.label;
        EXPECT_EQ(ReadBytes(path), before) << c.label;
    }
}

TEST_F(DeviceFolder, DamagedBytesNeverCrashTheReaders)
{
    // Deterministic damage: runs of random bytes over the table fields and records, and cuts.
    std::mt19937 random(20261212);
    const fs::path song = Song("0001");
    const auto patternFile = ReadBytes(song / "PATTERN.QX0");
    const auto arrangeFile = ReadBytes(song / "ARRANGE2.QX0");
    const auto kitFile = ReadBytes(song / "DRUMKIT.QX0");
    const auto toneFile = ReadBytes(song / "SOUND005.QX0");
    const auto damage = [&random](std::vector<unsigned char> bytes) {
        // One to four runs of one to eight bytes each; half the runs start within the first 160
        // bytes and the rest anywhere in the file.
        const int runs = 1 + static_cast<int>(random() % 4);
        for (int r = 0; r < runs; ++r) {
            const std::size_t at = random() % (random() % 2 ? 160 : bytes.size());
            const std::size_t length = 1 + random() % 8;
            for (std::size_t i = at; i < std::min(bytes.size(), at + length); ++i) {
                // About a third of the damaged bytes are 0xFF and the rest random.
                bytes[i] = static_cast<unsigned char>(random() % 3 == 0 ? 0xFF : random());
            }
        }
        if (random() % 4 == 0) {
            // A quarter of the files are also cut to a random length shorter than the original.
            bytes.resize(random() % bytes.size());
        }
        return std::stringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
    };
    int read = 0;
    for (int round = 0; round < 150; ++round) {
        CPatterns patterns;
        CArranges arranges;
        CDrumKits kits;
        CTone tone;
        std::vector<double> samples;
        auto a = damage(patternFile);
        auto b = damage(arrangeFile);
        auto c = damage(kitFile);
        auto d = damage(toneFile);
        read += CQXReader::ReadSongPatterns(a, patterns) ? 1 : 0;
        read += CQXReader::ReadSongArranges(b, arranges) ? 1 : 0;
        read += CQXReader::ReadSongDrumKits(c, kits) ? 1 : 0;
        read += CToneFile().ReadA(d, tone, samples) ? 1 : 0;
        // Even from damaged input, arranges that read have at most 50 maps and no map shorter than
        // 1.
        for (const CArrange& arrange : arranges) {
            EXPECT_LE(arrange.GetMaps().size(), 50u);
            for (const auto& map : arrange.GetMaps()) {
                EXPECT_GE(map.mLength, 1);
            }
        }
        // The sample count must not exceed half the undamaged tone file's byte count.
        EXPECT_LE(samples.size(), toneFile.size() / 2);
    }
    // At least one read in 150 rounds must succeed, so the readers get past their first checks and
    // parse damaged content.
    EXPECT_GT(read, 0);
}
