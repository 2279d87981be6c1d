/*
 * Pairs each file-format id with its name, where RiffWave is listed as WINWAVE, and defines the
 * three shared constants.
 */
#include "Library/SL/Com/WaveFileFormat.h"

namespace SL {

std::vector<std::pair<int, std::string>> CWaveFileFormat::NameEntries()
{
    return {{IdInvalid, "INVALID"}, {IdFormAiff, "AIFF"}, {IdRiffWave, "WINWAVE"}};
}

const CWaveFileFormat CWaveFileFormat::Invalid(IdInvalid);
const CWaveFileFormat CWaveFileFormat::FormAiff(IdFormAiff);
const CWaveFileFormat CWaveFileFormat::RiffWave(IdRiffWave);

} // namespace SL
