/*
 * Implements the base output's printf formatting and line indentation, and the DoWrite hooks
 * through which each sink stores or streams the indented text.
 */
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include "GE/Zul/FrameWork/ZulString.h"

#include <cstdarg>

void CZulTextOut::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Write(text);
}

void CZulTextOut::Write(const std::string& text)
{
    // mAtLineStart carries over between calls, so the indent goes before the first character of
    // each line even when a line is written in pieces. With indent "  ", writing "a\nb" gives "
    // a\n  b".
    std::string out;
    out.reserve(text.size() + mIndent.size());
    for (char c : text) {
        if (mAtLineStart) {
            out += mIndent;
        }
        out += c;
        mAtLineStart = c == '\n';
    }
    DoWrite(out);
}

void CZulTextOut::Indent(int delta)
{
    // Shrinking below zero clamps to no indent: an indent of 2 with delta -4 gives 0.
    const long length = static_cast<long>(mIndent.size()) + delta;
    mIndent.assign(length > 0 ? static_cast<std::string::size_type>(length) : 0, ' ');
}

int CZulTextOut::Dialog(EDialogType, const std::string&, EDialogIcon)
{
    return 0;
}

void CZulTextOut::DoWrite(const std::string&) {}

void CZulTextOutBuffer::Flush(CZulTextOut* target)
{
    if (target != nullptr && !mText.empty()) {
        // Taken out first, so a target that writes back into this buffer cannot loop.
        const std::string text = std::move(mText);
        mText.clear();
        target->Write(text);
    }
    mText.clear();
}

void CZulTextOutBuffer::DoWrite(const std::string& text)
{
    mText = text;
}

void CZulTextOutStringStream::DoWrite(const std::string& text)
{
    static_cast<std::ostringstream&>(*this) << text;
}

void CZulTextOutFStream::DoWrite(const std::string& text)
{
    static_cast<std::ofstream&>(*this) << text;
}
