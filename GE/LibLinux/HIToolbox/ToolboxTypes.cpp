/*
 * Implements the rectangle arithmetic, the rounding between float and whole-pixel rectangles, and
 * the text crossings between length-prefixed Shift_JIS and UTF-8.
 */
#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"

#include "Platform/Draw/ShiftJis.h"

#include <algorithm>
#include <cmath>

CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    const float x1 = std::max(a.origin.x, b.origin.x);
    const float y1 = std::max(a.origin.y, b.origin.y);
    const float x2 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const float y2 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Rectangles that only touch count as disjoint: {0,0,10,10} and {10,0,5,5} give the zero
    // rectangle, while {0,0,10,10} and {5,5,10,10} give {5,5,5,5}.
    if (x2 <= x1 || y2 <= y1) return CGRectZero;
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) { return !CGRectIsEmpty(CGRectIntersection(a, b)); }

// Empty rectangles are not skipped, so their origins still widen the result.
CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    const float x1 = std::min(a.origin.x, b.origin.x);
    const float y1 = std::min(a.origin.y, b.origin.y);
    const float x2 = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const float y2 = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

Rect ToQDRect(const CGRect& r) {
    Rect q;
    // Each edge is truncated separately: origin 0.6 with width 0.6 gives left 0 and right 1 (from
    // 1.2).
    q.left = SInt16(std::trunc(r.origin.x));
    q.top = SInt16(std::trunc(r.origin.y));
    q.right = SInt16(std::trunc(CGRectGetMaxX(r)));
    q.bottom = SInt16(std::trunc(CGRectGetMaxY(r)));
    return q;
}

CGRect ToCGRect(const Rect& r) { return CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top); }

std::string PToString(ConstStr255Param p) {
    // A null pointer gives an empty string; otherwise the first byte is the count.
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void StringToP(std::string_view bytes, Str255 out) {
    // The output buffer needs room for 256 bytes: the count plus up to 255.
    const std::size_t n = Draw::ShiftJisCut(bytes, 255);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, bytes.data(), n);
}

std::string SjisToUtf8(std::string_view sjis) { return Draw::ShiftJisToUtf8(sjis); }

std::string Utf8ToSjis(std::string_view utf8) {
    std::string out;
    if (Draw::Utf8ToShiftJis(utf8, out)) return out;
    // Character by character, leaving out what the code page lacks.
    out.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte; continuation or invalid bytes count as one
        // byte. At the end, substr keeps a short final piece within the input.
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        std::string one;
        // Characters that fail to convert are left out, and the rest are kept.
        if (Draw::Utf8ToShiftJis(utf8.substr(i, n), one)) out += one;
        i += n;
    }
    return out;
}
