/*
 * Gives the picture tests a scratch folder that removes itself, shell helpers that run external
 * tools with their output discarded or captured, whole-file byte reading and writing,
 * little-endian 16- and 32-bit access at byte offsets, and a parser for the PNM that djpeg prints.
 * A test makes a CTempDir first, builds paths with its / operator, runs tools through Shell or
 * Capture into those paths, and compares decoded pixels against the SPnm that ParsePnm fills. The
 * only state kept between calls is the counter that keeps folder names apart.
 */
#pragma once
// Helpers for the picture tests: a scratch folder, running ImageMagick and djpeg, and
// reading what they print.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace ImageTest {

// The folder name joins the process id, a steady-clock count and a process-wide atomic counter, so
// folders made in one clock tick or by parallel test processes do not collide.
class CTempDir {
public:
    CTempDir()
    {
        static std::atomic<int> sCounter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        mPath = std::filesystem::temp_directory_path()
                / ("qx-images-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-"
                   + std::to_string(sCounter++));
        // This overload throws std::filesystem::filesystem_error when the folder cannot be made.
        std::filesystem::create_directories(mPath);
    }
    ~CTempDir()
    {
        std::error_code error;
        // The error_code overload keeps the destructor from throwing when the folder is already
        // gone or cannot be removed.
        std::filesystem::remove_all(mPath, error);
    }
    // Only joins a name under the folder, e.g. dir / "a.jpg" gives "<folder>/a.jpg"; nothing is
    // created on disk.
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

inline bool Shell(const std::string& command)
{
    // True only for exit status 0; both output streams are thrown away, so a failing command shows
    // only as false.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of a command; empty when it fails.
inline std::vector<std::uint8_t> Capture(const std::string& command)
{
    std::vector<std::uint8_t> out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // A non-zero close status drops any partial output, so callers treat empty as failure.
    if (::pclose(pipe) != 0)
        out.clear();
    return out;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Byte at is least significant: bytes 01 02 00 00 give 0x0201. There is no bounds check; at +
    // 3 must lie inside b.
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16
           | std::uint32_t{b[at + 3]} << 24;
}

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t value)
{
    b[at] = static_cast<std::uint8_t>(value);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A binary PPM (P6) or PGM (P5) as djpeg writes it, grey expanded to RGB triples.
struct SPnm {
    int width = 0;
    int height = 0;
    // width * height * 3 bytes, row by row, top row first.
    std::vector<std::uint8_t> rgb;
};

inline bool ParsePnm(const std::vector<std::uint8_t>& bytes, SPnm& pnm)
{
    std::size_t at = 0;
    // Splits on whitespace and skips '#' comments to the end of the line; an empty string means
    // the data ran out.
    auto token = [&]() {
        std::string text;
        while (at < bytes.size()) {
            const char c = static_cast<char>(bytes[at]);
            if (c == '#') {
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++at;
                // A token ends after exactly one whitespace byte, so after "255" at lands on the
                // first pixel byte, as binary PNM requires.
                if (!text.empty())
                    return text;
            } else {
                text += c;
                ++at;
            }
        }
        return text;
    };
    const std::string magic = token();
    if (magic != "P6" && magic != "P5")
        return false;
    // std::stoi throws std::invalid_argument on a non-numeric token instead of answering false.
    pnm.width = std::stoi(token());
    pnm.height = std::stoi(token());
    if (token() != "255")
        return false;
    const std::size_t channels = magic == "P6" ? 3 : 1;
    const std::size_t count = std::size_t(pnm.width) * pnm.height;
    // Exact size only: a 67x41 P6 needs 67 * 41 * 3 = 8241 bytes, no more and no fewer.
    if (bytes.size() - at != count * channels)
        return false;
    pnm.rgb.clear();
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            pnm.rgb.push_back(bytes[at + i * channels + (channels == 3 ? c : 0)]);
    return true;
}

}  // namespace ImageTest
