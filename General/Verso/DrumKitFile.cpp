/*
 * Reads and writes the drum kit file: after the shared header come a kit count, a reserved field
 * and a declared first and last note number, then one kRecordSize record per kit and, kit by kit,
 * kNoteRecordSize records for its notes. Read accepts five kits or more and any declared range of
 * at least a kit's note count, placing each note by its position in the kit's records. Write
 * refuses anything but five full kits and steps over the header bytes, so it is meant for a stream
 * over an existing file.
 */
#include "General/Verso/DrumKitFile.h"

#include "General/Com/Song.h"
#include "General/Verso/FileImage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long kDeviceKitCount = 5;

} // namespace

bool CDrumKitFile::Read(std::istream& stream, CDrumKits& kits) const
{
    if (!ReadHeader(stream)) {
        return false;
    }
    long kitCount = 0;
    long first = 0;
    long last = 0;
    // More kits than the device's five are read in full, every one of them into kits; fewer are
    // refused.
    if (!ReadLong(stream, 1, kitCount) || kitCount < kDeviceKitCount) {
        return false;
    }
    if (!ReadReserved(stream, 1) || !ReadLong(stream, 1, first) || !ReadLong(stream, 1, last)) {
        return false;
    }
    // A declared range shorter than a kit's notes is refused: 24..88 gives 88 - 24 + 1 = 65 and
    // passes, 24..80 gives 57 and fails.
    if (last - first + 1 < CDrumKit::kNoteCount) {
        return false;
    }
    // A file that holds the declared range for every kit is read by position, as written.
    // Otherwise the declared notes are clamped to those a kit has and the file is read as
    // holding that range, as the device's own files (of its size) always do.
    long firstIndex = 0;
    long recordsPerKit = last - first + 1;
    if (!TablesFit(stream, {{{kitCount, kRecordSize}}, {{kitCount, recordsPerKit, kNoteRecordSize}}})) {
        // Example: a declared 30..100 whose tables do not fit clamps to 30..88, so firstIndex is 6
        // and 59 records per kit fill notes 6 to 64.
        const long clampedFirst = std::clamp(first, CDrumKit::kFirstNoteNumber, CDrumKit::kLastNoteNumber);
        const long clampedLast = std::clamp(last, CDrumKit::kFirstNoteNumber, CDrumKit::kLastNoteNumber);
        firstIndex = clampedFirst - CDrumKit::kFirstNoteNumber;
        recordsPerKit = clampedLast - clampedFirst + 1;
        if (!TablesFit(stream, {{{kitCount, kRecordSize}}, {{kitCount, recordsPerKit, kNoteRecordSize}}})) {
            return false;
        }
    }

    // kits is replaced before anything is read, so a read that fails part way leaves it partly
    // filled.
    kits.assign(static_cast<std::size_t>(kitCount), CDrumKit());
    for (CDrumKit& kit : kits) {
        if (!ReadDrumKit(stream, kit)) {
            return false;
        }
    }
    for (CDrumKit& kit : kits) {
        CDrumKit::CNotes& notes = kit.GetNotes();
        // Every kit ends with all kNoteCount notes; those no record reaches keep their default
        // values.
        notes.resize(static_cast<std::size_t>(CDrumKit::kNoteCount));
        for (long record = 0; record < recordsPerKit; ++record) {
            const long i = firstIndex + record;
            // Example without clamping: a declared 20..100 gives 81 records per kit, and records
            // 65 to 80 are read past as reserved bytes.
            if (i >= CDrumKit::kNoteCount) {
                if (!ReadReserved(stream, kNoteRecordSize)) {
                    return false;
                }
                continue;
            }
            CDrumKit::CNote& note = notes[static_cast<std::size_t>(i)];
            if (!ReadNote(stream, note)) {
                return false;
            }
            // Owner, note number and voice id come from the record's position, never from the
            // file.
            note.mOwner = &kit;
            note.mNoteNumber = CDrumKit::IndexToNoteNumber(i);
            note.mVoiceId = CSong::ToVoiceId(note.mNoteNumber);
        }
        kit.AdoptNotes();
    }
    return true;
}

