/*
 * Edits one preferences text held in memory: "[tag]" headings start sections, and section lines
 * read "name = v1, v2, ...". All state is static and shared. sData holds the text, sCurrPos is the
 * scanning cursor, sTagPos is where the current section's lines begin, and sParamPos is just after
 * the current parameter's "=". The calls must come in order: load (or start empty), SeekTag,
 * SeekParam, then get or set values by 0-based index. Every edit inserts or erases in sData
 * directly, and SaveFile writes the text back. StPreference ties loading, and then saving plus
 * cleanup, to a scope.
 */
#include "GE/LibLinux/Utility/UPreference.h"

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Platform/Files/Folders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// This is true once a file is loaded or text is inserted, even when the text is empty.
bool UPreference::sHasData = false;
std::string UPreference::sData;
long UPreference::sCurrPos = 0;
long UPreference::sTagPos = 0;
// Set by SeekParam to the position just after the parameter's "=". Value indexes count commas from
// here.
long UPreference::sParamPos = 0;
// Getters return this string by reference, so each later read overwrites what an earlier caller
// holds.
std::string UPreference::sWorkString;

namespace {

// The limit applied to tags, names, read strings and defaults.
constexpr std::size_t kMaxStringLength = 255;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool HasLineEnd(const void* data, long length)
{
    const char* bytes = static_cast<const char*>(data);
    // Null data or a length of 0 or less counts as having no line end.
    return data != nullptr && length > 0 && std::any_of(bytes, bytes + length, IsLineEnd);
}

// Decimal text with an optional sign, within the given range; anything else is no number.
bool ParseDecimal(const std::string& text, long low, long high, long& value)
{
    if (text.empty())
        return false;
    // One leading sign is accepted. A sign alone, blanks or any other non-digit makes the text no
    // number.
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return false;
    }
    errno = 0;
    const long parsed = std::strtol(text.c_str(), nullptr, 10);
    // For example, "40000" parses as a long but fails the INT16 range used by GetComponents.
    if (errno == ERANGE || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

} // namespace

std::string UPreference::PreferencesFolder()
{
    const std::string folder = Platform::Files::UserConfigFolder();
    // Only an absolute folder is accepted.
    return !folder.empty() && folder.front() == '/' ? folder : std::string();
}

int UPreference::LoadFile(const std::string& name)
{
    const std::string folder = PreferencesFolder();
    // kFolderNotFound and kFileNotFound let the caller tell a missing folder from a missing file.
    if (folder.empty() || !GT::IsDirectoryValid(folder))
        return kFolderNotFound;
    GT::FSSpec spec{folder + "/" + name};
    if (!GT::IsFileValid(spec.mPath))
        return kFileNotFound;
    return LoadFile(spec);
}

int UPreference::LoadFile(const GT::FSSpec& file)
{
    std::ifstream in(file.mPath, std::ios::binary);
    if (!in)
        return kFailed;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Oversized files, or files whose size cannot be read, fail and leave the current text as it
    // was.
    if (size < 0 || size > kMaxFileSize)
        return kFailed;
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(text.data(), size))
        return kFailed;
    // The held text is replaced only after the whole file has been read.
    sData = std::move(text);
    sHasData = true;
    return kNoError;
}

int UPreference::SaveFile(const std::string& name, unsigned long creator, unsigned long type)
{
    const std::string folder = PreferencesFolder();
    // The folder must exist or be made by MakeDirectory before anything is written.
    if (folder.empty() || !GT::MakeDirectory(folder, false))
        return kFolderNotFound;
    return SaveFile(GT::FSSpec{folder + "/" + name}, creator, type);
}

int UPreference::SaveFile(const GT::FSSpec& file, unsigned long, unsigned long)
{
    // Without data an empty file is written. The creator and type play no part.
    return GT::ReplaceFileContents(file.mPath, sHasData ? sData : std::string()) ? kNoError : kFailed;
}

