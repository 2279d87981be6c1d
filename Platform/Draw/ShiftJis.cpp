/*
 * Converts between code page 932 and UTF-8 with iconv, opening a new descriptor for each call.
 * Decoding puts U+FFFD in place of bad bytes and always succeeds, while encoding fails as a whole.
 * The byte helpers step through Shift_JIS without splitting two-byte characters.
 */
#include "Platform/Draw/ShiftJis.h"

#include <cerrno>
#include <iconv.h>

namespace Draw {
namespace {

// One conversion descriptor per direction and call: iconv keeps state, and texts are short.
class CIconv {
public:
    CIconv(const char* to, const char* from) : mHandle(iconv_open(to, from)) {}
    ~CIconv() {
        if (IsValid()) iconv_close(mHandle);
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;
    bool IsValid() const { return mHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return mHandle; }

private:
    iconv_t mHandle;
};

// U+FFFD encoded as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool IsShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::size_t ShiftJisCut(std::string_view sjis, std::size_t maxBytes) {
    std::size_t position = 0;
    while (position < sjis.size()) {
        const std::size_t width =
            IsShiftJisLeadByte(static_cast<unsigned char>(sjis[position])) && position + 1 < sjis.size() ? 2 : 1;
        if (position + width > maxBytes) break;
        position += width;
    }
    return position;
}

std::string ShiftJisToUtf8(std::string_view sjis) {
    std::string result;
    CIconv converter("UTF-8", "CP932");
    if (!converter.IsValid()) {
        // No converter: keep ASCII, replace the rest, so nothing unreadable reaches the toolkit.
        for (char c : sjis) {
            if (static_cast<unsigned char>(c) < 0x80) result += c;
            else result += kReplacement;
        }
        return result;
    }
    // A two-byte character becomes three UTF-8 bytes, so 100 bytes reserve 154.
    result.reserve(sjis.size() * 3 / 2 + 4);
    // iconv takes a char** but does not write to the input.
    char* in = const_cast<char*>(sjis.data());
    std::size_t inLeft = sjis.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter.Get(), &in, &inLeft, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        // A result other than -1 means all input was consumed.
        if (done != static_cast<std::size_t>(-1)) break;
        // E2BIG only means the 256-byte buffer filled; its contents were appended, so the loop
        // goes on with an empty buffer.
        if (errno == E2BIG) continue;
        // EILSEQ or a character cut off at the end: replace one byte and go on.
        result += kReplacement;
        ++in;
        --inLeft;
        // Resets the descriptor's shift state before going on after the skipped byte.
        iconv(converter.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}

bool Utf8ToShiftJis(std::string_view utf8, std::string& out) {
    CIconv converter("CP932", "UTF-8");
    if (!converter.IsValid()) return false;
    std::string result;
    result.reserve(utf8.size());
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char buffer[256];
    while (inLeft > 0) {
        char* cursor = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter.Get(), &in, &inLeft, &cursor, &outLeft);
        result.append(buffer, static_cast<std::size_t>(cursor - buffer));
        if (done != static_cast<std::size_t>(-1)) break;
        // Any error other than a full buffer fails; `out` stays untouched because only the local
        // result has been written.
        if (errno != E2BIG) return false;
    }
    out = std::move(result);
    return true;
}

}  // namespace Draw
