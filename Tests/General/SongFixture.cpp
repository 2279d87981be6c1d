/*
 * Builds the device files of one song, byte by byte, in a temporary folder, and supplies guards
 * for tmpfs and bind mounts, a wave-cache cleaner and a shared preset. WriteSongFixture creates
 * the folders, then writes the disk info, the song info and the pattern, arrangement, kit and tone
 * files, each opening with Header. The generated files refer to each other: kit 0 maps note 36 to
 * song tone 3, whose file is written, while tone 9 gets a file that no kit uses.
 */
#include "Tests/General/SongFixture.h"

#include "Tests/General/TestSupport.h"

#include "General/Com/BufferedWaveSamples.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <sys/mount.h>

namespace QxTest {

namespace {

using CBytes = std::vector<unsigned char>;

// Reserved bytes are never zero here, so that a writer that clears them shows.
void PutReserved(CBytes& bytes, std::size_t count, unsigned char seed)
{
    // Each byte is 0x41 plus a value below 150, so it lies in 0x41..0xD6. The seed shifts the run
    // so neighbouring fields differ: seed 0 gives 0x41, 0x4E, 0x5B.
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<unsigned char>(0x41 + (seed * 7 + i * 13) % 150));
    }
}

// A fixed-width text field: longer names are cut to size and shorter ones padded with spaces, so
// "VERSE" in 12 bytes gets seven trailing spaces.
void PutName(CBytes& bytes, const std::string& name, std::size_t size)
{
    std::string field = name.substr(0, size);
    field.resize(size, ' ');
    PutText(bytes, field);
}

// The signature, the kind and the product are each 16 characters in every call, so each file's
// header is 48 bytes.
CBytes Header(const std::string& kind, const std::string& product)
{
    CBytes bytes;
    PutText(bytes, "VELT QX0 Format ");
    PutText(bytes, kind);
    PutText(bytes, product);
    return bytes;
}

struct SFixtureNote { std::uint32_t tick; std::uint16_t length; unsigned char note; unsigned char velocity; };
struct SFixturePattern { long slot; const char* name; unsigned char code; std::uint16_t measure; std::vector<SFixtureNote> notes; };

CBytes PatternFile()
{
    // Notes only below slot 5, so that a pattern written into slot 5 moves no other slot's
    // note address.
    const std::vector<SFixturePattern> patterns = {
        {0, "INTRO", 19, 1, {{0, 10, 36, 100}, {96, 10, 42, 80}, {192, 10, 38, 110}}},
        {2, "VERSE", 19, 2, {{0, 12, 36, 120}, {192, 12, 38, 90}, {384, 12, 36, 100}, {576, 12, 38, 95}}},
        {4, "ODD", 18, 1, {{0, 5, 75, 64}}},
        {40, "NONOTES", 19, 3, {}},
    };
    // The four counts are the slot record size (12+1+1+2+4+4+4 = 28 bytes, as written below), the
    // slot count, the note record size (4+2+1+1 = 8) and the total number of note records. With
    // the header, slot 0 starts at byte 64.
    CBytes bytes = Header("PATTERN  Ver1.00", "QX-410TR        ");
    Put32(bytes, 28);
    Put32(bytes, 100);
    Put32(bytes, 8);
    Put32(bytes, 5000);
    // Addresses grow by 8 bytes per note plus one terminator record. Slot 0 has 3 notes and takes
    // 32 bytes, so slot 2 gets base + 32 and slot 4 gets base + 72.
    std::uint32_t address = 0x08000000;
    for (long slot = 0; slot < 100; ++slot) {
        const SFixturePattern* pattern = nullptr;
        // Keeps the pattern declared for this slot, if any. Empty slots get a blank name, code 19
        // and measure 1.
        for (const SFixturePattern& p : patterns) {
            pattern = p.slot == slot ? &p : pattern;
        }
        PutName(bytes, pattern != nullptr ? pattern->name : "", 12);
        bytes.push_back(pattern != nullptr ? pattern->code : 19);
        PutReserved(bytes, 1, static_cast<unsigned char>(slot));
        Put16(bytes, pattern != nullptr ? pattern->measure : 1);
        PutReserved(bytes, 4, static_cast<unsigned char>(slot + 1));
        // A pattern without notes, such as NONOTES in slot 40, stores address 0 and owns no
        // records.
        if (pattern != nullptr && !pattern->notes.empty()) {
            Put32(bytes, address);
            address += static_cast<std::uint32_t>(8 * (pattern->notes.size() + 1));
        } else {
            Put32(bytes, 0);
        }
        PutReserved(bytes, 4, static_cast<unsigned char>(slot + 2));
    }
    long written = 0;
    // Declaration order is ascending slot order, so each note run lands at the address stored for
    // its slot above.
    for (const SFixturePattern& pattern : patterns) {
        if (pattern.notes.empty()) {
            continue;
        }
        for (const SFixtureNote& note : pattern.notes) {
            Put32(bytes, note.tick);
            Put16(bytes, note.length);
            bytes.push_back(note.note);
            bytes.push_back(note.velocity);
            ++written;
        }
        // Eight 0xFF bytes end each pattern's notes. With the terminators, written reaches 3+1 +
        // 4+1 + 1+1 = 11 before filling.
        bytes.insert(bytes.end(), 8, 0xFF);
        ++written;
    }
    // Pads with a fixed 8-byte filler up to the declared 5000 records, so the file size does not
    // depend on the notes.
    for (; written < 5000; ++written) {
        const CBytes fill = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00};
        bytes.insert(bytes.end(), fill.begin(), fill.end());
    }
    return bytes;
}

