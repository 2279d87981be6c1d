/*
 * Builds six synthetic test songs from a preset, hands their list entries to the song list, and
 * serves them in place of a device read, reshaping the stored song by its index or test-case name
 * each time it is read. Test case 0 runs a round trip on the caller's song instead: its patterns,
 * arrangements and drum kits are written with the song-file writers into a fresh temporary folder,
 * read back with the readers and compared field by field by CIsEqual, whose reports go to the
 * debug monitor. The helpers in the anonymous namespace build the test notes, patterns and clone
 * collection, and own the scratch folder for one round trip.
 */
#include "General/Verso/QXTestAbst.h"

#include "General/Com/Preset.h"
#include "General/Com/QXCollection.h"
#include "General/Com/String.h"
#include "General/Verso/DrumKitFile.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFile.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Trace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace {

// Every test song's folder path starts with this, and IsTestSong checks only for it; "<test-3>"
// gets the path "~/[<test-3>]".
const std::string nPrefixFolder("~/[");
// The names of test cases 0 to 3 start with this; CaseName builds such names and GetTestCaseNumber
// parses them.
const std::string nPrefixTestCase("<test-");
// Sizes the name table in AddTestSongs and the loop in Setup; ReadSong treats indexes 4 and 5
// apart from the others.
constexpr long kTestSongCount = 6;
// No value is given to the test notes' length; a sixteenth note keeps them inside short
// measures.
constexpr std::uint16_t kTestNoteLength = 24;

// A song whose list entry can be set, for building the test songs.
class CNamedSong : public CSong {
public:
    // Sets mInfo after the base constructor has run, so the entry given replaces whatever the base
    // set up.
    CNamedSong(const CPreset& preset, const CSong::CInfo& info) : CSong(preset) { mInfo = info; }
    CNamedSong(const CPreset& preset, const CQXCollection& collection, const CSong::CInfo& info)
        : CSong(preset, collection)
    {
        mInfo = info;
    }
};

// The collection the clone of the preset song is built from; its name is empty.
class CTestCollection : public CQXCollection {
public:
    // Takes all preset tones, the kits at preset indexes 4 to 8, patterns 100 to 199 and
    // arrangements 10 to 14, each range cut short when the preset has fewer; so at most 5 kits,
    // 100 patterns and 5 arrangements.
    explicit CTestCollection(const CPreset& preset)
    {
        mTones = preset.GetTones();
        for (long k = 4; k <= 8 && k < static_cast<long>(preset.GetDrumKits().size()); ++k) {
            CDrumKit kit = preset.GetDrumKits()[static_cast<std::size_t>(k)];
            mDrumKits.push_back(kit);
        }
        for (long p = 100; p <= 199 && p < static_cast<long>(preset.GetPatterns().size()); ++p) {
            const CPattern& source = preset.GetPatterns()[static_cast<std::size_t>(p)];
            // Patterns and arrangements are rebuilt from chosen fields (name, modified flag, notes
            // or kit and maps, time signature, measure count) rather than copied whole.
            CPattern pattern;
            pattern.SetName(source.GetName());
            pattern.SetModified(source.IsModified());
            pattern.GetNotes() = source.GetNotes();
            pattern.SetTimeSignature(source.GetTimeSignature());
            pattern.SetMeasure(source.GetMeasure());
            mPatterns.push_back(pattern);
        }
        for (long a = 10; a <= 14 && a < static_cast<long>(preset.GetArranges().size()); ++a) {
            const CArrange& source = preset.GetArranges()[static_cast<std::size_t>(a)];
            CArrange arrange;
            arrange.SetName(source.GetName());
            arrange.SetModified(source.IsModified());
            arrange.SetKit(source.GetKitGroup(), source.GetKitNumber());
            arrange.GetMaps() = source.GetMaps();
            mArranges.push_back(arrange);
        }
        // Each kit takes this collection's tones as its song tones.
        for (CDrumKit& kit : mDrumKits) {
            kit.SetSongTones(&mTones);
        }
    }
    // No copies: each kit holds the address of this object's mTones, so a copy's kits would still
    // point at the original's tones.
    CTestCollection(const CTestCollection&) = delete;
    CTestCollection& operator=(const CTestCollection&) = delete;

    std::string GetName() const override { return std::string(); }
};

std::string CaseName(long n)
{
    // CaseName(3) gives "<test-3>", which GetTestCaseNumber turns back into 3.
    return GT::FormatString("%s%ld>", nPrefixTestCase.c_str(), n);
}