void UPreference::CleanUp()
{
    if (!sHasData)
        return;
    sHasData = false;
    // Swapping with an empty string also releases the capacity.
    std::string().swap(sData);
    sCurrPos = sTagPos = sParamPos = 0;
}

// ---- scanning ----

void UPreference::SkipToNextLine()
{
    const long size = static_cast<long>(sData.size());
    // CR, LF and CRLF each end one line. For example, in "a\r\nb" the cursor moves from 0 to 3; at
    // the end of the text it stops there.
    while (sCurrPos < size && !IsLineEnd(sData[sCurrPos]))
        ++sCurrPos;
    if (sCurrPos >= size)
        return;
    if (sData[sCurrPos++] == '\r' && sCurrPos < size && sData[sCurrPos] == '\n')
        ++sCurrPos;
}

void UPreference::SkipWhiteSpace()
{
    const long size = static_cast<long>(sData.size());
    while (sCurrPos < size && IsBlank(sData[sCurrPos]))
        ++sCurrPos;
}

bool UPreference::SkipTo(char c)
{
    const long size = static_cast<long>(sData.size());
    // The search stays on the current line: a line end stops it without being consumed. On success
    // the cursor is just past `c`.
    while (sCurrPos < size && !IsLineEnd(sData[sCurrPos])) {
        if (sData[sCurrPos++] == c)
            return true;
    }
    return false;
}

bool UPreference::FindTo(char c)
{
    const long size = static_cast<long>(sData.size());
    // Unlike SkipTo, this search crosses line ends.
    while (sCurrPos < size) {
        if (sData[sCurrPos++] == c)
            return true;
    }
    return false;
}

bool UPreference::ReadTo(char c)
{
    // The text is collected up to `c`, a line end or the end of the text. On success the cursor is
    // just past `c`; otherwise it stays on the line end. Only the first 255 characters are kept,
    // though scanning goes on past them. For example, ReadTo('=') on "width = 12" gives "width",
    // with the cursor at " 12".
    sWorkString.clear();
    const long size = static_cast<long>(sData.size());
    bool found = false;
    while (sCurrPos < size) {
        const char ch = sData[sCurrPos];
        if (ch == c) {
            ++sCurrPos;
            found = true;
            break;
        }
        if (IsLineEnd(ch))
            break;
        if (sWorkString.size() < kMaxStringLength)
            sWorkString += ch;
        ++sCurrPos;
    }
    // Only trailing spaces are trimmed; tabs and leading blanks stay.
    while (!sWorkString.empty() && sWorkString.back() == ' ')
        sWorkString.pop_back();
    return found;
}

