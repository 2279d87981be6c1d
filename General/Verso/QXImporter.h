#pragma once
// Where the editor core imports files: a Standard MIDI File as a pattern, a WAV or AIFF file as
// a song tone of one drum-kit note. Failures are reported only by the result.

#include <fstream>
#include <string>

class CPattern;
class CDrumKit;
class CSong;

class CQXImporter {
public:
    static bool ImportSmf(std::ifstream& stream, CPattern& pattern);
    static bool ImportWave(const std::string& path, long noteNumber, CDrumKit& kit, CSong& song);
};
