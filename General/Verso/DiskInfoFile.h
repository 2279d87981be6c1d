#pragma once
// The disk info file of the device folder: the id of the song the device has selected. Only
// ever read.

#include "General/Verso/QxFile.h"

#include <string>

class CDiskInfoFile : public AQxFile {
public:
    std::string GetKeyword1() const override { return "DISKINFO Ver2.00"; }
    std::string GetProductName() const override { return "QX-410          "; }
    static const std::string& GetBaseName();

    bool Read(const std::string& path, std::string& songId) const;
    bool ReadA(std::istream& stream, std::string& songId) const;
};
