#pragma once
// "DRUMKIT.QX0": 5 kit records and, per kit, 65 note records for the note numbers 24 to 88.
// Written in place like the pattern file.

#include "General/Com/DrumKit.h"
#include "General/Verso/QxFile.h"

#include <vector>

class CDrumKitFile : public AQxFile {
public:
    static constexpr long kRecordSize = 16;
    static constexpr long kNoteRecordSize = 8;

    std::string GetKeyword1() const override { return "DRUMKIT  Ver1.00"; }
    std::string GetProductName() const override { return "QX-410          "; }
    static long GetNoteCount() { return CDrumKit::kNoteCount; }

    // Note records are taken by position: record i of a kit is the note for 24 + i, whatever
    // range the file declares, and records beyond the 65th are stepped over.
    bool Read(std::istream& stream, CDrumKits& kits) const;
    // Needs exactly 5 kits of 65 notes; anything else is refused unwritten.
    bool Write(std::ostream& stream, const CDrumKits& kits) const;
    static bool IsDeviceImage(const std::vector<unsigned char>& image);

    static bool ReadDrumKit(std::istream& stream, CDrumKit& kit);
    static bool WriteDrumKit(std::ostream& stream, const CDrumKit& kit);
    static bool ReadNote(std::istream& stream, CDrumKit::CNote& note);
    static bool WriteNote(std::ostream& stream, const CDrumKit::CNote& note);

    static unsigned char ToLevelByte(double level);
};