// Each note gets length kTestNoteLength whatever its tick; the error AddNoteByEdit sets is not
// looked at.
void AddNote(CPattern& pattern, long tick, long note, long velocity)
{
    SEQNote added;
    added.tick = static_cast<std::uint32_t>(tick);
    added.length = kTestNoteLength;
    added.note = static_cast<std::uint8_t>(note);
    added.velocity = static_cast<std::uint8_t>(velocity);
    CPattern::EError error = CPattern::ErrorNone;
    pattern.AddNoteByEdit(added, error);
}

// One measure at time signature 16 with two notes of one pitch, velocity 95 at tick 0 and velocity
// 0 later; pattern 23 sounds TestIndexToNote(3) = 46 and its second note sits at tick (23 / 10) *
// 10 + 2 = 22.
void SetupTestPattern1(CPattern& pattern, long i)
{
    pattern.GetNotes().clear();
    pattern.SetTimeSignature(16);
    pattern.SetMeasure(1);
    const long note = AQXTest::TestIndexToNote(i % 10);
    AddNote(pattern, 0, note, 95);
    AddNote(pattern, (i / 10) * 10 + 2, note, 0);
}

// Eight measures of one pitch chosen by i % 10: 13 notes at ticks 0, 48, …, 576 with velocities 1,
// 11, …, 121, then one at tick 624 with velocity 127.
void SetupTestPattern2(CPattern& pattern, long i)
{
    pattern.GetNotes().clear();
    pattern.SetTimeSignature(16);
    pattern.SetMeasure(8);
    const long note = AQXTest::TestIndexToNote(i % 10);
    for (long n = 0; n < 13; ++n) {
        AddNote(pattern, n * 48, note, 1 + n * 10);
    }
    AddNote(pattern, 624, note, 127);
}

// A 100-measure pattern packed with 4999 notes, one per tick from 0 to 4998, cycling through the
// twelve table notes at velocity 20.
void SetupTestPattern3(CPattern& pattern)
{
    pattern.GetNotes().clear();
    pattern.SetTimeSignature(16);
    pattern.SetMeasure(100);
    for (long t = 0; t < 4999; ++t) {
        AddNote(pattern, t, AQXTest::TestIndexToNote(t % 12), 20);
    }
}

// Appends CMap(zero, 998) and CMap(zero, 1) after each arrangement's existing maps, then calls
// AdjustMapToConsistent over the result.
void SetupTestArrange1(CArrange& arrange)
{
    _SEQArngMap_ zero;
    arrange.GetMaps().push_back(CArrange::CMap(zero, 998));
    arrange.GetMaps().push_back(CArrange::CMap(zero, 1));
    arrange.AdjustMapToConsistent();
}

// Makes each pattern after the first a single measure with time signature k % 32 (0 for k = 32,
// 64, …) and notes every k + 1 ticks up to its measure length, at most 48; pattern 3, for
// instance, gets signature 3 and a note each 4 ticks.
void SetupTickVariation(CSong& song)
{
    CPatterns& patterns = song.GetPatterns();
    for (std::size_t k = 1; k < patterns.size(); ++k) {
        CPattern& pattern = patterns[k];
        pattern.GetNotes().clear();
        pattern.SetTimeSignature(static_cast<long>(k % 32));
        pattern.SetMeasure(1);
        const long length = pattern.GetMeasureTick();
        long count = 0;
        for (long tick = 0; tick < length && count < 48; tick += static_cast<long>(k) + 1, ++count) {
            AddNote(pattern, tick, AQXTest::TestIndexToNote((tick / 96) % 12), (tick % 50) + 50);
        }
    }
    // Pattern 0 then takes four notes every 24 ticks until patterns.GetTotalNoteCount(-1) exceeds
    // 4894; the count is checked only before each group of four.
    if (!patterns.empty()) {
        CPattern& pattern = patterns[0];
        pattern.GetNotes().clear();
        pattern.SetTimeSignature(19);
        pattern.SetMeasure(999);
        for (long tick = 0; patterns.GetTotalNoteCount(-1) <= 4894; tick += 24) {
            // d steps once each 96 ticks, so the four pitches (table entries d, d+2, d+4 and d+6,
            // wrapping at 12) shift every fourth group.
            const long d = tick / 96;
            for (long offset : {0L, 2L, 4L, 6L}) {
                AddNote(pattern, tick, AQXTest::TestIndexToNote((d + offset) % 12), (tick % 50) + 50);
            }
        }
    }
    // Ten maps go into arrangement 0 through CEditMaps at measures 0, 3, …, 27, all in pattern
    // group 1: pattern 48 at tempo 600, 24 at 900, 12 at 300, then 96 at 1200; the errors Add sets
    // are not read.
    if (!song.GetArranges().empty()) {
        CArrange& arrange = song.GetArranges()[0];
        CArrange::CEditMaps maps(arrange);
        for (long i = 0; i < 10; ++i) {
            _SEQArngMap_ map;
            map.measure = static_cast<std::uint16_t>(i * 3);
            map.patternGroup = 1;
            map.patternNumber = static_cast<std::uint16_t>(i == 0 ? 48 : i == 1 ? 24 : i == 2 ? 12 : 96);
            map.tempo = static_cast<std::uint16_t>(i == 0 ? 600 : i == 1 ? 900 : i == 2 ? 300 : 1200);
            CArrange::EError error = CArrange::ErrorNone;
            maps.Add(map, error);
        }
    }
}

