// Fuzz entry for the readers of the device's song files. Every input goes to all six readers
// (only the family text decides whether a reader takes a file, so each sees it whole). The
// four files the editor rewrites are also checked against a round trip: what was read, written
// over the same image and read again, is equal to what was read first. The libFuzzer build runs
// it over generated inputs; the test program over the fixture tool's files and their damage.

#include "General/Verso/ArrangeFile.h"
#include "General/Verso/DiskInfoFile.h"
#include "General/Verso/DrumKitFile.h"
#include "General/Verso/PatternFile.h"
#include "General/Verso/SongInfoFile.h"
#include "General/Verso/ToneFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::stringstream Image(const std::string& bytes)
{
    return std::stringstream(bytes, std::ios::in | std::ios::out | std::ios::binary);
}

// A broken round trip is a finding: the fuzzer stops on it.
void Check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// The length of an arrangement's last map comes from the record after it, which a rewrite
// replaces by the device's terminator; the song sets that length from its pattern in any case.
template <class TList>
TList Comparable(TList list)
{
    return list;
}

template <>
CArranges Comparable(CArranges arranges)
{
    for (CArrange& arrange : arranges) {
        if (!arrange.GetMaps().empty()) {
            arrange.GetMaps().back().mLength = 0;
        }
    }
    return arranges;
}

// The in-place files: a list read from the bytes, rewritten over them, must read back equal.
template <class TFile, class TList>
void RoundTripInPlace(const std::string& bytes)
{
    auto in = Image(bytes);
    TList first;
    if (!TFile().Read(in, first)) {
        return;
    }
    // As the editor does: only a file of the device's own layout is ever rewritten.
    if (!TFile::IsDeviceImage(std::vector<unsigned char>(bytes.begin(), bytes.end()))) {
        return;
    }
    auto image = Image(bytes);
    if (!TFile().Write(image, first) || !image) {
        // A list the file cannot hold (too many notes, say) is refused whole.
        return;
    }
    auto again = Image(image.str());
    TList second;
    Check(TFile().Read(again, second));
    Check(Comparable(first) == Comparable(second));
}

// A stored -32768 reads as slightly below -1.0 and is written back as -32767.
double Canonical(double sample)
{
    return sample < -1.0 ? -1.0 : sample;
}

void RoundTripTone(const std::string& bytes)
{
    auto in = Image(bytes);
    CTone first;
    std::vector<double> samples;
    if (!CToneFile().ReadA(in, first, samples)) {
        return;
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    Check(CToneFile().WriteA(out, first, samples) && static_cast<bool>(out));
    auto again = Image(out.str());
    CTone second;
    std::vector<double> samplesAgain;
    Check(CToneFile().ReadA(again, second, samplesAgain));
    for (int point = 0; point < 2; ++point) {
        Check(first.mEnvelope[point].mTime == second.mEnvelope[point].mTime);
        Check(first.mEnvelope[point].mLevel == second.mEnvelope[point].mLevel);
    }
    Check(first.mLoopType == second.mLoopType && first.mLoopPoint == second.mLoopPoint);
    Check(first.mStart == second.mStart && first.mEnd == second.mEnd);
    Check(samples.size() == samplesAgain.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Check(Canonical(samples[i]) == samplesAgain[i]);
    }
}

} // namespace

int QxFuzzSongFiles(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    RoundTripInPlace<CPatternFile, CPatterns>(bytes);
    RoundTripInPlace<CArrangeFile, CArranges>(bytes);
    RoundTripInPlace<CDrumKitFile, CDrumKits>(bytes);
    RoundTripTone(bytes);
    {
        auto in = Image(bytes);
        std::string id = "none";
        if (CDiskInfoFile().ReadA(in, id)) {
            Check(id.size() == 4);
        }
    }
    {
        auto in = Image(bytes);
        CSong::CInfo info;
        if (CSongInfoFile().ReadA(in, info)) {
            Check(info.GetName().size() == 8);
        }
    }
    return 0;
}