CBytes ArrangeFile()
{
    // The counts are the 16-byte arrangement header, 5 arrangements, the 12-byte map record and 50
    // maps each. Only arrangement 0 has a name and two maps.
    CBytes bytes = Header("ARRANGE  Ver2.00", "QX-410TR        ");
    Put32(bytes, 16);
    Put32(bytes, 5);
    Put32(bytes, 12);
    Put32(bytes, 50);
    for (long a = 0; a < 5; ++a) {
        PutName(bytes, a == 0 ? "SONG A" : "", 12);
        bytes.push_back(0);
        bytes.push_back(a == 0 ? 1 : 0);
        PutReserved(bytes, 2, static_cast<unsigned char>(a));
    }
    for (long a = 0; a < 5; ++a) {
        for (long m = 0; m < 50; ++m) {
            if (a == 0 && m < 2) {
                // (start, tempo, group, number): song patterns 0 and 2
                Put16(bytes, static_cast<std::uint32_t>(m));
                Put16(bytes, 1200);
                PutReserved(bytes, 1, static_cast<unsigned char>(m));
                bytes.push_back(1);
                Put16(bytes, static_cast<std::uint32_t>(2 * m));
            } else {
                // An empty map is 0xFF in every field but the reserved bytes, and it keeps the
                // 12-byte length.
                Put32(bytes, 0xFFFFFFFFu);
                PutReserved(bytes, 1, static_cast<unsigned char>(m));
                bytes.insert(bytes.end(), 3, 0xFF);
            }
            PutReserved(bytes, 4, static_cast<unsigned char>(a * 50 + m));
        }
    }
    return bytes;
}

CBytes DrumKitFile()
{
    // Kit count, one reserved byte, then the first and last note numbers, 24 and 88, which give
    // the 65 entries per kit below.
    CBytes bytes = Header("DRUMKIT  Ver1.00", "QX-410          ");
    bytes.push_back(5);
    PutReserved(bytes, 1, 9);
    bytes.push_back(24);
    bytes.push_back(88);
    for (long k = 0; k < 5; ++k) {
        PutName(bytes, "KIT " + std::to_string(k), 12);
        PutReserved(bytes, 4, static_cast<unsigned char>(k));
    }
    for (long k = 0; k < 5; ++k) {
        for (long i = 0; i < 65; ++i) {
            const long noteNumber = 24 + i;
            unsigned char group = 255;
            unsigned char number = 255;
            // Only kit 0 uses a song tone. Notes 38 and 42 in every kit take group 0, numbers 5
            // and 7. Every other note stays unassigned, with 255 in both bytes.
            if (k == 0 && noteNumber == 36) {
                group = 1; // song tone 3
                number = 3;
            } else if (noteNumber == 38 || noteNumber == 42) {
                group = 0;
                number = static_cast<unsigned char>(noteNumber == 38 ? 5 : 7);
            }
            bytes.push_back(group);
            bytes.push_back(number);
            bytes.push_back(static_cast<unsigned char>(noteNumber == 42 ? 51 : 0));
            bytes.push_back(64);
            bytes.push_back(255);
            PutReserved(bytes, 3, static_cast<unsigned char>(k * 65 + i));
        }
    }
    return bytes;
}