// A fresh folder under the system's temporary folder for one round trip: what the round trips
// write and delete never touches song data or the current folder.
class StScratchFolder {
public:
    // The path stays empty, and IsValid false, when the temporary folder cannot be found or all
    // 100 names fail; create_directory returns false for a name that already exists, so a taken
    // name just moves on to the next attempt.
    StScratchFolder()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) {
            return;
        }
        std::random_device device;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = base / ("qx-selftest-" + std::to_string(device()) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate, error)) {
                mPath = candidate;
                return;
            }
        }
    }
    StScratchFolder(const StScratchFolder&) = delete;
    StScratchFolder& operator=(const StScratchFolder&) = delete;
    // Removes the folder and everything in it; any error goes into the error code and is dropped.
    ~StScratchFolder()
    {
        if (!mPath.empty()) {
            std::error_code error;
            std::filesystem::remove_all(mPath, error);
        }
    }
    bool IsValid() const { return !mPath.empty(); }
    // Ends in a separator so that file names can be appended directly.
    std::string Folder() const { return mPath.string() + "/"; }

private:
    std::filesystem::path mPath;
};

// Opens the file fresh, truncating old content, lets write put the collection in it, then adds the
// text <dummy/> after it; true only when write reported success and the stream has not failed by
// the close.
template <class C, class F>
bool WriteFile(const std::string& path, const C& collection, F write)
{
    std::ofstream stream(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!stream.is_open()) {
        return false;
    }
    const bool written = write(stream, collection);
    stream << "<dummy/>";
    stream.close();
    return written && !stream.fail();
}

// The tone slots whose files the folder holds, read over the tones given; the others stay.
// Unlike a song read it leaves the wave cache and the song wave buffers alone: those belong to
// the loaded song, and a voice may be playing them.
void ReadFolderTones(const std::string& folder, CTones& tones)
{
    for (long slot = 0; slot < static_cast<long>(tones.size()); ++slot) {
        const std::string path = folder + CToneFile::ToBaseName(slot) + AQxFile::GetExtensionName();
        if (!std::filesystem::exists(path)) {
            continue;
        }
        CTone tone;
        std::vector<double> samples;
        // A file that does not read resets its slot to a default tone; one that reads takes the
        // ids the song gives that slot, and its samples are dropped.
        if (!CToneFile().Read(path, tone, samples)) {
            tone = CTone();
        } else {
            tone.mToneId = CSong::ToToneId(slot);
            tone.mWaveId = CSong::ToWaveId(slot);
        }
        tones[static_cast<std::size_t>(slot)] = tone;
    }
}

} // namespace

// Writes nothing when the title is empty, so an untitled comparer compares silently.
void AQXTest::CIsEqual::OutReport(const std::string& line) const
{
    if (!mTitle.empty()) {
        MONOUT(mTitle.c_str());
        MONOUT(line.c_str());
    }
}

bool AQXTest::CIsEqual::operator()(const CArrange::CMap& a, const CArrange::CMap& b) const
{
    // Only the map length is compared.
    if (a.mLength != b.mLength) {
        OutReport(GT::FormatString("differ MeasureCount() %ld <-> %ld \n", a.mLength, b.mLength));
        return false;
    }
    return true;
}

