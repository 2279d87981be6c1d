#pragma once
// "ARRANGE2.QX0": 5 arrangement records and 5 lists of 50 map records. Written in place like
// the pattern file; the file keeps start measures, not lengths.

#include "General/Com/Arrange.h"
#include "General/Verso/QxFile.h"

#include <vector>

class CArrangeFile : public AQxFile {
public:
    static constexpr long kRecordSize = 16;
    static constexpr long kMapRecordSize = 12;

    std::string GetKeyword1() const override { return "ARRANGE  Ver2.00"; }

    bool Read(std::istream& stream, CArranges& arranges) const;
    // Needs exactly 5 arrangements of at most 50 maps; anything else is refused unwritten.
    bool Write(std::ostream& stream, const CArranges& arranges) const;
    static bool IsDeviceImage(const std::vector<unsigned char>& image);

    static bool ReadArrange(std::istream& stream, CArrange& arrange);
    static bool WriteArrange(std::ostream& stream, const CArrange& arrange);
    static bool ReadMap(std::istream& stream, _SEQArngMap_& map);
    static bool WriteMap(std::ostream& stream, const _SEQArngMap_& map);
};
