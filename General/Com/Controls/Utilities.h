#pragma once
// The editor's small shared helpers: the one way its controls and its model change framework
// values and refresh the views (store through a buffer manager, null meaning the framework's
// own, then refresh once), value lookups by dotted name, rectangle tests, colour lightening,
// clipped drawing over the graph drawer, rounding to steps, a flag scope, an accelerating
// timer rate, tag streamers and a report stream. Main thread only.

#include "GE/Zul/FrameWork/ZulColor.h"
#include "Library/GT/Com/Geometry.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace UL {
class ADrawInfo;
}

class CZulBufferManager;
class CZulControl;
class CZulGraphDrawer;
class CZulTextWriter;
class CZulValue;

namespace GT {

// One integer as "%li" reads it, as a 0/1 flag: true only when exactly one number was read;
// the flag is then whether it was non-zero. On failure the flag keeps its value.
bool ParseString(const std::string& text, bool& flag);

} // namespace GT

namespace U {

// --- Values ------------------------------------------------------------------------------
// Every function taking a buffer manager works on the framework's own when it is null.
// "Refreshing the views" is UpdateView then ClearModifiedValues on that manager.

// Stores n's index (n clamped into its value spec's bounds first when limit is set).
void ModifyIntegerValue(CZulValue* value, long n, CZulBufferManager* buffers = nullptr, bool limit = false,
                        bool update = false);
// Stores the text cut or blank-padded to exactly length characters; an embedded NUL and
// everything after it become blanks.
void ModifyStringValue(CZulValue* value, const std::string& text, long length, CZulBufferManager* buffers = nullptr,
                       bool update = false);
// Stores the current index again, so the value's views redraw at the next refresh.
void ModifySameIndexValue(CZulValue* value, CZulBufferManager* buffers = nullptr);
void UpdateViewAndClearModify(CZulBufferManager* buffers = nullptr);
// ModifySameIndexValue (for a value that exists), then the refresh in any case.
void FireUpdateByValue(CZulValue* value, CZulBufferManager* buffers = nullptr);
void FireUpdateByValue(const std::string& name, CZulBufferManager* buffers = nullptr);
void FireUpdateByControlValue(CZulControl& control, CZulBufferManager* buffers = nullptr);
// Marks every value of the struct and of the structs below it modified, then refreshes.
void FireUpdateByStruct(const std::string& name, CZulBufferManager* buffers = nullptr);
// The value of a dotted name in the framework's buffer manager, or null.
CZulValue* FindZulValue(const std::string& name);
// For lazily filled cached pointers.
CZulValue* FindZulValueIfNull(CZulValue* value, const std::string& name);
long GetValueInteger(const std::string& name, long defaultValue);

// --- Geometry, colour and drawing ----------------------------------------------------------

inline long Width(const GT::CRectT<long>& r) { return r.right - r.left; }
inline long Height(const GT::CRectT<long>& r) { return r.bottom - r.top; }

// whole: both corner pixels of inner lie in outer. Otherwise an overlap test in which touching
// rectangles, and empty ones, count.
bool IsContainRect(const GT::CRectT<long>& outer, const GT::CRectT<long>& inner, bool whole);
GT::CRectT<long> OffsetRect(const GT::CRectT<long>& rect, long dx, long dy);
// Lighter (darker) by percent of the headroom, and by at least 4096 where there is room.
CZulColor ToBright(const CZulColor& color, std::int16_t percent);
CZulColor ToDark(const CZulColor& color, std::int16_t percent);
// Filled and cut to the clip when one is given; nothing when the cut is empty.
void DrawFillRect(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect,
                  const CZulColor& color, const GT::CRectT<long>* clip);
// A one-pixel line including both end points.
void DrawSolidLine(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CPointT<long>& from,
                   const GT::CPointT<long>& to, const CZulColor& color);
// A one-pixel outline; with a clip, an edge the clip cuts is left out, so the frame stays open
// on the side where it continues beyond the clip.
void DrawFrameRect(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect,
                   const CZulColor& color, const GT::CRectT<long>* clip);
// Width 0 and height three halves of the writer's font size; false (size untouched) when the
// writer cannot say.
bool SetupTextSize(const CZulTextWriter& writer, GT::CSizeT<long>& size);

// --- The "none" coordinate -----------------------------------------------------------------
// A rectangle or point that does not exist carries this value in every coordinate. It is only
// ever written and compared, never computed with.
constexpr long kNoneCoordinate = -2147483647; // 0x80000001
inline GT::CPointT<long> NonePoint() { return {kNoneCoordinate, kNoneCoordinate}; }
inline GT::CRectT<long> NoneRect() { return {kNoneCoordinate, kNoneCoordinate, kNoneCoordinate, kNoneCoordinate}; }
inline bool IsNone(const GT::CPointT<long>& p) { return p.x == kNoneCoordinate && p.y == kNoneCoordinate; }
inline bool IsNone(const GT::CRectT<long>& r)
{
    return r.left == kNoneCoordinate && r.top == kNoneCoordinate && r.right == kNoneCoordinate &&
           r.bottom == kNoneCoordinate;
}

// --- Rounding ------------------------------------------------------------------------------
// a / b away from zero when not exact.
long RoundUpDivide(long a, long b);
long RoundUpGrid(long value, long step);
// a / b to the nearest, halves away from zero; b must not be 0.
long RoundOffDivide(long a, long b);
long RoundOffGrid(long value, long step);

// --- Scopes and timing ---------------------------------------------------------------------
// Sets a flag someone else owns for the scope; nested scopes keep it set until the outermost
// one ends.
class CFlagScope {
public:
    CFlagScope(bool& flag, bool enabled = true);
    virtual ~CFlagScope();
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& mFlag;
    bool mPrevious;
    bool mEnabled;
};

// A percentage that grows with the time something is held; the owner calls TimerOperate on
// every timer tick of its control.
class CTimerRateChanger {
public:
    CTimerRateChanger(std::int32_t interval, std::int32_t step, std::int32_t initialRate);
    virtual ~CTimerRateChanger() = default;