bool AQXTest::CIsEqual::operator()(const CArrange::CMaps& a, const CArrange::CMaps& b) const
{
    // A count difference is reported alone and the elements are not compared; the other collection
    // comparisons do the same.
    if (a.size() != b.size()) {
        OutReport(GT::FormatString("differ CArrange::CMap count %zu <-> %zu \n", a.size(), b.size()));
        return false;
    }
    bool equal = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The call comes first so that every pair is compared and reported even after a
        // difference; with equal first, && would skip the rest.
        equal = (*this)(a[i], b[i]) && equal;
    }
    return equal;
}

bool AQXTest::CIsEqual::operator()(const CArrange& a, const CArrange& b) const
{
    bool equal = true;
    // Kit group and kit number are each checked and reported before the maps, so all three
    // differences can appear in one report.
    if (a.GetKitGroup() != b.GetKitGroup()) {
        OutReport(GT::FormatString("differ KitGroup() %d <-> %d \n", a.GetKitGroup(), b.GetKitGroup()));
        equal = false;
    }
    if (a.GetKitNumber() != b.GetKitNumber()) {
        OutReport(GT::FormatString("differ KitNumber() %d <-> %d \n", a.GetKitNumber(), b.GetKitNumber()));
        equal = false;
    }
    return (*this)(a.GetMaps(), b.GetMaps()) && equal;
}

bool AQXTest::CIsEqual::operator()(const CArranges& a, const CArranges& b) const
{
    if (a.size() != b.size()) {
        OutReport(GT::FormatString("differ CArrange count %zu <-> %zu \n", a.size(), b.size()));
        return false;
    }
    bool equal = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        equal = (*this)(a[i], b[i]) && equal;
    }
    return equal;
}

bool AQXTest::CIsEqual::operator()(const CTone& a, const CTone& b) const
{
    bool equal = true;
    // Only the file name and tone id are compared.
    if (a.mFileName != b.mFileName) {
        OutReport(GT::FormatString("differ FileName() '%s' <-> '%s' \n", a.mFileName.c_str(), b.mFileName.c_str()));
        equal = false;
    }
    if (a.mToneId != b.mToneId) {
        OutReport(GT::FormatString("differ Id() '%s' <-> '%s' \n", a.mToneId.c_str(), b.mToneId.c_str()));
        equal = false;
    }
    return equal;
}

bool AQXTest::CIsEqual::operator()(const CTones& a, const CTones& b) const
{
    if (a.size() != b.size()) {
        OutReport(GT::FormatString("differ CTone count %zu <-> %zu \n", a.size(), b.size()));
        return false;
    }
    bool equal = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        equal = (*this)(a[i], b[i]) && equal;
    }
    return equal;
}

bool AQXTest::CIsEqual::operator()(const CDrumKits& a, const CDrumKits& b) const
{
    if (a.size() != b.size()) {
        OutReport(GT::FormatString("differ CDrumKit count %zu <-> %zu \n", a.size(), b.size()));
        return false;
    }
    bool equal = true;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const CDrumKit::CNotes& notesA = a[k].GetNotes();
        const CDrumKit::CNotes& notesB = b[k].GetNotes();
        // A kit whose note count differs gets one report and its notes are skipped; the remaining
        // kits are still compared.
        if (notesA.size() != notesB.size()) {
            OutReport(GT::FormatString("differ kit %zu note count %zu <-> %zu \n", k, notesA.size(), notesB.size()));
            equal = false;
            continue;
        }
        for (std::size_t n = 0; n < notesA.size(); ++n) {
            const CDrumKit::CNote& x = notesA[n];
            const CDrumKit::CNote& y = notesB[n];
            // Levels are compared as CDrumKitFile::ToLevelByte converts them, so two levels that
            // convert to the same value count as equal.
            if (x.mToneGroup != y.mToneGroup || x.mToneNumber != y.mToneNumber
                || CDrumKitFile::ToLevelByte(x.mLevel) != CDrumKitFile::ToLevelByte(y.mLevel) || x.mPan != y.mPan
                || x.mMuteGroup != y.mMuteGroup) {
                OutReport(GT::FormatString("differ kit %zu note %zu \n", k, n));
                equal = false;
                continue;
            }
            // Through the kits, whose notes may have no owner.
            const auto toneOf = [](const CDrumKit& kit, const CDrumKit::CNote& note) -> const CTone* {
                // Group 0 looks in the kit's preset tones and group 1 in its song tones; any other
                // group, a null tone list or kNoTone gives no tone.
                const CTones* tones = note.mToneGroup == 0 ? kit.GetPresetTones()
                    : note.mToneGroup == 1                 ? kit.GetSongTones()
                                                           : nullptr;
                return tones == nullptr || note.mToneNumber == CDrumKit::kNoTone ? nullptr : tones->GetTone(note.mToneNumber);
            };
            const CTone* toneA = toneOf(a[k], x);
            const CTone* toneB = toneOf(b[k], y);
            // One note sounding a tone while the other sounds none is a difference; when both
            // sound one, the two tones go through the tone comparison.
            if ((toneA == nullptr) != (toneB == nullptr)) {
                OutReport(GT::FormatString("differ kit %zu note %zu tone \n", k, n));
                equal = false;
            } else if (toneA != nullptr) {
                equal = (*this)(*toneA, *toneB) && equal;
            }
        }
    }
    return equal;
}

