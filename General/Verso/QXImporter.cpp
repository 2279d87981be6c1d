/*
 * Hands each import to a new importer, CPatternImporter for a MIDI file and CToneImporter for a
 * wave path and note number, and returns that importer's result.
 */
#include "General/Verso/QXImporter.h"

#include "General/Verso/PatternImporter.h"
#include "General/Verso/ToneImporter.h"

#include <memory>

bool CQXImporter::ImportSmf(std::ifstream& stream, CPattern& pattern)
{
    const auto importer = std::make_unique<CPatternImporter>();
    return importer->Import(stream, pattern);
}

bool CQXImporter::ImportWave(const std::string& path, long noteNumber, CDrumKit& kit, CSong& song)
{
    return CToneImporter().Import(path, song, kit, noteNumber);
}
