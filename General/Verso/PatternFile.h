#pragma once
// "PATTERN.QX0": 100 pattern records and one shared area of 5,000 note records. Written in
// place: the header's kind and product texts and every reserved byte keep the device's values.

#include "General/Com/Pattern.h"
#include "General/Verso/QxFile.h"

#include <vector>

class CPatternFile : public AQxFile {
public:
    static constexpr long kRecordSize = 28;
    static constexpr long kNoteRecordSize = 8;
    static constexpr std::uint32_t kBaseAddress = 0x08000000;

    std::string GetKeyword1() const override { return "PATTERN  Ver1.00"; }

    bool Read(std::istream& stream, CPatterns& patterns) const;
    // Needs exactly 100 patterns whose notes and terminators fit the 5,000-record area;
    // anything else is refused before a byte is written, so no note is ever dropped.
    bool Write(std::ostream& stream, const CPatterns& patterns) const;
    // True when a whole file image has the device's size, family text and table layout, the
    // only layout the writer may put over it.
    static bool IsDeviceImage(const std::vector<unsigned char>& image);

    static bool ReadPattern(std::istream& stream, CPattern& pattern, long& address);
    static bool WritePattern(std::ostream& stream, const CPattern& pattern, long address);
    // One note record of kNoteRecordSize bytes: tick (4), length (2), note and velocity (1 each).
    static void DecodeNote(const unsigned char* record, SEQNote& note);
    static bool WriteNote(std::ostream& stream, const SEQNote& note);
};