bool AQXTest::CIsEqual::operator()(const CPattern& a, const CPattern& b) const
{
    bool equal = true;
    // Each of the three is reported on its own; notes are compared as whole collections, so the
    // report gives only their counts.
    if (a.GetTimeSignature() != b.GetTimeSignature()) {
        OutReport(GT::FormatString("differ TimeSignature() %ld <-> %ld \n", a.GetTimeSignature(), b.GetTimeSignature()));
        equal = false;
    }
    if (a.GetMeasure() != b.GetMeasure()) {
        OutReport(GT::FormatString("differ Measure() %ld <-> %ld \n", a.GetMeasure(), b.GetMeasure()));
        equal = false;
    }
    if (a.GetNotes() != b.GetNotes()) {
        OutReport(GT::FormatString("differ notes (%zu) <-> (%zu) \n", a.GetNotes().size(), b.GetNotes().size()));
        equal = false;
    }
    return equal;
}

bool AQXTest::CIsEqual::operator()(const CPatterns& a, const CPatterns& b) const
{
    if (a.size() != b.size()) {
        OutReport(GT::FormatString("differ CPattern count %zu <-> %zu \n", a.size(), b.size()));
        return false;
    }
    bool equal = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        equal = (*this)(a[i], b[i]) && equal;
    }
    return equal;
}

AQXTest::AQXTest() = default;

AQXTest::~AQXTest() = default;

long AQXTest::TestIndexToNote(long index)
{
    // Indexes 0 to 11 pick from the table, so 2 gives 42; anything else gives 0.
    static const long notes[12]{36, 38, 42, 46, 49, 51, 50, 48, 45, 41, 31, 56};
    return index >= 0 && index < 12 ? notes[index] : 0;
}

long AQXTest::GetTestCaseNumber(const std::string& name)
{
    // Gives -1 for a name without the prefix or without a number right after it; "<test-3>" gives
    // 3 and "<tick..>" gives -1, and the closing > does not count toward what sscanf returns.
    if (!U::CString(name).IsEqualPrefix(nPrefixTestCase)) {
        return -1;
    }
    long number = -1;
    if (std::sscanf(name.c_str() + nPrefixTestCase.size(), "%ld>", &number) != 1) {
        return -1;
    }
    return number;
}

void AQXTest::Setup(const CPreset& preset)
{
    // Clears first, so calling Setup again rebuilds the six songs from the new preset instead of
    // adding six more.
    mSongs.clear();
    for (long index = 0; index < kTestSongCount; ++index) {
        AddTestSongs(preset, index);
    }
}

