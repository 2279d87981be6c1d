// Synthesises the preset wave data file the device's preset kits play: 35 mono signed 16-bit
// little-endian drum waves at the byte offsets and frame counts the preset library reads.
// Every sound is made from its role (kick, snare, tom, hi-hat, cymbal, ...), so no recorded
// material is needed. The output is deterministic: the same bytes on every machine and run.
//
// Usage: qx-make-preset-waves <output file>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr std::size_t kFileSize = 927908;
constexpr double kPi = std::numbers::pi;

enum class ERole { HiQ, Stick, Click, Beep, Kick, Snare, Brush, Tom, ClosedHat, OpenHat, Crash, Ride, Cowbell, Claves };

struct SWaveSpec {
    const char* name;
    std::size_t offset;
    std::size_t frames;
    std::size_t loopPoint;
    int loopMode; // 0 one-shot, 1 forward, 3 alternating
    ERole role;
    double pitch;  // main frequency in Hz, or a brightness for noise-based sounds
    double decay;  // seconds for the body to fall by 60 dB
    double reverb; // 0 dry .. 1 wet
};

// The device's own table: names, offsets, frame counts and loops are fixed by the file format.
const std::array<SWaveSpec, 35> kWaves = {{
    {"hiq.wav", 3300, 1378, 2754, 0, ERole::HiQ, 1800.0, 0.03, 0.0},
    {"116natstk.wav", 6084, 17699, 17698, 0, ERole::Stick, 2300.0, 0.06, 0.3},
    {"metro_k.wav", 41508, 4018, 8034, 0, ERole::Click, 2000.0, 0.05, 0.0},
    {"metro_b.wav", 49572, 4692, 4626, 1, ERole::Beep, 668.0, 0.25, 0.0},
    {"7kdry1_3.wav", 58980, 10098, 5896, 3, ERole::Kick, 55.0, 0.35, 0.0},
    {"7sreal13.wav", 79204, 9138, 5533, 0, ERole::Snare, 190.0, 0.18, 0.0},
    {"137dbhdt2.wav", 97508, 27070, 24417, 1, ERole::Tom, 70.0, 0.9, 0.0},
    {"chhd.wav", 151652, 5426, 10850, 0, ERole::ClosedHat, 8000.0, 0.07, 0.0},
    {"lowtom.wav", 162532, 16669, 33336, 0, ERole::Tom, 95.0, 0.45, 0.0},
    {"ohhzc.wav", 195876, 27346, 10957, 3, ERole::OpenHat, 7500.0, 0.7, 0.0},
    {"midtom.wav", 250596, 16504, 33006, 0, ERole::Tom, 125.0, 0.4, 0.0},
    {"crash1cs.wav", 283620, 40994, 21565, 3, ERole::Crash, 6000.0, 1.6, 0.0},
    {"hitom.wav", 365636, 16308, 32614, 0, ERole::Tom, 165.0, 0.35, 0.0},
    {"ride_cym.wav", 398276, 22586, 9419, 3, ERole::Ride, 5200.0, 1.4, 0.0},
    {"cow1s_2.wav", 443460, 2297, 4592, 0, ERole::Cowbell, 560.0, 0.05, 0.0},
    {"clva.wav", 448068, 1689, 3376, 0, ERole::Claves, 2500.0, 0.035, 0.0},
    {"fat_snr.wav", 451460, 12354, 24706, 0, ERole::Snare, 170.0, 0.3, 0.1},
    {"7kmdvrb3a.wav", 476196, 10758, 21514, 0, ERole::Kick, 58.0, 0.3, 0.45},
    {"fish_7s3a.wav", 497732, 14117, 28232, 0, ERole::Snare, 210.0, 0.25, 0.25},
    {"d01#35verbk_r.wav", 525988, 23221, 23228, 0, ERole::Kick, 50.0, 0.4, 0.6},
    {"077wets_r2.wav", 572452, 29428, 29427, 0, ERole::Snare, 200.0, 0.25, 0.7},
    {"brsltap.wav", 631332, 11538, 23074, 0, ERole::Brush, 3500.0, 0.22, 0.0},
    {"213bd60.wav", 654436, 12770, 25538, 0, ERole::Kick, 48.0, 0.45, 0.0},
    {"hhsd460a.wav", 680004, 10090, 20178, 0, ERole::Snare, 230.0, 0.2, 0.0},
    {"dnck960c.wav", 700196, 7874, 15746, 0, ERole::Kick, 62.0, 0.22, 0.0},
    {"Q77ch60.wav", 715972, 4242, 8482, 0, ERole::ClosedHat, 9000.0, 0.06, 0.0},
    {"Q77oho.wav", 724484, 16834, 33666, 0, ERole::OpenHat, 8500.0, 0.45, 0.0},
    {"Q77cy.wav", 758180, 19643, 12264, 1, ERole::Crash, 7000.0, 1.2, 0.0},
    {"hssn260a.wav", 797476, 12434, 24866, 0, ERole::Snare, 240.0, 0.24, 0.15},
    {"8bdsh60a.wav", 822372, 16024, 32046, 0, ERole::Kick, 45.0, 0.55, 0.0},
    {"Q77s460.wav", 854436, 15085, 30168, 0, ERole::Snare, 220.0, 0.3, 0.2},
    {"150-4_Q77tom.wav", 884612, 7139, 6647, 1, ERole::Tom, 90.0, 0.5, 0.0},
    {"150-3_Q77tom.wav", 898916, 5160, 4804, 1, ERole::Tom, 120.0, 0.45, 0.0},
    {"150-2_Q77tom.wav", 909252, 4667, 4414, 1, ERole::Tom, 150.0, 0.4, 0.0},
    {"150-1_Q77tom.wav", 918596, 4651, 4469, 1, ERole::Tom, 185.0, 0.35, 0.0},
}};