bool CDrumKitFile::Write(std::ostream& stream, const CDrumKits& kits) const
{
    // Sizes are checked before the first write, so a refused call leaves the stream where it was.
    if (static_cast<long>(kits.size()) != kDeviceKitCount) {
        return false;
    }
    for (const CDrumKit& kit : kits) {
        if (static_cast<long>(kit.GetNotes().size()) != CDrumKit::kNoteCount) {
            return false;
        }
    }
    // The header is stepped over, not written, and the declared range written is always
    // kFirstNoteNumber..kLastNoteNumber, whatever Read found.
    if (!SkipHeader(stream) || !WriteLong(stream, 1, kDeviceKitCount) || !SkipReserved(stream, 1)
        || !WriteLong(stream, 1, CDrumKit::kFirstNoteNumber) || !WriteLong(stream, 1, CDrumKit::kLastNoteNumber)) {
        return false;
    }
    for (const CDrumKit& kit : kits) {
        if (!WriteDrumKit(stream, kit)) {
            return false;
        }
    }
    // Note records follow all kit records, kit by kit, in the order of each kit's note vector.
    for (const CDrumKit& kit : kits) {
        for (const CDrumKit::CNote& note : kit.GetNotes()) {
            if (!WriteNote(stream, note)) {
                return false;
            }
        }
    }
    return true;
}

bool CDrumKitFile::IsDeviceImage(const std::vector<unsigned char>& image)
{
    // A device image has exactly the size CDrumKits gives, the family text at its start, and at
    // three fixed offsets the device's kit count and first and last note numbers.
    return static_cast<std::int64_t>(image.size()) == CDrumKits::GetFileSize() && UFileImage::HasFamilyText(image)
        && image[48] == kDeviceKitCount && image[50] == CDrumKit::kFirstNoteNumber
        && image[51] == CDrumKit::kLastNoteNumber;
}

bool CDrumKitFile::ReadDrumKit(std::istream& stream, CDrumKit& kit)
{
    std::string name;
    // A 12-wide name and 4 reserved bytes make up the 16 of kRecordSize; WriteDrumKit keeps the
    // same widths.
    if (!ReadName(stream, 12, 8, name)) {
        return false;
    }
    kit.SetName(name);
    return ReadReserved(stream, 4);
}

bool CDrumKitFile::WriteDrumKit(std::ostream& stream, const CDrumKit& kit)
{
    return WriteName(stream, 12, kit.GetName()) && SkipReserved(stream, 4);
}

bool CDrumKitFile::ReadNote(std::istream& stream, CDrumKit::CNote& note)
{
    long group = 0;
    long number = 0;
    long level = 0;
    long pan = 0;
    long mute = 0;
    // Five fields of width 1 and 3 reserved bytes make up the 8 of kNoteRecordSize.
    if (!ReadLong(stream, 1, group) || !ReadLong(stream, 1, number) || !ReadLong(stream, 1, level)
        || !ReadLong(stream, 1, pan) || !ReadLong(stream, 1, mute) || !ReadReserved(stream, 3)) {
        return false;
    }
    note.mToneGroup = static_cast<unsigned char>(group);
    note.mToneNumber = static_cast<unsigned char>(number);
    // The level byte is inverted: 0 reads as 1.0, 255 as 0.0, and 51 as 204 / 255 = 0.8.
    note.mLevel = static_cast<double>(255 - level) / 255.0;
    note.mPan = static_cast<unsigned char>(pan);
    // Only a 0 byte reads as true; any other reads as false, which WriteNote writes back as 255.
    note.mMuteGroup = mute == 0;
    return true;
}

bool CDrumKitFile::WriteNote(std::ostream& stream, const CDrumKit::CNote& note)
{
    return WriteLong(stream, 1, note.mToneGroup) && WriteLong(stream, 1, note.mToneNumber)
        && WriteLong(stream, 1, ToLevelByte(note.mLevel)) && WriteLong(stream, 1, note.mPan)
        && WriteLong(stream, 1, note.mMuteGroup ? 0 : 255) && SkipReserved(stream, 3);
}

unsigned char CDrumKitFile::ToLevelByte(double level)
{
    // Levels outside 0..1 would wrap the byte into a wrong loudness.
    if (!(level >= 0.0)) {
        // The negated test also sends NaN here, so it writes as 255.
        level = 0.0;
    } else if (level > 1.0) {
        level = 1.0;
    }
    // Example: 0.5 gives lround(127.5) = 128, which reads back as 127 / 255, about 0.498.
    return static_cast<unsigned char>(std::lround(255.0 - 255.0 * level));
}