void AQXTest::AddTestSongs(const CPreset& preset, long index)
{
    // Indexes 0 to 3 take the case names "<test-0>" to "<test-3>"; 4 and 5 have fixed names, and
    // ReadSong picks those two out by index, not by name.
    static const char* const names[kTestSongCount]{nullptr, nullptr, nullptr, nullptr, "<tick..>", "<cloneP>"};
    const std::string name = names[index] != nullptr ? names[index] : CaseName(index);
    CSong::CInfo info;
    info.SetName(name);
    info.SetFolderPath(GT::FormatString("%s%s]", nPrefixFolder.c_str(), name.c_str()));
    info.SetProtect(false);
    // The derived song only sets the list entry; assigning it to a CSong keeps that entry.
    CSong song = CNamedSong(preset, info);
    for (CDrumKit& kit : song.GetDrumKits()) {
        // Each kit is padded with default notes up to the kit file's note count; kits already that
        // long stay as they are.
        while (static_cast<long>(kit.GetNotes().size()) < CDrumKitFile::GetNoteCount()) {
            kit.GetNotes().push_back(CDrumKit::CNote());
        }
    }
    // Patterns are named "Patt.001", "Patt.002", …, arrangements "Arrange1", …, and tone ids
    // "Tone.001", … by position.
    long n = 1;
    for (CPattern& pattern : song.GetPatterns()) {
        pattern.SetName(GT::FormatString("Patt.%03ld", n++));
    }
    n = 1;
    for (CArrange& arrange : song.GetArranges()) {
        arrange.SetName(GT::FormatString("Arrange%ld", n++));
    }
    n = 1;
    for (CTone& tone : song.GetTones()) {
        tone.mToneId = GT::FormatString("Tone.%03ld", n++);
    }
    mSongs.push_back(song);
}

void AQXTest::AddInfos(CSongInfos& infos)
{
    for (const CSong& song : mSongs) {
        infos.push_back(song.GetInfo());
    }
}

