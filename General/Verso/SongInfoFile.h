#pragma once
// The song info file of a song folder: the song's name and protect flag. Only ever read.

#include "General/Com/Song.h"
#include "General/Verso/QxFile.h"

#include <string>

class CSongInfoFile : public AQxFile {
public:
    std::string GetKeyword1() const override { return "SONGINFO Ver2.00"; }
    std::string GetProductName() const override { return "QX-410          "; }
    static const std::string& GetBaseName();

    bool Read(const std::string& path, CSong::CInfo& info) const;
    bool ReadA(std::istream& stream, CSong::CInfo& info) const;
};