bool UPreference::Insert(long position, const void* data, long length)
{
    if (position < 0 || data == nullptr || length <= 0)
        return false;
    try {
        if (!sHasData) {
            // Without data the text starts empty before the insertion.
            sData.clear();
            sData.reserve(static_cast<std::size_t>(length));
        }
        const long size = static_cast<long>(sData.size());
        // A position past the end appends. For example, inserting at 50 into 10 bytes adds at 10.
        sData.insert(static_cast<std::size_t>(std::min(position, size)), static_cast<const char*>(data),
                     static_cast<std::size_t>(length));
        sHasData = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Both ends are inclusive, either order works, and the range is clipped to the text. For example,
// Delete(5, 2) on 4 bytes erases bytes 2 and 3.
void UPreference::Delete(long from, long to)
{
    if (!sHasData || from < 0 || to < 0)
        return;
    const long size = static_cast<long>(sData.size());
    long first = std::min(from, to);
    long last = std::max(from, to);
    if (first >= size)
        return;
    last = std::min(last, size - 1);
    sData.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

// ---- finding ----

namespace {

// A "[" that only blanks separate from the start of its line.
bool IsAtLineStart(const std::string& text, long position)
{
    long q = position - 1;
    while (q >= 0 && IsBlank(text[q]))
        --q;
    return q < 0 || IsLineEnd(text[q]);
}

// The next heading of any name at or after `from`, or the end of the text.
long NextHeading(const std::string& text, long from)
{
    const long size = static_cast<long>(text.size());
    for (long p = from; p < size; ++p) {
        if (text[p] == '[' && IsAtLineStart(text, p))
            return p;
    }
    return size;
}

} // namespace

bool UPreference::FindHeading(const std::string& tag, long from, long& at)
{
    if (!sHasData)
        return false;
    const long size = static_cast<long>(sData.size());
    const long length = static_cast<long>(tag.size());
    // Only "[" characters at a line start are tried. The name must match exactly, case included,
    // and be followed directly by "]", so the tag "Win" does not match "[Window]".
    for (long p = NextHeading(sData, std::max(from, 0L)); p < size; p = NextHeading(sData, p + 1)) {
        const long close = p + 1 + length;
        if (close < size && sData[close] == ']' && sData.compare(p + 1, length, tag) == 0) {
            at = p;
            return true;
        }
    }
    return false;
}

bool UPreference::SeekTag(const std::string& rawTag, bool create)
{
    const std::string tag = rawTag.substr(0, kMaxStringLength);
    long at = 0;
    if (FindHeading(tag, 0, at)) {
        sCurrPos = at;
        SkipToNextLine();
        // A heading on the unterminated last line gets its line end, so the section's first
        // parameter never lands on the heading's line.
        const long size = static_cast<long>(sData.size());
        // The text is not empty here because a heading was found, so size-1 is a valid index.
        if (sCurrPos == size && !IsLineEnd(sData[size - 1])) {
            if (!Insert(size, "\r\n", 2))
                return false;
            sCurrPos = size + 2;
        }
        sTagPos = sCurrPos;
        return true;
    }
    // A tag holding a line end or "]" could never be found again, so it is not created.
    if (!create || HasLineEnd(tag.data(), static_cast<long>(tag.size())) || tag.find(']') != std::string::npos)
        return false;
    const long end = static_cast<long>(sData.size());
    std::string heading;
    // This keeps the new heading off an unterminated last line.
    if (sHasData && end > 0 && !IsLineEnd(sData[end - 1]))
        heading = "\r\n";
    const long headingStart = end + static_cast<long>(heading.size());
    // The heading is followed by an empty line that becomes the section's body. For example, with
    // no data and the tag "Win", the text is "[Win]\r\n\r\n" and sTagPos is 7.
    heading += "[" + tag + "]\r\n\r\n";
    if (!Insert(end, heading.data(), static_cast<long>(heading.size())))
        return false;
    sCurrPos = headingStart;
    SkipToNextLine();
    sTagPos = sCurrPos;
    return true;
}

bool UPreference::SeekParam(const std::string& name, bool create)
{
    if (sHasData) {
        const long size = static_cast<long>(sData.size());
        // Lines are scanned from the section start until a line whose first non-blank is "[" or
        // the end of the text. Lines without "=" are skipped.
        sCurrPos = sTagPos;
        while (true) {
            SkipWhiteSpace();
            if (sCurrPos >= size || sData[sCurrPos] == '[')
                break;
            if (ReadTo('=') && sWorkString == name) {
                sParamPos = sCurrPos;
                return true;
            }
            SkipToNextLine();
        }
    }
    if (!create || name.empty() || name.size() > kMaxStringLength || name.find('=') != std::string::npos ||
        HasLineEnd(name.data(), static_cast<long>(name.size())))
        return false;
    // A new parameter becomes the section's first line. For example, "w" inserted at 10 gives "w =
    // \r\n" with sParamPos 13, just after the "=".
    const std::string line = name + " = \r\n";
    const long at = sHasData ? std::min(sTagPos, static_cast<long>(sData.size())) : 0;
    if (!Insert(at, line.data(), static_cast<long>(line.size())))
        return false;
    sTagPos = at;
    sParamPos = at + static_cast<long>(name.size()) + 2;
    return true;
}

bool UPreference::MoveToValue(unsigned short index, bool create)
{
    // Index n means after the n-th comma on the parameter's line. With `create`, each missing
    // comma is added as ", ". For example, "a = 1" at index 2 becomes "a = 1, , " with the cursor
    // at the end.
    sCurrPos = sParamPos;
    for (unsigned short i = 0; i < index; ++i) {
        if (SkipTo(','))
            continue;
        if (!create || !Insert(sCurrPos, ", ", 2))
            return false;
        sCurrPos += 2;
    }
    return true;
}

bool UPreference::SeekValue(unsigned short index, bool create)
{
    return sHasData && MoveToValue(index, create);
}

// ---- reading ----

long UPreference::GetValue(long defaultValue, unsigned short index)
{
    if (!sHasData || !MoveToValue(index, false))
        return defaultValue;
    // Leading blanks are skipped and ReadTo trims trailing spaces. An empty or non-numeric value
    // gives the default.
    SkipWhiteSpace();
    ReadTo(',');
    long value = defaultValue;
    return ParseDecimal(sWorkString, LONG_MIN, LONG_MAX, value) ? value : defaultValue;
}

const std::string& UPreference::GetString(const std::string* defaultValue, unsigned short index)
{
    if (!sHasData || !MoveToValue(index, false)) {
        sWorkString = defaultValue ? defaultValue->substr(0, kMaxStringLength) : std::string();
        return sWorkString;
    }
    SkipWhiteSpace();
    ReadTo(',');
    return sWorkString;
}

unsigned char UPreference::GetPString(std::string& out, const std::string* defaultValue, unsigned char size,
                                      unsigned short index)
{
    const std::string& text = GetString(defaultValue, index);
    // `size` counts a length byte, so at most size-1 characters are kept; size 0 gives an empty
    // string.
    out = text.substr(0, size > 0 ? size - 1u : 0u);
    return static_cast<unsigned char>(out.size());
}

void UPreference::GetComponents(std::int16_t* values, int count, unsigned short index)
{
    if (!sHasData || !MoveToValue(index, false))
        return;
    for (int i = 0; i < count; ++i) {
        SkipWhiteSpace();
        const bool more = ReadTo(',');
        long value = 0;
        // An empty component becomes 0. An unparsable or out-of-range component keeps the value
        // passed in, and components missing from the line leave the rest unchanged. For example,
        // "3, x" with {7, 8} gives {3, 8}.
        if (sWorkString.empty())
            values[i] = 0;
        else if (ParseDecimal(sWorkString, INT16_MIN, INT16_MAX, value))
            values[i] = static_cast<std::int16_t>(value);
        if (!more)
            break;
    }
}

void UPreference::GetPoint(SPoint& out, const SPoint* defaultValue, unsigned short index)
{
    out = defaultValue ? *defaultValue : SPoint{};
    // Points are stored as v then h; rectangles as top, left, bottom, right.
    std::int16_t values[2] = {out.v, out.h};
    GetComponents(values, 2, index);
    out = SPoint{values[0], values[1]};
}

void UPreference::GetRect(SRect& out, const SRect* defaultValue, unsigned short index)
{
    out = defaultValue ? *defaultValue : SRect{};
    std::int16_t values[4] = {out.top, out.left, out.bottom, out.right};
    GetComponents(values, 4, index);
    out = SRect{values[0], values[1], values[2], values[3]};
}

long UPreference::GetParamValue(const std::string& name, long defaultValue, unsigned short index)
{
    // A missing parameter gives the default without creating anything.
    return SeekParam(name, false) ? GetValue(defaultValue, index) : defaultValue;
}

const std::string& UPreference::GetParamString(const std::string& name, const std::string* defaultValue,
                                               unsigned short index)
{
    if (SeekParam(name, false))
        return GetString(defaultValue, index);
    sWorkString = defaultValue ? defaultValue->substr(0, kMaxStringLength) : std::string();
    return sWorkString;
}

unsigned char UPreference::GetParamPString(const std::string& name, std::string& out, const std::string* defaultValue,
                                           unsigned char size, unsigned short index)
{
    if (SeekParam(name, false))
        return GetPString(out, defaultValue, size, index);
    out = defaultValue ? defaultValue->substr(0, size > 0 ? size - 1u : 0u) : std::string();
    return static_cast<unsigned char>(out.size());
}

void UPreference::GetParamPoint(const std::string& name, SPoint& out, const SPoint* defaultValue, unsigned short index)
{
    if (SeekParam(name, false))
        GetPoint(out, defaultValue, index);
    else
        out = defaultValue ? *defaultValue : SPoint{};
}

void UPreference::GetParamRect(const std::string& name, SRect& out, const SRect* defaultValue, unsigned short index)
{
    if (SeekParam(name, false))
        GetRect(out, defaultValue, index);
    else
        out = defaultValue ? *defaultValue : SRect{};
}

// ---- writing ----

bool UPreference::SetData(const void* data, long length, unsigned short index)
{
    // Missing commas are created first. The old value, from its first non-blank up to the next
    // comma or line end, is then replaced. If the insertion fails, the old text is put back.
    if (!sHasData || HasLineEnd(data, length) || !MoveToValue(index, true))
        return false;
    SkipWhiteSpace();
    const long start = sCurrPos;
    const long size = static_cast<long>(sData.size());
    long end = start;
    while (end < size && sData[end] != ',' && !IsLineEnd(sData[end]))
        ++end;
    std::string previous = sData.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    if (end > start)
        Delete(start, end - 1);
    if (data != nullptr && length > 0 && !Insert(start, data, length)) {
        Insert(start, previous.data(), static_cast<long>(previous.size()));
        return false;
    }
    return true;
}

bool UPreference::SetValue(long value, unsigned short index)
{
    const std::string text = std::to_string(value);
    return SetData(text.data(), static_cast<long>(text.size()), index);
}

bool UPreference::SetString(const std::string* value, unsigned short index)
{
    if (value == nullptr)
        return SetData(nullptr, 0, index);
    const std::string text = value->substr(0, kMaxStringLength);
    return SetData(text.data(), static_cast<long>(text.size()), index);
}

bool UPreference::SetComponents(const std::int16_t* values, int count, unsigned short index)
{
    for (int i = 0; i < count; ++i) {
        // Components go to indexes index to index+count-1. The first failure stops the loop, and
        // components already written stay.
        if (!SetValue(values[i], static_cast<unsigned short>(index + i)))
            return false;
    }
    return true;
}

bool UPreference::SetPoint(const SPoint& point, unsigned short index)
{
    const std::int16_t values[2] = {point.v, point.h};
    return SetComponents(values, 2, index);
}

bool UPreference::SetRect(const SRect& rect, unsigned short index)
{
    const std::int16_t values[4] = {rect.top, rect.left, rect.bottom, rect.right};
    return SetComponents(values, 4, index);
}

bool UPreference::SetParamData(const std::string& name, const void* data, long length, unsigned short index)
{
    // The value is checked before SeekParam so that a refused value does not create an empty
    // parameter line.
    return !HasLineEnd(data, length) && SeekParam(name, true) && SetData(data, length, index);
}

bool UPreference::SetParamValue(const std::string& name, long value, unsigned short index)
{
    return SeekParam(name, true) && SetValue(value, index);
}

bool UPreference::SetParamString(const std::string& name, const std::string* value, unsigned short index)
{
    // This check comes first for the same reason as in SetParamData.
    if (value != nullptr && HasLineEnd(value->data(), static_cast<long>(value->size())))
        return false;
    return SeekParam(name, true) && SetString(value, index);
}

bool UPreference::SetParamPoint(const std::string& name, const SPoint& point, unsigned short index)
{
    return SeekParam(name, true) && SetPoint(point, index);
}

bool UPreference::SetParamRect(const std::string& name, const SRect& rect, unsigned short index)
{
    return SeekParam(name, true) && SetRect(rect, index);
}

const std::string& UPreference::GetLine(const std::string* defaultValue)
{
    if (!sHasData) {
        sWorkString = defaultValue ? defaultValue->substr(0, kMaxStringLength) : std::string();
        return sWorkString;
    }
    // Reads the rest of the parameter's line, commas included, up to its line end.
    sCurrPos = sParamPos;
    SkipWhiteSpace();
    ReadTo('\r');
    return sWorkString;
}

bool UPreference::SetLine(const std::string& value)
{
    // Everything after the "=" and its blanks, up to the line end, is replaced.
    if (!sHasData || value.size() > kMaxStringLength || HasLineEnd(value.data(), static_cast<long>(value.size())))
        return false;
    sCurrPos = sParamPos;
    SkipWhiteSpace();
    const long start = sCurrPos;
    const long size = static_cast<long>(sData.size());
    long end = start;
    while (end < size && !IsLineEnd(sData[end]))
        ++end;
    const std::string previous = sData.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    if (end > start)
        Delete(start, end - 1);
    if (!value.empty() && !Insert(start, value.data(), static_cast<long>(value.size()))) {
        Insert(start, previous.data(), static_cast<long>(previous.size()));
        return false;
    }
    return true;
}

// ---- removing ----

void UPreference::DeleteTag(const std::string& tag)
{
    long at = 0;
    // The search starts at sCurrPos, not at the top of the text. The heading and everything up to
    // the next heading or the end of the text are removed.
    if (!FindHeading(tag.substr(0, kMaxStringLength), sCurrPos, at))
        return;
    const long next = NextHeading(sData, at + 1);
    Delete(at, next - 1);
    sCurrPos = at;
}

void UPreference::DeleteParam(const std::string& name)
{
    if (!SeekParam(name, false))
        return;
    long lineStart = sParamPos;
    // The whole parameter line is removed, with its line end.
    while (lineStart > 0 && !IsLineEnd(sData[lineStart - 1]))
        --lineStart;
    sCurrPos = sParamPos;
    SkipToNextLine();
    if (sCurrPos > lineStart)
        Delete(lineStart, sCurrPos - 1);
    sCurrPos = lineStart;
}

void UPreference::DeleteValue(unsigned short index)
{
    if (!sHasData || !MoveToValue(index, false))
        return;
    const long start = sCurrPos;
    const long size = static_cast<long>(sData.size());
    long end = start;
    while (end < size && sData[end] != ',' && !IsLineEnd(sData[end]))
        ++end;
    // A value is removed with the comma after it. The last value is removed without a comma, so
    // the comma before it stays. For example, in "a = 1, 2, 3", index 1 gives "a = 1, 3" and index
    // 2 gives "a = 1, 2,".
    if (end < size && sData[end] == ',')
        Delete(start, end);
    else if (end > start)
        Delete(start, end - 1);
}

// ---- scope ----

StPreference::StPreference(const std::string& name, unsigned long creator, unsigned long type)
    : mName(name.substr(0, kMaxStringLength)), mCreator(creator), mType(type)
{
    // A failed load is ignored, so new text can be built from nothing.
    UPreference::LoadFile(mName);
}

StPreference::~StPreference()
{
    if (!mName.empty())
        UPreference::SaveFile(mName, mCreator, mType);
    else
        UPreference::SaveFile(mFileSpec, mCreator, mType);
    // The text is cleared after saving so that the next scope starts empty.
    UPreference::CleanUp();
}
