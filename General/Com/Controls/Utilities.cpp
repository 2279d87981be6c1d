/*
 * Backs the helper declarations. Each value edit goes through a buffer manager, with null resolved
 * to the framework's own through Buffers. A refresh is UpdateView followed by ClearModifiedValues,
 * so the modified list is empty again for the next edit. Lookups turn dotted names into values or
 * structs, geometry and colour helpers are plain arithmetic, and drawing helpers hand point lists
 * or rectangles to the graph drawer. The tag streamers format and scan through one printf-style
 * conversion, and TakesLong decides its argument width, so a format without 'l' is given an int.
 */
#include "General/Com/Controls/Utilities.h"

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

// Delegates to the long overload, so any text that overload rejects leaves flag as it was.
bool GT::ParseString(const std::string& text, bool& flag)
{
    long value = 0;
    if (!GT::ParseString(text, value)) {
        return false;
    }
    flag = value != 0;
    return true;
}

namespace U {

namespace {

// Every public function resolves its manager here first, so callers passing null all share the
// framework's one.
CZulBufferManager* Buffers(CZulBufferManager* buffers)
{
    return buffers != nullptr ? buffers : CZulView::GetBufferManager();
}

// Depth first: child structs are marked before this struct's own values, and the manager receives
// pointers into the struct's own value vector.
void MarkStruct(CZulStruct& s, CZulBufferManager& buffers)
{
    if (CZulStructs* children = s.GetChildStructs()) {
        for (auto& child : *children) {
            if (child != nullptr) {
                MarkStruct(*child, buffers);
            }
        }
    }
    // An empty vector is skipped, so AddToModifiedValues is never handed an empty list.
    if (std::vector<CZulValue>* values = s.GetChildValues(); values != nullptr && !values->empty()) {
        std::vector<CZulValue*> pointers;
        pointers.reserve(values->size());
        for (auto& v : *values) {
            pointers.push_back(&v);
        }
        buffers.AddToModifiedValues(pointers);
    }
}

} // namespace

void ModifyIntegerValue(CZulValue* value, long n, CZulBufferManager* buffers, bool limit, bool update)
{
    CZulBufferManager* target = Buffers(buffers);
    if (value == nullptr || value->Spec() == nullptr || target == nullptr) {
        return;
    }
    const CZulValueSpec& spec = *value->Spec();
    // Bounds are ordered with min and max, so a spec whose lower exceeds its upper still clamps:
    // lower 10, upper 0 and n 15 give 10.
    if (limit) {
        const long low = std::min<long>(spec.mLower, spec.mUpper);
        const long high = std::max<long>(spec.mLower, spec.mUpper);
        n = std::clamp(n, low, high);
    }
    // The spec maps the integer to the value's index; without limit, an out-of-range n reaches
    // that mapping unchanged.
    target->ModifyValueIndex(value, spec.ConvertIntegerToIndex(n));
    if (update) {
        UpdateViewAndClearModify(target);
    }
}

void ModifyStringValue(CZulValue* value, const std::string& text, long length, CZulBufferManager* buffers, bool update)
{
    CZulBufferManager* target = Buffers(buffers);
    if (value == nullptr || target == nullptr) {
        return;
    }
    std::string stored = text;
    // Resize pads with NULs, and the next step turns them into blanks along with any NUL the text
    // already held: "ab" at length 4 becomes "ab" plus two blanks, "abcdef" at 3 becomes "abc",
    // and a negative length gives an empty string.
    stored.resize(static_cast<std::size_t>(std::max<long>(length, 0)), '\0');
    const std::size_t nul = stored.find('\0');
    if (nul != std::string::npos) {
        std::fill(stored.begin() + static_cast<std::ptrdiff_t>(nul), stored.end(), ' ');
    }
    target->ModifyValueString(value, stored);
    if (update) {
        UpdateViewAndClearModify(target);
    }
}

void ModifySameIndexValue(CZulValue* value, CZulBufferManager* buffers)
{
    CZulBufferManager* target = Buffers(buffers);
    if (value == nullptr || target == nullptr) {
        return;
    }
    // Rewriting the same index changes nothing, but it makes the manager record the value as
    // modified.
    target->ModifyValueIndex(value, value->GetIndex());
}

void UpdateViewAndClearModify(CZulBufferManager* buffers)
{
    // Order matters: the views redraw from the modified list before it is cleared.
    if (CZulBufferManager* target = Buffers(buffers)) {
        target->UpdateView();
        target->ClearModifiedValues();
    }
}

void FireUpdateByValue(CZulValue* value, CZulBufferManager* buffers)
{
    ModifySameIndexValue(value, buffers);
    UpdateViewAndClearModify(buffers);
}

void FireUpdateByValue(const std::string& name, CZulBufferManager* buffers)
{
    FireUpdateByValue(FindZulValue(name), buffers);
}

void FireUpdateByControlValue(CZulControl& control, CZulBufferManager* buffers)
{
    FireUpdateByValue(control.Value(-1), buffers);
}

void FireUpdateByStruct(const std::string& name, CZulBufferManager* buffers)
{
    CZulBufferManager* target = Buffers(buffers);
    CZulStruct* found = nullptr;
    // An unknown name or a null struct returns before any refresh.
    if (target == nullptr || !target->NameToStruct(CZulName(name), found) || found == nullptr) {
        return;
    }
    MarkStruct(*found, *target);
    UpdateViewAndClearModify(target);
}

CZulValue* FindZulValue(const std::string& name)
{
    CZulBufferManager* buffers = Buffers(nullptr);
    CZulValue* value = nullptr;
    // Always looks in the framework's manager, never in a caller's.
    if (buffers == nullptr || !buffers->NameToValue(CZulName(name), value)) {
        return nullptr;
    }
    return value;
}

CZulValue* FindZulValueIfNull(CZulValue* value, const std::string& name)
{
    return value != nullptr ? value : FindZulValue(name);
}

long GetValueInteger(const std::string& name, long defaultValue)
{
    const CZulValue* value = FindZulValue(name);
    return value != nullptr ? value->GetInteger() : defaultValue;
}

bool IsContainRect(const GT::CRectT<long>& outer, const GT::CRectT<long>& inner, bool whole)
{
    if (whole) {
        const auto inside = [&outer](long x, long y) {
            return outer.left <= x && x < outer.right && outer.top <= y && y < outer.bottom;
        };
        // The corners are the top-left pixel and the bottom-right pixel, since right and bottom
        // are exclusive: outer 0,0,10,10 holds inner 2,2,10,10 because (9,9) is inside.
        return inside(inner.left, inner.top) && inside(inner.right - 1, inner.bottom - 1);
    }
    // The comparisons are inclusive, so spans that only share an edge, such as 0..5 and 5..9,
    // count as overlapping.
    return std::max(outer.left, inner.left) <= std::min(outer.right, inner.right) &&
           std::max(outer.top, inner.top) <= std::min(outer.bottom, inner.bottom);
}

GT::CRectT<long> OffsetRect(const GT::CRectT<long>& rect, long dx, long dy)
{
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

namespace {

constexpr unsigned long kLeastShade = 4096;

unsigned long ClampPercent(std::int16_t percent)
{
    return static_cast<unsigned long>(std::clamp<int>(percent, 0, 100));
}

} // namespace

CZulColor ToBright(const CZulColor& color, std::int16_t percent)
{
    // d is at most the headroom above the brightest channel, so adding it cannot pass 65535. When
    // d is no more than kLeastShade, each channel instead gains 4096, capped at 65535.
    const unsigned long headroom = 65535ul - std::max({color.mRed, color.mGreen, color.mBlue});
    const unsigned long d = headroom * ClampPercent(percent) / 100;
    const auto add = [d](std::uint16_t c) {
        if (d > kLeastShade) {
            return static_cast<std::uint16_t>(c + d);
        }
        return static_cast<std::uint16_t>(std::min<unsigned long>(c + kLeastShade, 65535ul));
    };
    return {add(color.mRed), add(color.mGreen), add(color.mBlue)};
}

CZulColor ToDark(const CZulColor& color, std::int16_t percent)
{
    // d is a share of the darkest channel, so c - d never goes below zero; a shift no larger than
    // kLeastShade becomes a fixed 4096, floored at 0.
    const unsigned long least = std::min({color.mRed, color.mGreen, color.mBlue});
    const unsigned long d = least * ClampPercent(percent) / 100;
    const auto subtract = [d](std::uint16_t c) {
        if (d > kLeastShade) {
            return static_cast<std::uint16_t>(c - d);
        }
        return static_cast<std::uint16_t>(c > kLeastShade ? c - kLeastShade : 0);
    };
    return {subtract(color.mRed), subtract(color.mGreen), subtract(color.mBlue)};
}

void DrawFillRect(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect,
                  const CZulColor& color, const GT::CRectT<long>* clip)
{
    if (clip == nullptr) {
        drawer.FillSolidRect(drawInfo, rect, color);
        return;
    }
    // The cut is the intersection of rect and clip. Because the test allows equal edges, a
    // zero-width or zero-height cut is still passed to FillSolidRect.
    const GT::CRectT<long> cut(std::max(rect.left, clip->left), std::max(rect.top, clip->top),
                               std::min(rect.right, clip->right), std::min(rect.bottom, clip->bottom));
    if (cut.left <= cut.right && cut.top <= cut.bottom) {
        drawer.FillSolidRect(drawInfo, cut, color);
    }
}

void DrawSolidLine(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CPointT<long>& from,
                   const GT::CPointT<long>& to, const CZulColor& color)
{
    // The two-point buffer is allocated once and overwritten on each call.
    static std::vector<GT::CPointT<long>> sPoints(2);
    sPoints[0] = from;
    sPoints[1] = to;
    drawer.DrawLine(drawInfo, sPoints, 1, color);
}

void DrawFrameRect(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect,
                   const CZulColor& color, const GT::CRectT<long>* clip)
{
    if (clip == nullptr) {
        // Five points close the loop back to the start; the -1 is there because right and bottom
        // are exclusive.
        static std::vector<GT::CPointT<long>> sPoints(5);
        sPoints[0] = {rect.left, rect.top};
        sPoints[1] = {rect.right - 1, rect.top};
        sPoints[2] = {rect.right - 1, rect.bottom - 1};
        sPoints[3] = {rect.left, rect.bottom - 1};
        sPoints[4] = {rect.left, rect.top};
        drawer.DrawLine(drawInfo, sPoints, 1, color);
        return;
    }
    // l and t move inward to the clip, and r and b move to one pixel inside the clip's exclusive
    // edge where it cuts. A side is drawn only when the rectangle's own edge lies within the clip:
    // rect 0,0,20,20 with clip 5,0,30,30 skips the left side and draws the top from x 5 to 19.
    const long l = std::max(rect.left, clip->left);
    const long t = std::max(rect.top, clip->top);
    const long r = clip->right < rect.right ? clip->right - 1 : rect.right - 1;
    const long b = clip->bottom < rect.bottom ? clip->bottom - 1 : rect.bottom - 1;
    if (rect.left >= clip->left) {
        DrawSolidLine(drawer, drawInfo, {l, t}, {l, b}, color);
    }
    if (rect.top >= clip->top) {
        DrawSolidLine(drawer, drawInfo, {l, t}, {r, t}, color);
    }
    if (rect.right <= clip->right) {
        DrawSolidLine(drawer, drawInfo, {r, t}, {r, b}, color);
    }
    if (rect.bottom <= clip->bottom) {
        DrawSolidLine(drawer, drawInfo, {l, b}, {r, b}, color);
    }
}

bool SetupTextSize(const CZulTextWriter& writer, GT::CSizeT<long>& size)
{
    CZulTextWriter::SFontCreationAttribute attribute;
    if (!writer.GetAttribute(attribute)) {
        return false;
    }
    // Width stays 0 for the caller to fill. Integer division drops halves: a font height of 12
    // gives 18, and 13 gives 19.
    size = GT::CSizeT<long>(0, static_cast<long>(attribute.mHeight) * 3 / 2);
    return true;
}

long RoundUpDivide(long a, long b)
{
    // Division truncates toward zero, so an inexact quotient is moved one step further out: 7/2
    // gives 3 then 4, and -7/2 gives -3 then -4. b must not be 0.
    const long q = a / b;
    if (q * b == a) {
        return q;
    }
    return (a < 0) == (b < 0) ? q + 1 : q - 1;
}

long RoundUpGrid(long value, long step)
{
    // The unsigned cast sends steps 0 and 1 straight back unchanged; a negative step becomes large
    // under the cast and is then used as it stands. For example, 13 with step 5 gives 15.
    if (static_cast<std::uint32_t>(step) <= 1) {
        return value;
    }
    return RoundUpDivide(value, step) * step;
}

long RoundOffDivide(long a, long b)
{
    // Halves round away from zero: 5/2 gives 3 and -5/2 gives -3. The result is narrowed to 32
    // bits.
    const double x = static_cast<double>(a) / static_cast<double>(b);
    return static_cast<std::int32_t>(x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

long RoundOffGrid(long value, long step)
{
    if (static_cast<std::uint32_t>(step) <= 1) {
        return value;
    }
    return RoundOffDivide(value, step) * step;
}

// mPrevious records the flag at entry; a disabled scope neither sets nor clears the flag.
CFlagScope::CFlagScope(bool& flag, bool enabled) : mFlag(flag), mPrevious(flag), mEnabled(enabled)
{
    if (mEnabled) {
        mFlag = true;
    }
}

CFlagScope::~CFlagScope()
{
    // Only a scope that found the flag clear clears it again, so an inner scope leaves it set for
    // the outer one.
    if (mEnabled && !mPrevious) {
        mFlag = false;
    }
}

CTimerRateChanger::CTimerRateChanger(std::int32_t interval, std::int32_t step, std::int32_t initialRate)
    : mInterval(interval), mStep(step), mInitialRate(initialRate), mRate(initialRate)
{
}

void CTimerRateChanger::Reset()
{
    mRate = mInitialRate;
}

void CTimerRateChanger::TimerOperate(CZulControl& control)
{
    const std::int64_t now = CZulTimeCounter::GetCurrentTime();
    // The rate steps only after more than one interval has passed since mLastTime; a non-positive
    // interval turns growth off.
    if (mInterval <= 0 || now <= mLastTime + mInterval) {
        return;
    }
    const std::int64_t previous = mLastTime;
    mLastTime = CZulTimeCounter::GetCurrentTime();
    // Every whole elapsed interval adds one step, and the result is clamped to 0..100. With
    // interval 100, step 5, rate 20, last time 1000 and now 1350, the rate becomes 20 + 3 × 5 =
    // 35.
    const std::int64_t grown = mRate + ((now - previous) / mInterval) * mStep;
    const auto rate = static_cast<std::int32_t>(std::clamp<std::int64_t>(grown, 0, 100));
    // An unchanged rate, such as one already held at 100 by the clamp, neither redraws the control
    // nor calls ArriveEnd again.
    if (rate == mRate) {
        return;
    }
    mRate = rate;
    control.Invalidate(nullptr);
    if (mRate == 100) {
        ArriveEnd();
    }
}

namespace {

// The runtime format's one conversion takes an int unless it carries the 'l' length.
bool TakesLong(const std::string& format)
{
    // Looks only at the first '%'. "%5ld" finds 'l' before the 'd', so a long is passed; "%d", or
    // a text without '%', takes an int. An 'l' after the conversion letter does not count.
    const std::size_t percent = format.find('%');
    if (percent == std::string::npos) {
        return false;
    }
    const std::size_t conversion = format.find_first_of("diouxXc", percent + 1);
    return format.find('l', percent) < conversion;
}

std::string FormatValue(const std::string& format, long value)
{
    // The argument width must match the conversion, because the variadic formatter reads the
    // argument as the format says.
    if (TakesLong(format)) {
        return GT::FormatString(format.c_str(), value);
    }
    return GT::FormatString(format.c_str(), static_cast<int>(value));
}

std::string FormatValue(const std::string& format, const std::string& value)
{
    return GT::FormatString(format.c_str(), value.c_str());
}

// The format came from the program, never from the file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
bool ScanValue(const std::string& text, const std::string& format, long& value)
{
    // Success means sscanf filled exactly the one conversion; on failure, value is left untouched.
    if (TakesLong(format)) {
        long v = 0;
        if (std::sscanf(text.c_str(), format.c_str(), &v) != 1) {
            return false;
        }
        value = v;
        return true;
    }
    int v = 0;
    if (std::sscanf(text.c_str(), format.c_str(), &v) != 1) {
        return false;
    }
    value = v;
    return true;
}
#pragma GCC diagnostic pop

} // namespace

template <class T> bool CTagValueStreamer<T>::Do()
{
    constexpr bool kNumber = std::is_same_v<T, long>;
    // The current value is fetched first, so when both streams are set, the written record carries
    // the value from before the read.
    T value{};
    GetValue(&value);
    const std::string open = GT::FormatString("<%s>", mTag.c_str());
    const std::string close = GT::FormatString("</%s>", mTag.c_str());
    bool result = true;
    if (mIn != nullptr) {
        // operator>> replaces the preset text with the next whitespace-delimited token, so a text
        // value holding blanks is read only up to its first blank.
        std::string token = open + mFormat + close;
        *mIn >> token;
        // Both tags are stripped wherever they occur, leaving the bare value: "<zoom>120</zoom>"
        // gives "120".
        token = GT::ReplaceString(GT::ReplaceString(token, open, ""), close, "");
        if constexpr (kNumber) {
            long read = 0;
            result = ScanValue(token, mFormat, read);
            if (result) {
                SetValue(read);
            }
        } else {
            SetValue(token);
        }
        // Consumes the one character after the token, normally the line's newline.
        mIn->get();
    }
    if (mOut != nullptr) {
        *mOut << open << FormatValue(mFormat, value) << close << '\n';
    }
    return result;
}

// These explicit instantiations pair with the extern declarations in the header, so Do is compiled
// here once for each type.
template class CTagValueStreamer<long>;
template class CTagValueStreamer<std::string>;

void CTextTagStreamer::GetValue(std::string* value) const
{
    *value = *mValue;
    TRACE("CTextTagStreamer::GetValue() mValue='%s' \n", mValue->c_str());
}

void CTextTagStreamer::SetValue(const std::string& value)
{
    *mValue = value;
    TRACE("CTextTagStreamer::SetValue() value='%s' \n", value.c_str());
}

void CReportStream::Out(const std::string& text)
{
    mOut << text;
}

void CReportStream::Out(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The variadic arguments are consumed while the text is built, and va_end follows only after
    // that.
    mOut << GT::FormatStringV(format, args);
    va_end(args);
}

} // namespace U
