#pragma once
// A tone file "SOUNDnnn.QX0": an 84-byte head with the tone's envelope, loop and frame fields,
// then the wave as mono signed 16-bit little-endian samples. Written whole, never in place.

#include "General/Com/Song.h"
#include "General/Com/Tone.h"
#include "General/Verso/QxFile.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/PairTable.h"
#include "Library/SL/Com/LoopMode.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CToneFile : public AQxFile {
public:
    static constexpr long kHeadSize = 84;
    // Shorter tones are not the device's: their files are refused.
    static constexpr long kMinFrameCount = 4400;

    std::string GetKeyword1() const override { return "RHY TONE Ver1.00"; }
    std::string GetProductName() const override { return "QX-410          "; }

    static std::string ToBaseName(long slot);
    // The song tone slot a file's name is the file of ("SOUND005.QX0": 5); -1 for any other name,
    // a leftover copy's among them.
    static long SlotOfFileName(const std::string& name);
    // File loop code to loop mode; the default pair (-1, -1) answers the rest.
    static const GT::CPairTable<long, SL::CLoopMode::EId>& LoopTypeTable();

    bool Read(const std::string& path, CTone& tone, std::vector<double>& samples) const;
    bool ReadA(std::istream& stream, CTone& tone, std::vector<double>& samples) const;
    bool WriteA(std::ostream& stream, const CTone& tone, const std::vector<double>& samples) const;
    // Makes the whole file (staged in the program's data folder where there is one), then puts
    // it onto path in one piece, so a failed write never leaves the device's file half written.
    // written, when given, receives the written file's identity, taken from the file's own
    // descriptor: what this copy knows its own tone file by. kind: the folder's volume as the
    // write asked it (see UDeviceFile::ReplaceWithImage).
    static bool Write(const std::string& path, const CTone& tone, const std::vector<double>& samples,
                      CSong::SToneFile* written = nullptr, std::optional<GT::EVolumeKind> kind = std::nullopt);
    // The whole file of the tone, made in memory.
    static bool MakeImage(const CTone& tone, const std::vector<double>& samples, std::vector<unsigned char>& image);

    static bool ReadWaveData(std::istream& stream, double& value);
    // As many samples as values holds, each as ReadWaveData reads it; false at a short read,
    // with the values read before it kept and the rest 0.
    static bool ReadWaveBlock(std::istream& stream, std::vector<double>& values);
    static bool WriteWaveData(std::ostream& stream, double value);
};
