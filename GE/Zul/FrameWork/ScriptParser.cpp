/*
 * Reads tags and contents one byte at a time from the stream. GetTag skips text to the next '<',
 * returns what lies before '>', drops comments and records the tag. GetContent then collects the
 * text up to that tag's matching close tag, counting nested tags of the same name.
 */
#include "GE/Zul/FrameWork/ScriptParser.h"

namespace {

bool EndsWith(const std::string& text, const char* tail)
{
    const std::string t(tail);
    // False for a text shorter than the tail, so compare never gets an out-of-range start.
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

} // namespace

bool CScriptParser::ReadChar(char& c)
{
    const int v = mIn.get();
    if (v == std::char_traits<char>::eof()) {
        return false;
    }
    c = static_cast<char>(v);
    return true;
}

const std::string& CScriptParser::GetTag(std::string& tag)
{
    for (;;) {
        tag.clear();
        char c = 0;
        bool open = false;
        while (ReadChar(c)) {
            if (c == '<') {
                open = true;
                break;
            }
        }
        // End of input: the empty tag tells the caller to stop.
        if (!open) {
            tag.clear();
            mLastTag.clear();
            return tag;
        }
        bool closed = false;
        while (ReadChar(c)) {
            if (c == '>') {
                closed = true;
                break;
            }
            tag += c;
        }
        // A tag beginning "!--" is a comment; it is skipped and the loop looks for the next tag.
        if (tag.compare(0, 3, "!--") == 0) {
            // A comment may hold ">": it ends only at "-->" ("<!-->" already ends with "--").
            bool more = closed;
            while (more && !EndsWith(tag, "--")) {
                more = false;
                while (ReadChar(c)) {
                    if (c == '>') {
                        more = true;
                        break;
                    }
                    tag += c;
                }
            }
            if (!more) {
                // Cut off by the end of the input.
                tag.clear();
                mLastTag.clear();
                return tag;
            }
            continue;
        }
        mLastTag = tag;
        return tag;
    }
}

const std::string& CScriptParser::GetContent(std::string& content)
{
    content.clear();
    // For tag midiIn the marks are <midiIn> and </midiIn>; a nested <midiIn> raises depth so its
    // own close tag stays in the content.
    const std::string openMark = "<" + mLastTag + ">";
    const std::string closeMark = "</" + mLastTag + ">";
    int depth = 0;
    char c = 0;
    std::string piece;
    for (;;) {
        bool open = false;
        while (ReadChar(c)) {
            if (c == '<') {
                open = true;
                break;
            }
            // Text outside markup is copied with its bytes unchanged.
            content += c;
        }
        if (!open) {
            return content;
        }
        piece.assign(1, '<');
        bool closed = false;
        while (ReadChar(c)) {
            piece += c;
            if (c == '>') {
                closed = true;
                break;
            }
        }
        if (!closed) {
            // Markup cut off by the end of the input is dropped.
            return content;
        }
        // Only the close mark at depth zero ends the content, and it is left out of it; the stream
        // then stands just after it.
        if (piece == closeMark) {
            if (depth == 0) {
                return content;
            }
            --depth;
            content += piece;
        } else if (piece == openMark) {
            ++depth;
            content += piece;
        } else if (piece.compare(0, 4, "<!--") == 0) {
            while (!EndsWith(piece, "-->")) {
                bool more = false;
                while (ReadChar(c)) {
                    piece += c;
                    if (c == '>') {
                        more = true;
                        break;
                    }
                }
                if (!more) {
                    return content;
                }
            }
        } else {
            // Any other markup, other tags included, is kept verbatim for the caller to parse.
            content += piece;
        }
    }
}
