/*
 * Reads and writes an arrange file: a header, four 32-bit counts and sizes, a table of arrange
 * records, then a fixed block of map records for each arrange. Reading accepts tables at least as
 * large as the device's 5 arranges and 50 maps. Each block becomes maps up to the first terminate
 * map, with each length taken from the next map's start measure. Writing leaves the header space,
 * emits exactly the device counts, and pads each block with terminate maps.
 */
#include "General/Verso/ArrangeFile.h"

#include "General/Verso/FileImage.h"

#include <algorithm>

namespace {

// Write emits exactly these counts, and Read needs at least these.
constexpr long kDeviceArrangeCount = 5;
constexpr long kDeviceMapCount = 50;

} // namespace

bool CArrangeFile::Read(std::istream& stream, CArranges& arranges) const
{
    if (!ReadHeader(stream)) {
        return false;
    }
    long recordSize = 0;
    long arrangeCount = 0;
    long mapSize = 0;
    long mapCount = 0;
    // Record sizes must match exactly because records are parsed field by field; counts may be
    // larger than the device's.
    if (!ReadLong(stream, 4, recordSize) || recordSize != kRecordSize) {
        return false;
    }
    if (!ReadLong(stream, 4, arrangeCount) || arrangeCount < kDeviceArrangeCount) {
        return false;
    }
    if (!ReadLong(stream, 4, mapSize) || mapSize != kMapRecordSize) {
        return false;
    }
    if (!ReadLong(stream, 4, mapCount) || mapCount < kDeviceMapCount) {
        return false;
    }
    // This runs before the vectors below are sized from the counts in the file.
    if (!TablesFit(stream, {{{arrangeCount, kRecordSize}}, {{arrangeCount, mapCount, kMapRecordSize}}})) {
        return false;
    }

    // On a false return, arranges may hold entries that were only partly read.
    arranges.assign(static_cast<std::size_t>(arrangeCount), CArrange());
    for (CArrange& arrange : arranges) {
        if (!ReadArrange(stream, arrange)) {
            return false;
        }
    }
    // One scratch list is reused for each block. All mapCount records are read, even those past a
    // terminate map, so the stream stays aligned for the next block.
    std::vector<_SEQArngMap_> list(static_cast<std::size_t>(mapCount));
    for (CArrange& arrange : arranges) {
        for (_SEQArngMap_& map : list) {
            if (!ReadMap(stream, map)) {
                return false;
            }
        }
        CArrange::CMaps& maps = arrange.GetMaps();
        // Stops at kMaxMapCount maps; the rest of the block has already been read.
        for (std::size_t j = 0; j < list.size() && static_cast<long>(maps.size()) < CArrange::kMaxMapCount; ++j) {
            if (CArrange::IsTerminateMap(list[j])) {
                break;
            }
            long length = 1;
            if (j + 1 < list.size()) {
                // For example, start measures 1 and 5 give a length of 4, while 5 then 3 gives -2,
                // which is clamped to 1. The last record in the list gets a length of 1.
                length = static_cast<long>(list[j + 1].measure) - static_cast<long>(list[j].measure);
            }
            // Equal or falling start measures would give lengths that never advance, and the
            // distance to a terminate map's 0xFFFF is no length the device plays.
            maps.emplace_back(list[j], std::clamp(length, 1L, CArrange::kMaxMeasureLength));
        }
    }
    return true;
}

