#pragma once
// The small value types the widget layer speaks: four-character codes, points, sizes and
// rectangles (float, as views place things), whole-pixel rectangles, length-prefixed texts,
// view ids and kinds, and the status codes its operations report.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The drawing context a view draws into (the toolkit's cairo context, opaque here).
typedef struct _cairo cairo_t;
using CGContext = cairo_t;

using OSType = std::uint32_t;
using OSStatus = std::int32_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt16 = std::uint16_t;
using UInt8 = std::uint8_t;
using SInt16 = std::int16_t;
using Str255 = unsigned char[256];
using ConstStr255Param = const unsigned char*;

constexpr OSType FourCC(const char (&code)[5]) {
    return (OSType(std::uint8_t(code[0])) << 24) | (OSType(std::uint8_t(code[1])) << 16) |
           (OSType(std::uint8_t(code[2])) << 8) | OSType(std::uint8_t(code[3]));
}

constexpr OSStatus noErr = 0;
constexpr OSStatus paramErr = -50;
constexpr OSStatus eventNotHandledErr = -9874;
constexpr OSStatus eventParameterNotFoundErr = -9870;
// Get of a parameter with another type or size than it was stored with.
constexpr OSStatus eventParameterMismatchErr = -9875;
constexpr OSStatus eventInternalErr = -9868;

struct CGPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};
struct CGSize {
    float width = 0;
    float height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};
inline constexpr CGPoint CGPointZero{};
inline constexpr CGRect CGRectZero{};

inline CGRect CGRectMake(float x, float y, float w, float h) { return CGRect{{x, y}, {w, h}}; }
inline float CGRectGetMaxX(const CGRect& r) { return r.origin.x + r.size.width; }
inline float CGRectGetMaxY(const CGRect& r) { return r.origin.y + r.size.height; }
inline bool CGRectIsEmpty(const CGRect& r) { return r.size.width <= 0 || r.size.height <= 0; }
CGRect CGRectIntersection(const CGRect& a, const CGRect& b);
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b);
CGRect CGRectUnion(const CGRect& a, const CGRect& b);

// Whole-pixel rectangle, edges in top, left, bottom, right order.
struct Rect {
    SInt16 top = 0;
    SInt16 left = 0;
    SInt16 bottom = 0;
    SInt16 right = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};
inline constexpr Rect QDRectZero{};
// Each edge truncated toward zero.
Rect ToQDRect(const CGRect& r);
CGRect ToCGRect(const Rect& r);

struct ControlID {
    OSType signature = 0;
    SInt32 id = 0;
};
struct HIViewKind {
    OSType signature = 0;
    OSType kind = 0;
};
using ControlKind = HIViewKind;

// Length-prefixed texts of the system's bytes (Shift_JIS).
std::string PToString(ConstStr255Param p);
// Cuts to 255 bytes on a character boundary.
void StringToP(std::string_view bytes, Str255 out);
// Shift_JIS and the toolkit's UTF-8; every text crosses through these.
std::string SjisToUtf8(std::string_view sjis);
// Characters Shift_JIS lacks are dropped.
std::string Utf8ToSjis(std::string_view utf8);
