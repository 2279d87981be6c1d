/*
 * Reads and writes the pattern file: a header, four table fields, 28-byte pattern records, then a
 * shared area of 8-byte note records. Each pattern record holds the device address of its notes.
 * Write hands out addresses from kBaseAddress, then lays the notes down in the same pattern order,
 * each list ending in the terminator note. Read turns the addresses back into area indexes.
 */
#include "General/Verso/PatternFile.h"

#include "General/Verso/FileImage.h"

#include <algorithm>

namespace {

constexpr long kDevicePatternCount = 100;
constexpr long kDeviceNoteCount = 5000;

} // namespace

bool CPatternFile::Read(std::istream& stream, CPatterns& patterns) const
{
    if (!ReadHeader(stream)) {
        return false;
    }
    long recordSize = 0;
    long patternCount = 0;
    long noteSize = 0;
    long noteCount = 0;
    // A record size this code does not parse, or fewer patterns or notes than the device holds,
    // refuses the file; larger tables are accepted.
    if (!ReadLong(stream, 4, recordSize) || recordSize != kRecordSize) {
        return false;
    }
    if (!ReadLong(stream, 4, patternCount) || patternCount < kDevicePatternCount) {
        return false;
    }
    if (!ReadLong(stream, 4, noteSize) || noteSize != kNoteRecordSize) {
        return false;
    }
    if (!ReadLong(stream, 4, noteCount) || noteCount < kDeviceNoteCount) {
        return false;
    }
    // A declared table larger than the file is a short file: refused before anything is sized.
    if (!TablesFit(stream, {{{patternCount, kRecordSize}}, {{noteCount, kNoteRecordSize}}})) {
        return false;
    }

    patterns.assign(static_cast<std::size_t>(patternCount), CPattern());
    std::vector<long> addresses(static_cast<std::size_t>(patternCount), 0);
    for (long i = 0; i < patternCount; ++i) {
        if (!ReadPattern(stream, patterns[static_cast<std::size_t>(i)], addresses[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    std::vector<SEQNote> area(static_cast<std::size_t>(noteCount));
    for (SEQNote& note : area) {
        if (!ReadNote(stream, note)) {
            return false;
        }
    }

    // Indexes count from the lowest nonzero address any pattern gives, not from kBaseAddress, so
    // the area is taken to start there; an address of 0 marks a pattern without notes.
    std::int64_t base = 0;
    bool haveBase = false;
    for (long address : addresses) {
        if (address != 0 && (!haveBase || address < base)) {
            base = address;
            haveBase = true;
        }
    }
    for (long i = 0; i < patternCount; ++i) {
        const long address = addresses[static_cast<std::size_t>(i)];
        if (address == 0) {
            continue;
        }
        std::vector<SEQNote>& notes = patterns[static_cast<std::size_t>(i)].GetNotes();
        // With a base of 0x08000000, an address of 0x08000020 gives index 0x20 / 8 = 4. A list
        // runs to its terminator or to the area's end, so a missing terminator never reads past
        // the area.
        for (std::int64_t index = (static_cast<std::int64_t>(address) - base) / kNoteRecordSize;
             index >= 0 && index < noteCount; ++index) {
            const SEQNote& note = area[static_cast<std::size_t>(index)];
            if (CPattern::IsTerminateNote(note)) {
                break;
            }
            notes.push_back(note);
        }
    }
    return true;
}

bool CPatternFile::Write(std::ostream& stream, const CPatterns& patterns) const
{
    if (static_cast<long>(patterns.size()) != kDevicePatternCount
        || patterns.GetTotalNoteCount(-1) > kDeviceNoteCount) {
        return false;
    }
    // The table fields always get the device counts, whatever larger counts Read may have
    // accepted.
    if (!SkipHeader(stream) || !WriteLong(stream, 4, kRecordSize) || !WriteLong(stream, 4, kDevicePatternCount)
        || !WriteLong(stream, 4, kNoteRecordSize) || !WriteLong(stream, 4, kDeviceNoteCount)) {
        return false;
    }
    // A nonempty pattern takes the current address, and the next one starts past its notes and
    // terminator: 3 notes at 0x08000000 put the next list at 0x08000000 + 8 × 4 = 0x08000020. An
    // empty pattern gets 0, which Read skips.
    std::uint32_t address = kBaseAddress;
    for (const CPattern& pattern : patterns) {
        const std::size_t count = pattern.GetNotes().size();
        if (!WritePattern(stream, pattern, count == 0 ? 0 : static_cast<long>(address))) {
            return false;
        }
        if (count != 0) {
            address += static_cast<std::uint32_t>(kNoteRecordSize * (count + 1));
        }
    }
    long written = 0;
    for (const CPattern& pattern : patterns) {
        if (pattern.GetNotes().empty()) {
            continue;
        }
        for (const SEQNote& note : pattern.GetNotes()) {
            if (!WriteNote(stream, note)) {
                return false;
            }
            ++written;
        }
        if (!WriteNote(stream, CPattern::GetTerminateNote())) {
            return false;
        }
        ++written;
    }
    // The records up to kDeviceNoteCount are filled with this one.
    const SEQNote fill{0xFFFFFFFFu, 0, 0xFF, 0};
    for (; written < kDeviceNoteCount; ++written) {
        if (!WriteNote(stream, fill)) {
            return false;
        }
    }
    return true;
}

// The four table fields sit at byte offsets 48, 52, 56 and 60, in the order Read takes them.
bool CPatternFile::IsDeviceImage(const std::vector<unsigned char>& image)
{
    return static_cast<std::int64_t>(image.size()) == CPatterns::GetFileSize() && UFileImage::HasFamilyText(image)
        && UFileImage::Long32At(image, 48) == kRecordSize && UFileImage::Long32At(image, 52) == kDevicePatternCount
        && UFileImage::Long32At(image, 56) == kNoteRecordSize && UFileImage::Long32At(image, 60) == kDeviceNoteCount;
}

// Name 12, time signature 1, reserved 1, measure 2, reserved 4, note address 4 and reserved 4 make
// the 28 bytes of kRecordSize. The pattern is set field by field, so a failure leaves it partly
// set.
bool CPatternFile::ReadPattern(std::istream& stream, CPattern& pattern, long& address)
{
    std::string name;
    long timeSignature = 0;
    long measure = 0;
    long readAddress = 0;
    if (!ReadName(stream, 12, 8, name)) {
        return false;
    }
    pattern.SetName(name);
    if (!ReadLong(stream, 1, timeSignature)) {
        return false;
    }
    pattern.SetTimeSignature(timeSignature);
    if (!ReadReserved(stream, 1) || !ReadLong(stream, 2, measure)) {
        return false;
    }
    pattern.SetMeasure(measure);
    if (!ReadReserved(stream, 4) || !ReadLong(stream, 4, readAddress) || !ReadReserved(stream, 4)) {
        return false;
    }
    address = readAddress;
    return true;
}

bool CPatternFile::WritePattern(std::ostream& stream, const CPattern& pattern, long address)
{
    return WriteName(stream, 12, pattern.GetName()) && WriteLong(stream, 1, pattern.GetTimeSignature())
        && SkipReserved(stream, 1) && WriteLong(stream, 2, pattern.GetMeasure()) && SkipReserved(stream, 4)
        && WriteLong(stream, 4, address) && SkipReserved(stream, 4);
}

// Tick 4, length 2, note 1 and velocity 1 make the 8 bytes of kNoteRecordSize; each value is
// narrowed to its field's width.
bool CPatternFile::ReadNote(std::istream& stream, SEQNote& note)
{
    long tick = 0;
    long length = 0;
    long number = 0;
    long velocity = 0;
    if (!ReadLong(stream, 4, tick) || !ReadLong(stream, 2, length) || !ReadLong(stream, 1, number)
        || !ReadLong(stream, 1, velocity)) {
        return false;
    }
    note.tick = static_cast<std::uint32_t>(tick);
    note.length = static_cast<std::uint16_t>(length);
    note.note = static_cast<std::uint8_t>(number);
    note.velocity = static_cast<std::uint8_t>(velocity);
    return true;
}

bool CPatternFile::WriteNote(std::ostream& stream, const SEQNote& note)
{
    return WriteLong(stream, 4, static_cast<long>(note.tick)) && WriteLong(stream, 2, note.length)
        && WriteLong(stream, 1, note.note) && WriteLong(stream, 1, note.velocity);
}