// A small generator of our own so that the output never depends on the C library.
class CNoise {
public:
    explicit CNoise(std::uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Next() // uniform in [-1, 1)
    {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return static_cast<double>(mState >> 11) / static_cast<double>(1ull << 52) - 1.0;
    }

private:
    std::uint64_t mState;
};

double Decay(double t, double seconds60dB) { return std::exp(-6.9078 * t / seconds60dB); }

// One-pole filters: enough to shape noise into hats, snares and cymbals.
struct SOnePole {
    double a = 0.0, y = 0.0;
    SOnePole(double cutoff) : a(std::exp(-2.0 * kPi * cutoff / kRate)) {}
    double Low(double x) { return y = (1.0 - a) * x + a * y; }
    double High(double x) { return x - Low(x); }
};

// A tonal sound with a forward loop sounds a whole number of cycles per loop: the frames one
// loop apart are then in phase, and the loop's cross-fade neither thins nor detunes it.
double LoopedPitch(const SWaveSpec& w)
{
    if (w.loopMode != 1 || w.loopPoint >= w.frames || (w.role != ERole::Tom && w.role != ERole::Beep))
        return w.pitch;
    const double loopLength = static_cast<double>(w.frames - w.loopPoint);
    const double cycles = std::max(1.0, std::round(w.pitch * loopLength / kRate));
    return cycles * kRate / loopLength;
}

std::vector<double> Body(const SWaveSpec& w, std::size_t frames, CNoise& noise)
{
    std::vector<double> s(frames, 0.0);
    const double pitch = LoopedPitch(w);
    double phase = 0.0;
    SOnePole hp(w.pitch), lp(w.pitch), lp2(4000.0);
    // Six inharmonic square partials: the usual metallic colour of hats and cymbals.
    static constexpr std::array<double, 6> kMetal = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};
    std::array<double, 6> metalPhase{};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        switch (w.role) {
        case ERole::Kick: {
            const double f = w.pitch * (1.0 + 2.2 * std::exp(-t / 0.025));
            phase += 2.0 * kPi * f / kRate;
            v = std::sin(phase) * Decay(t, w.decay) + 0.35 * lp2.Low(noise.Next()) * Decay(t, 0.012);
            break;
        }
        case ERole::Tom: {
            // A looped tom settles early, so that its loop repeats a steady pitch.
            const double glide = w.loopMode == 1 ? 0.02 : 0.05;
            const double f = pitch * (1.0 + 0.6 * std::exp(-t / glide));
            phase += 2.0 * kPi * f / kRate;
            v = std::sin(phase) * Decay(t, w.decay) + 0.2 * lp2.Low(noise.Next()) * Decay(t, 0.02);
            break;
        }
        case ERole::Snare: {
            const double f = w.pitch * (1.0 + 0.5 * std::exp(-t / 0.015));
            phase += 2.0 * kPi * f / kRate;
            const double tone = std::sin(phase) * Decay(t, w.decay * 0.5);
            const double rattle = hp.High(noise.Next()) * Decay(t, w.decay);
            v = 0.55 * tone + 0.8 * rattle;
            break;
        }
        case ERole::Brush: {
            const double swell = std::min(1.0, t / 0.01);
            v = lp.Low(hp.High(noise.Next())) * 3.0 * swell * Decay(t, w.decay);
            break;
        }
        case ERole::ClosedHat:
        case ERole::OpenHat:
        case ERole::Crash:
        case ERole::Ride: {
            double metal = 0.0;
            const double base = w.role == ERole::Ride ? 380.0 : 330.0;
            for (std::size_t k = 0; k < kMetal.size(); ++k) {
                metalPhase[k] += base * kMetal[k] / kRate;
                metalPhase[k] -= std::floor(metalPhase[k]);
                metal += metalPhase[k] < 0.5 ? 1.0 : -1.0;
            }
            const double mix = w.role == ERole::Ride ? 0.45 : 0.25;
            const double bright = hp.High(mix * metal / 6.0 + (1.0 - mix) * noise.Next());
            const double attack = w.role == ERole::Crash ? std::min(1.0, t / 0.004) : 1.0;
            double env = Decay(t, w.decay);
            if (w.role == ERole::Ride) // the bell's ping above the wash
                v = 0.25 * std::sin(2.0 * kPi * 2850.0 * t) * Decay(t, 0.5);
            v += bright * attack * env;
            break;
        }
        case ERole::Cowbell: {
            const double a = std::sin(2.0 * kPi * w.pitch * t), b = std::sin(2.0 * kPi * w.pitch * 1.48 * t);
            v = std::tanh(2.5 * (a + b)) * 0.6 * (0.6 * Decay(t, w.decay) + 0.4 * Decay(t, w.decay * 4.0));
            break;
        }
        case ERole::Claves:
            v = std::sin(2.0 * kPi * w.pitch * t) * Decay(t, w.decay);
            break;
        case ERole::HiQ: {
            const double f = w.pitch * (0.5 + 1.5 * std::exp(-t / 0.006));
            phase += 2.0 * kPi * f / kRate;
            v = std::sin(phase) * Decay(t, w.decay);
            break;
        }
        case ERole::Stick:
            v = 0.6 * std::sin(2.0 * kPi * w.pitch * t) * Decay(t, w.decay * 0.4) +
                0.7 * hp.High(noise.Next()) * Decay(t, w.decay * 0.3);
            break;
        case ERole::Click:
            v = std::sin(2.0 * kPi * w.pitch * t) * Decay(t, w.decay) * std::min(1.0, t / 0.0005);
            break;
        case ERole::Beep:
            v = std::sin(2.0 * kPi * pitch * t) * std::min(1.0, t / 0.002) * (0.5 + 0.5 * Decay(t, w.decay));
            break;
        }
        s[i] = v;
    }
    return s;
}

