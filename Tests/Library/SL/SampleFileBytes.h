/*
 * Assembles WAV and AIFF byte images field by field for the sample-file tests, and gives them a
 * scratch folder on disk. CByteWriter appends four-character ids, integers of one, two or four
 * bytes, and raw bytes in chained calls. Le and Be choose its byte order. Riff and Form wrap
 * finished children in the outer header, and FmtBody, CommBody and Extended build the bodies of
 * the format chunks. CTempFolder writes the images out, ReadFile reads files back whole, and Shell
 * captures what external tools print about them.
 */
#pragma once
// Builds WAV and AIFF byte images by hand for the sample-file tests, so that a
// test can say exactly which field lies or which body is cut short.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace SLTest {

using Bytes = std::vector<unsigned char>;

class CByteWriter {
public:
    explicit CByteWriter(bool bigEndian) : mBig(bigEndian) {}

    // Ids are always four bytes: a shorter id is padded with spaces and a longer one is cut, so
    // "ab" becomes "ab  ".
    CByteWriter& Id(const std::string& id)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            mBytes.push_back(i < id.size() ? static_cast<unsigned char>(id[i]) : ' ');
        }
        return *this;
    }
    CByteWriter& U8(unsigned v)
    {
        mBytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // Int keeps only the low n bytes, so U16(0x12345) writes the bytes of 0x2345.
    CByteWriter& U16(std::uint32_t v) { return Int(v, 2); }
    CByteWriter& U32(std::uint32_t v) { return Int(v, 4); }
    CByteWriter& Raw(const Bytes& b)
    {
        mBytes.insert(mBytes.end(), b.begin(), b.end());
        return *this;
    }
    CByteWriter& Raw(std::initializer_list<unsigned char> b)
    {
        mBytes.insert(mBytes.end(), b.begin(), b.end());
        return *this;
    }
    CByteWriter& Text(const std::string& s)
    {
        mBytes.insert(mBytes.end(), s.begin(), s.end());
        return *this;
    }
    // A chunk with its true size and a pad byte after an odd body.
    CByteWriter& Chunk(const std::string& id, const Bytes& body)
    {
        Id(id).U32(static_cast<std::uint32_t>(body.size())).Raw(body);
        if (body.size() % 2 != 0) {
            U8(0);
        }
        return *this;
    }
    // A chunk whose size field says something else than the body holds.
    CByteWriter& ChunkWithSize(const std::string& id, std::uint32_t size, const Bytes& body)
    {
        // No pad byte is added here, so an odd body leaves the next chunk at an odd offset unless
        // the test adds one itself.
        return Id(id).U32(size).Raw(body);
    }
    const Bytes& Get() const { return mBytes; }
    std::string Str() const { return std::string(mBytes.begin(), mBytes.end()); }

private:
    CByteWriter& Int(std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i) {
            // Big-endian puts the highest of the n bytes first: 0x0102 with n = 2 gives 01 02,
            // while little-endian gives 02 01.
            const int shift = mBig ? 8 * (n - 1 - i) : 8 * i;
            mBytes.push_back(static_cast<unsigned char>(v >> shift));
        }
        return *this;
    }

    // Set once at construction; every integer this writer emits uses it.
    bool mBig;
    Bytes mBytes;
};

inline CByteWriter Le() { return CByteWriter(false); }
inline CByteWriter Be() { return CByteWriter(true); }

// A whole RIFF/WAVE or FORM/AIFF file around the given children.
inline Bytes Riff(const Bytes& children, const std::string& formType = "WAVE")
{
    // The size counts the four-byte form type plus the children, but not the eight bytes of id and
    // size, as RIFF and FORM headers require; the children are not padded here.
    return Le().Id("RIFF").U32(static_cast<std::uint32_t>(children.size() + 4)).Id(formType).Raw(children).Get();
}

inline Bytes Form(const Bytes& children, const std::string& formType = "AIFF")
{
    return Be().Id("FORM").U32(static_cast<std::uint32_t>(children.size() + 4)).Id(formType).Raw(children).Get();
}

inline Bytes FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    // Block align is bytes per frame and byte rate is rate times that: 2 channels of 16 bits at
    // 44100 give align 4 and byte rate 176400.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * (bits / 8));
    return Le().U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits).Get();
}

// 80-bit extended of a positive integral rate, most significant byte first.
inline Bytes Extended(std::uint32_t rate)
{
    Bytes b(10, 0);
    // A zero rate returns ten zero bytes at once, since the normalising loop below would never
    // find a set bit.
    if (rate == 0) {
        return b;
    }
    // Each shift moves the top set bit toward bit 31 and lowers the exponent. For 44100, whose top
    // bit is bit 15, there are 16 shifts, giving exponent 15 and biased 16398, so the first two
    // bytes are 0x40 0x0E.
    int exponent = 31;
    std::uint64_t mantissa = rate;
    while (!(mantissa & 0x80000000u)) {
        mantissa <<= 1;
        --exponent;
    }
    // Moving the mantissa up 32 more bits puts the explicit integer bit at bit 63, where the
    // 80-bit format keeps it.
    mantissa <<= 32;
    const int e = exponent + 16383;
    b[0] = static_cast<unsigned char>(e >> 8);
    b[1] = static_cast<unsigned char>(e);
    for (int i = 0; i < 8; ++i) {
        b[2 + i] = static_cast<unsigned char>(mantissa >> (56 - 8 * i));
    }
    return b;
}

inline Bytes CommBody(std::int16_t channels, std::uint32_t frames, std::int16_t bits, std::uint32_t rate)
{
    return Be()
        .U16(static_cast<std::uint16_t>(channels))
        .U32(frames)
        .U16(static_cast<std::uint16_t>(bits))
        .Raw(Extended(rate))
        .Get();
}

// A scratch folder removed with the object.
class CTempFolder {
public:
    CTempFolder()
    {
        std::random_device rd;
        // Two draws from random_device form the folder name, so tests running at once are unlikely
        // to share a folder.
        mPath = std::filesystem::temp_directory_path() / ("qx-sl-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(mPath);
    }
    ~CTempFolder()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(mPath, ec);
    }
    // Copying is deleted so that only one object removes the folder.
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string File(const std::string& name) const { return (mPath / name).string(); }
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = File(name);
        std::ofstream os(path, std::ios::binary);
        os.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream is(path, std::ios::binary);
    // Reads the whole file into memory; a file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// The standard output of a shell command ("" when it cannot run).
inline std::string Shell(const std::string& command)
{
    std::string out;
    // The command's exit status is ignored; only what it prints on standard output is collected,
    // line by line in pieces of at most 511 characters.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p)) {
            out += buffer;
        }
        pclose(p);
    }
    return out;
}

} // namespace SLTest