CBytes ToneFile(long frames)
{
    CBytes bytes = Header("RHY TONE Ver1.00", "QX-410          ");
    Put32(bytes, 0);
    Put32(bytes, 0);
    Put32(bytes, 300);
    bytes.push_back(255);
    bytes.push_back(128);
    bytes.push_back(255);
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(1); // forward loop
    bytes.push_back(0);
    bytes.push_back(0);
    Put32(bytes, 0);
    Put32(bytes, static_cast<std::uint32_t>(frames / 2));
    Put32(bytes, static_cast<std::uint32_t>(frames - 1));
    for (long i = 0; i < frames; ++i) {
        Put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>((i % 100 - 50) * 300)));
    }
    return bytes;
}

} // namespace

SSongFixture WriteSongFixture(const std::filesystem::path& root)
{
    SSongFixture fixture;
    fixture.mDeviceFolder = root / "CORVAN" / "QX0";
    fixture.mSongFolder = fixture.mDeviceFolder / "SONG0001.QX0";
    std::filesystem::create_directories(fixture.mSongFolder);

    CBytes disk = Header("DISKINFO Ver2.00", "QX-410          ");
    PutText(disk, "0001");
    disk.insert(disk.end(), 28, 0);
    WriteBytes(fixture.mDeviceFolder / "DISKINF2.QX0", disk);

    CBytes info = Header("SONGINFO Ver2.00", "QX-410          ");
    PutName(info, "MY SONG", 32);
    info.push_back(0);
    info.insert(info.end(), 47, 0);
    WriteBytes(fixture.mSongFolder / "SONGINF2.QX0", info);

    // Tone 9 has a file but no kit note, which the tone-cleaning test relies on. The two lengths
    // make the tone files differ.
    WriteBytes(fixture.mSongFolder / "PATTERN.QX0", PatternFile());
    WriteBytes(fixture.mSongFolder / "ARRANGE2.QX0", ArrangeFile());
    WriteBytes(fixture.mSongFolder / "DRUMKIT.QX0", DrumKitFile());
    WriteBytes(fixture.mSongFolder / "SOUND003.QX0", ToneFile(4410));
    WriteBytes(fixture.mSongFolder / "SOUND009.QX0", ToneFile(4400));
    return fixture;
}

// errno is read straight after mount, before any other call can change it. MS_NOSUID and MS_NODEV
// make the volume ignore set-user-ID bits and device files.
StTmpfs::StTmpfs(const std::filesystem::path& mountPoint, const char* options) : mPath(mountPoint)
{
    std::filesystem::create_directories(mPath);
    mError = ::mount("qxsong", mPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0 ? 0 : errno;
}

StTmpfs::~StTmpfs()
{
    // Unmounts only what this object mounted. If a plain unmount fails, for instance on an open
    // file, a lazy detach still takes the mount out of the tree.
    if (mError == 0 && ::umount2(mPath.c_str(), 0) != 0) {
        ::umount2(mPath.c_str(), MNT_DETACH);
    }
}

StBindMount::StBindMount(const std::filesystem::path& source, const std::filesystem::path& target) : mTarget(target)
{
    // The target must already exist; errno is kept as in StTmpfs.
    mError = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 ? 0 : errno;
}

StBindMount::~StBindMount()
{
    if (mError == 0 && ::umount2(mTarget.c_str(), 0) != 0) {
        ::umount2(mTarget.c_str(), MNT_DETACH);
    }
}

// The ids are copied first, so removing objects does not disturb a walk over the cache. rfind at
// position 0 tests only the prefix.
StWaveCacheCleaner::~StWaveCacheCleaner()
{
    std::vector<std::string> ids;
    BufferedWaveSamples().GetIds(ids);
    for (const std::string& id : ids) {
        if (id.rfind("presetWave.", 0) == 0 || id.rfind("songWave.", 0) == 0) {
            BufferedWaveSamples().RemoveObject(id);
        }
    }
}

std::string PresetDataFile()
{
    return QX_BINARY_DIR "/Script/QXE/qx410wavE.dat";
}

const CPreset& LoadedPreset()
{
    // Function-local statics load the preset once per process, on first use. The expectation runs
    // on every call, so each test that relies on a failed load reports it.
    static CPreset preset;
    static const bool loaded = preset.Load(PresetDataFile());
    EXPECT_TRUE(loaded);
    return preset;
}

} // namespace QxTest