// A handful of feedback comb filters and an all-pass: a small room that gives the "reverb" waves
// their tail without any recorded impulse.
void AddReverb(std::vector<double>& s, double wet)
{
    if (wet <= 0.0)
        return;
    static constexpr std::array<std::size_t, 4> kCombs = {1557, 1617, 1491, 1422};
    std::vector<double> out(s.size(), 0.0);
    for (std::size_t d : kCombs) {
        std::vector<double> line(d, 0.0);
        double damp = 0.0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double delayed = line[i % d];
            damp = 0.7 * delayed + 0.3 * damp;
            line[i % d] = s[i] + 0.84 * damp;
            out[i] += delayed * 0.25;
        }
    }
    constexpr std::size_t kAllPass = 556;
    std::vector<double> ap(kAllPass, 0.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double buf = ap[i % kAllPass];
        const double y = -out[i] + buf;
        ap[i % kAllPass] = out[i] + 0.5 * buf;
        s[i] = (1.0 - 0.5 * wet) * s[i] + wet * y;
    }
}

// Makes the forward loop seamless: the loop's last frames are cross-faded with the frames just
// before its start, so that jumping from the end back to the loop point continues the waveform.
void SmoothForwardLoop(std::vector<double>& s, std::size_t loopPoint)
{
    const std::size_t length = s.size() - loopPoint;
    if (loopPoint < length)
        return;
    std::vector<double> out(s);
    for (std::size_t i = 0; i < length; ++i) {
        const double g = static_cast<double>(i + 1) / static_cast<double>(length);
        out[loopPoint + i] = s[loopPoint + i] * (1.0 - g) + s[loopPoint - length + i + 1] * g;
    }
    s.swap(out);
}

std::vector<std::int16_t> Render(const SWaveSpec& w, std::uint64_t seed)
{
    CNoise noise(seed);
    std::vector<double> s = Body(w, w.frames, noise);
    AddReverb(s, w.reverb);
    const bool looped = (w.loopMode == 1 || w.loopMode == 3) && w.loopPoint < w.frames;
    // A few frames of fade-in: an onset that starts on a step clicks on any speaker.
    const std::size_t attack = std::min<std::size_t>(w.frames, 24);
    for (std::size_t i = 0; i < attack; ++i)
        s[i] *= static_cast<double>(i) / static_cast<double>(attack);
    if (looped && w.loopMode == 1)
        SmoothForwardLoop(s, w.loopPoint);
    if (!looped) { // a one-shot ends in silence, never on a step
        const std::size_t fade = std::min<std::size_t>(w.frames / 4, 441);
        for (std::size_t i = 0; i < fade; ++i)
            s[w.frames - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    }
    double peak = 0.0;
    for (double v : s)
        peak = std::max(peak, std::abs(v));
    const double gain = peak > 0.0 ? 0.89 / peak : 0.0;
    std::vector<std::int16_t> pcm(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s[i] * gain, -1.0, 1.0) * 32767.0));
    return pcm;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> image(kFileSize, 0);
    for (std::size_t n = 0; n < kWaves.size(); ++n) {
        const SWaveSpec& w = kWaves[n];
        const std::vector<std::int16_t> pcm = Render(w, n + 1);
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            const auto u = static_cast<std::uint16_t>(pcm[i]);
            image[w.offset + 2 * i] = static_cast<unsigned char>(u & 0xFF);
            image[w.offset + 2 * i + 1] = static_cast<unsigned char>(u >> 8);
        }
    }
    const std::string path = argv[1];
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "cannot rename %s to %s\n", temp.c_str(), path.c_str());
        return 1;
    }
    return 0;
}