bool CArrangeFile::Write(std::ostream& stream, const CArranges& arranges) const
{
    // Both limits are checked before anything is written, so a refused call leaves the stream
    // untouched.
    if (static_cast<long>(arranges.size()) != kDeviceArrangeCount) {
        return false;
    }
    for (const CArrange& arrange : arranges) {
        if (static_cast<long>(arrange.GetMaps().size()) > kDeviceMapCount) {
            return false;
        }
    }
    // The counts written are the device's, not the sizes of the input.
    if (!SkipHeader(stream) || !WriteLong(stream, 4, kRecordSize) || !WriteLong(stream, 4, kDeviceArrangeCount)
        || !WriteLong(stream, 4, kMapRecordSize) || !WriteLong(stream, 4, kDeviceMapCount)) {
        return false;
    }
    for (const CArrange& arrange : arranges) {
        if (!WriteArrange(stream, arrange)) {
            return false;
        }
    }
    const _SEQArngMap_ terminate = CArrange::GetTerminateMap();
    for (const CArrange& arrange : arranges) {
        long written = 0;
        for (const CArrange::CMap& map : arrange.GetMaps()) {
            if (!WriteMap(stream, map)) {
                return false;
            }
            ++written;
        }
        // For example, 12 maps are followed by 38 terminate maps to fill the 50 slots.
        for (; written < kDeviceMapCount; ++written) {
            if (!WriteMap(stream, terminate)) {
                return false;
            }
        }
    }
    return true;
}

bool CArrangeFile::IsDeviceImage(const std::vector<unsigned char>& image)
{
    // These are the four values Read takes after the header, here at offsets 48, 52, 56 and 60;
    // the size must also equal the device file size exactly.
    return static_cast<std::int64_t>(image.size()) == CArranges::GetFileSize() && UFileImage::HasFamilyText(image)
        && UFileImage::Long32At(image, 48) == kRecordSize && UFileImage::Long32At(image, 52) == kDeviceArrangeCount
        && UFileImage::Long32At(image, 56) == kMapRecordSize && UFileImage::Long32At(image, 60) == kDeviceMapCount;
}

bool CArrangeFile::ReadArrange(std::istream& stream, CArrange& arrange)
{
    std::string name;
    long group = 0;
    long number = 0;
    if (!ReadName(stream, 12, 8, name)) {
        return false;
    }
    arrange.SetName(name);
    if (!ReadLong(stream, 1, group) || !ReadLong(stream, 1, number)) {
        return false;
    }
    arrange.SetKit(static_cast<unsigned char>(group), static_cast<unsigned char>(number));
    // Each arrange record is a 12-byte name, a kit group byte, a kit number byte and 2 reserved
    // bytes, 16 bytes in all; WriteArrange keeps the same order.
    return ReadReserved(stream, 2);
}

bool CArrangeFile::WriteArrange(std::ostream& stream, const CArrange& arrange)
{
    return WriteName(stream, 12, arrange.GetName()) && WriteLong(stream, 1, arrange.GetKitGroup())
        && WriteLong(stream, 1, arrange.GetKitNumber()) && SkipReserved(stream, 2);
}

bool CArrangeFile::ReadMap(std::istream& stream, _SEQArngMap_& map)
{
    long measure = 0;
    long tempo = 0;
    long group = 0;
    long number = 0;
    // Each map record is measure 2, tempo 2, reserved 1, group 1, number 2 and reserved 4 bytes,
    // 12 bytes in all.
    if (!ReadLong(stream, 2, measure) || !ReadLong(stream, 2, tempo) || !ReadReserved(stream, 1)
        || !ReadLong(stream, 1, group) || !ReadLong(stream, 2, number) || !ReadReserved(stream, 4)) {
        return false;
    }
    // Values are narrowed to the widths of the record's fields.
    map.measure = static_cast<std::uint16_t>(measure);
    map.tempo = static_cast<std::uint16_t>(tempo);
    map.patternGroup = static_cast<std::uint8_t>(group);
    map.patternNumber = static_cast<std::uint16_t>(number);
    return true;
}

bool CArrangeFile::WriteMap(std::ostream& stream, const _SEQArngMap_& map)
{
    // Mirrors ReadMap field for field, so a written block reads back in the same order.
    return WriteLong(stream, 2, map.measure) && WriteLong(stream, 2, map.tempo) && SkipReserved(stream, 1)
        && WriteLong(stream, 1, map.patternGroup) && WriteLong(stream, 2, map.patternNumber)
        && SkipReserved(stream, 4);
}