long AQXTest::FindTestSong(const CSong::CInfo& info) const
{
    for (std::size_t i = 0; i < mSongs.size(); ++i) {
        // The whole list entry must be equal, not just the name.
        if (mSongs[i].GetInfo() == info) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

bool AQXTest::IsTestSong(const CSong& song) const
{
    // Goes by the folder path prefix alone, so any song whose path starts with "~/[" counts, not
    // only those held in mSongs.
    return U::CString(song.GetInfo().GetFolderPath()).IsEqualPrefix(nPrefixFolder);
}

bool AQXTest::IsTestSongInfo(const CSong::CInfo& info) const
{
    // Unlike IsTestSong, the entry must equal that of a stored song.
    return FindTestSong(info) >= 0;
}

bool AQXTest::ReadSong(const CSong::CInfo& info, CSong& song)
{
    // An entry that is not a stored test song leaves song untouched and returns false.
    const long index = FindTestSong(info);
    if (index < 0) {
        return false;
    }
    CSong& test = mSongs[static_cast<std::size_t>(index)];
    // Reshapes the stored song in mSongs, not a copy, so the changes remain for later reads; the
    // caller gets a copy at the end.
    if (index == 4) {
        SetupTickVariation(test);
    } else if (index == 5) {
        // The clone needs the preset the stored song was built from.
        if (test.GetPreset() == nullptr) {
            return false;
        }
        const CPreset& preset = *test.GetPreset();
        const CTestCollection collection(preset);
        CSong clone(preset, collection);
        // The clone's tones are resized to kSongToneCount, whatever number the preset held.
        clone.GetTones().resize(static_cast<std::size_t>(CTones::kSongToneCount));
        CSong::CInfo cloneInfo = clone.GetInfo();
        cloneInfo.SetProtect(true);
        // The stored song becomes a copy of the clone, built with the clone as its collection and
        // with the clone's entry marked protected.
        test = CNamedSong(preset, clone, cloneInfo);
    } else {
        switch (GetTestCaseNumber(info.GetName())) {
        // Case 0 runs the round trip on the caller's song and returns false, so no test song is
        // handed back.
        case 0:
            TestAll(song);
            return false;
        case 1:
            for (std::size_t i = 0; i < test.GetPatterns().size(); ++i) {
                SetupTestPattern1(test.GetPatterns()[i], static_cast<long>(i));
            }
            for (CArrange& arrange : test.GetArranges()) {
                SetupTestArrange1(arrange);
            }
            break;
        case 2:
            for (std::size_t i = 0; i < test.GetPatterns().size(); ++i) {
                SetupTestPattern2(test.GetPatterns()[i], static_cast<long>(i));
            }
            break;
        case 3:
            // Only pattern 0 is filled, with the 4999-note pattern.
            if (!test.GetPatterns().empty()) {
                SetupTestPattern3(test.GetPatterns()[0]);
            }
            break;
        // Other names leave the stored song as built.
        default:
            break;
        }
    }
    song = test;
    return true;
}

bool AQXTest::TestAll(CSong& song)
{
    // Passes the song's parts together with its preset, which may be null.
    return TestAll(song.GetPatterns(), song.GetArranges(), song.GetDrumKits(), song.GetTones(), song.GetPreset());
}

bool AQXTest::TestAll(const CPatterns& patterns, const CArranges& arranges, const CDrumKits& kits,
                      const CTones& tones, const CPreset* preset)
{
    // The scratch folder and every file written into it are removed when this returns.
    StScratchFolder scratch;
    if (!scratch.IsValid()) {
        return false;
    }
    const std::string folder = scratch.Folder();

    // Patterns: what is read back must be what was written.
    bool patternsOk = false;
    {
        const CPatterns copy = patterns;
        const std::string path = folder + "test.tempPatterns";
        // The read and the comparison decide the outcome; the result WriteFile returns is not
        // used.
        WriteFile(path, copy, [](std::ostream& s, const CPatterns& p) { return CQXWriter::WriteSongPatterns(s, p); });
        CPatterns readBack;
        std::ifstream stream;
        const bool read = CSong::SetupStream(stream, path) && CSong::ReadFromSong(stream, readBack);
        // Both the read and the comparison must succeed.
        patternsOk = read && CIsEqual("-[after]-- ")(copy, readBack);
    }

    // Arrangements: read into a collection of their own, so an unreadable file cannot pass as
    // an unchanged one.
    bool arrangesOk = false;
    {
        const CArranges copy = arranges;
        const std::string path = folder + "test.tempArranges";
        WriteFile(path, copy, [](std::ostream& s, const CArranges& a) { return CQXWriter::WriteSongArranges(s, a); });
        // Compares the copy with the input before reading back; this must hold too for the section
        // to pass.
        const bool before = CIsEqual("-[befor]-- ")(copy, arranges);
        CArranges readBack;
        std::ifstream stream;
        const bool read = CSong::SetupStream(stream, path) && CSong::ReadFromSong(stream, readBack);
        arrangesOk = before && read && CIsEqual("-[after]-- ")(copy, readBack);
    }

    // Drum kits and tones.
    bool kitsOk = false;
    {
        CDrumKits kitsCopy = kits;
        CTones tonesCopy = tones;
        // readTones starts as the input tones; tone files found in the folder replace its slots
        // below.
        CTones readTones = tones;
        // The scratch folder holds no tone file of the song's to delete.
        CSong::CToneFiles noFiles;
        CQXWriter::CleanSongToneFiles(folder, tonesCopy, kitsCopy, noFiles);
        const std::string path = folder + "test.tempDrumKits";
        WriteFile(path, kitsCopy, [](std::ostream& s, const CDrumKits& k) { return CQXWriter::WriteSongDrumKits(s, k); });
        // readTones is still the untouched input here, so this checks that cleaning left the tone
        // copy as it was given.
        const bool before = CIsEqual("-[befor]-- ")(readTones, tonesCopy);
        CDrumKits readKits;
        std::ifstream stream;
        // The kits are read with the device reader, not the song reader used for the other two
        // sections.
        bool read = CSong::SetupStream(stream, path) && CQXReader::ReadSongDrumKits(stream, readKits);
        if (read) {
            ReadFolderTones(folder, readTones);
            // Folder tones are read only when the kit file read; the kits are then adjusted
            // against readTones and the preset before the comparison.
            CSong::AdjustKitTones(readKits, readTones, preset);
        }
        // The kits and the tones they sound, as read back, against those written.
        kitsOk = before && read && CIsEqual("-[after]-- ")(readTones, tonesCopy)
            && CIsEqual("-[after]-- ")(kitsCopy, readKits);
    }

    // A failed section gives false with no summary line; only its own differences were reported.
    const bool result = patternsOk && arrangesOk && kitsOk;
    if (result) {
        MONOUT("TestWriteRead() is OK \n");
    }
    return result;
}

void AQXTest::CopyPatterns(CPatterns& patterns, long index) const
{
    // An index outside mSongs leaves the destination as it was; the other two copy methods behave
    // alike.
    if (index >= 0 && index < static_cast<long>(mSongs.size())) {
        patterns = mSongs[static_cast<std::size_t>(index)].GetPatterns();
    }
}

void AQXTest::CopyArranges(CArranges& arranges, long index) const
{
    if (index >= 0 && index < static_cast<long>(mSongs.size())) {
        arranges = mSongs[static_cast<std::size_t>(index)].GetArranges();
    }
}

void AQXTest::CopyDrumKits(CDrumKits& kits, long index) const
{
    if (index >= 0 && index < static_cast<long>(mSongs.size())) {
        kits = mSongs[static_cast<std::size_t>(index)].GetDrumKits();
    }
}