    // Back to the initial rate; the last time stays.
    virtual void Reset();
    // The rate reached 100.
    virtual void ArriveEnd() {}

    // The whole time since the last step counts, so a long pause moves several steps at once.
    void TimerOperate(CZulControl& control);

    std::int32_t GetRate() const { return mRate; }
    void SetRate(std::int32_t rate) { mRate = rate; }
    std::int64_t GetLastTime() const { return mLastTime; }
    void SetLastTime(std::int64_t time) { mLastTime = time; }

private:
    std::int32_t mInterval;
    std::int32_t mStep;
    std::int32_t mInitialRate;
    std::int32_t mRate;
    // The framework clock's own 64-bit value.
    std::int64_t mLastTime = 0;
};

// One "<tag>value</tag>" record of a line-oriented text file, read from the input stream or
// written to the output stream (one of them set). The format has one printf conversion.
template <class T> class CTagValueStreamer {
public:
    CTagValueStreamer(std::istream* in, std::ostream* out, std::string tag, std::string format)
        : mIn(in), mOut(out), mTag(std::move(tag)), mFormat(std::move(format))
    {
    }
    virtual ~CTagValueStreamer() = default;

    virtual void GetValue(long*) const {}
    virtual void SetValue(const long&) {}
    virtual void GetValue(std::string*) const {}
    virtual void SetValue(const std::string&) {}

    // Reads or writes the record and the one character after it. A number record answers
    // whether a number was read (true when only writing); a text record always true.
    bool Do();

private:
    std::istream* mIn;
    std::ostream* mOut;
    std::string mTag;
    std::string mFormat;
};

class CLongTagStreamer : public CTagValueStreamer<long> {
public:
    CLongTagStreamer(std::istream* in, std::ostream* out, const std::string& tag, const std::string& format,
                     long* variable)
        : CTagValueStreamer<long>(in, out, tag, format), mValue(variable)
    {
    }
    void GetValue(long* value) const override { *value = *mValue; }
    void SetValue(const long& value) override { *mValue = value; }
    using CTagValueStreamer<long>::GetValue;
    using CTagValueStreamer<long>::SetValue;

private:
    long* mValue;
};

class CTextTagStreamer : public CTagValueStreamer<std::string> {
public:
    CTextTagStreamer(std::istream* in, std::ostream* out, const std::string& tag, const std::string& format,
                     std::string* variable)
        : CTagValueStreamer<std::string>(in, out, tag, format), mValue(variable)
    {
    }
    void GetValue(std::string* value) const override;
    void SetValue(const std::string& value) override;
    using CTagValueStreamer<std::string>::GetValue;
    using CTagValueStreamer<std::string>::SetValue;

private:
    std::string* mValue;
};

// Text out to a stream, plain or printf-style.
class CReportStream {
public:
    explicit CReportStream(std::ostream& out) : mOut(out) {}
    void Out(const std::string& text);
    void Out(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::ostream& mOut;
};

extern template class CTagValueStreamer<long>;
extern template class CTagValueStreamer<std::string>;

} // namespace U
