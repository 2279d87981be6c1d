/*
 * Gives each sample-file kind an integer id over GT::CEnumeration, with one shared constant per
 * kind and a name table. CWaveFileIo offers RiffWave and FormAiff by default and reports Invalid
 * after a failed load or save.
 */
#pragma once
// The kinds of sample file the library reads and writes.

#include "Library/GT/Com/Enumeration.h"

#include <string>
#include <utility>
#include <vector>

namespace SL {

class CWaveFileFormat : public GT::CEnumeration<CWaveFileFormat> {
public:
    enum EId : int { IdInvalid = 0, IdFormAiff = 1, IdRiffWave = 2 };

    CWaveFileFormat() = default;
    // Not explicit, so an int id converts to a file format wherever one is expected.
    CWaveFileFormat(int id) : GT::CEnumeration<CWaveFileFormat>(id) {}
    CWaveFileFormat(const CWaveFileFormat&) = default;
    CWaveFileFormat& operator=(const CWaveFileFormat&) = default;

    static std::vector<std::pair<int, std::string>> NameEntries();

    static const CWaveFileFormat Invalid;
    static const CWaveFileFormat FormAiff;
    static const CWaveFileFormat RiffWave;
};

} // namespace SL
