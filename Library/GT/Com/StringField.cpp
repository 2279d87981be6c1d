/*
 * Splits text by copying it into an owned buffer, writing a NUL over the first byte of each
 * separator and keeping a pointer to each field's start. Fields therefore need no allocation of
 * their own and stay valid only until the next Parse. Each constructor sets the separator mode and
 * then parses; SetSeparator alone does not re-split text already parsed. A single separator byte
 * is kept in mSeparator, while string and character lists become mSeparators, with mSeparator set
 * to kUseStrings.
 */
#include "Library/GT/Com/StringField.h"

#include <cstring>

namespace GT {

CStringField::CStringField(const char* text, char separator, bool merge) {
    SetSeparator(separator, merge);
    Parse(text);
}

CStringField::CStringField(const std::string& text, char separator, bool merge) {
    SetSeparator(separator, merge);
    Parse(text);
}

CStringField::CStringField(const char* text, const std::vector<std::string>& separators, bool merge) {
    SetSeparator(separators, merge);
    Parse(text);
}

CStringField::CStringField(const std::string& text, const std::vector<std::string>& separators, bool merge) {
    SetSeparator(separators, merge);
    Parse(text);
}

CStringField::CStringField(const char* text, const std::vector<char>& separators, bool merge) {
    SetSeparator(separators, merge);
    Parse(text);
}

CStringField::CStringField(const std::string& text, const std::vector<char>& separators, bool merge) {
    SetSeparator(separators, merge);
    Parse(text);
}

CStringField::CStringField(const char* text, const std::string& separator, bool merge) {
    SetSeparator(separator, merge);
    Parse(text);
}

CStringField::CStringField(const std::string& text, const std::string& separator, bool merge) {
    SetSeparator(separator, merge);
    Parse(text);
}

void CStringField::SetSeparator(char separator, bool merge) {
    mSeparator = static_cast<signed char>(separator);
    mSeparators.clear();
    mJoinSeparator = merge;
}

void CStringField::SetSeparator(const std::vector<std::string>& separators, bool merge) {
    mSeparator = kUseStrings;
    mSeparators = separators;
    mJoinSeparator = merge;
}

// Each character becomes a one-character string, so the list of ',' and ';' behaves like the
// strings "," and ";".
void CStringField::SetSeparator(const std::vector<char>& separators, bool merge) {
    mSeparator = kUseStrings;
    mSeparators.clear();
    for (char c : separators) {
        mSeparators.emplace_back(1, c);
    }
    mJoinSeparator = merge;
}

void CStringField::SetSeparator(const std::string& separator, bool merge) {
    mSeparator = kUseStrings;
    mSeparators.assign(1, separator);
    mJoinSeparator = merge;
}

// String separators are tried in list order and the first prefix match wins: with "-" listed
// before "--", the text "--" yields length 1.
int CStringField::GetSeparatorLength(const char* p) const {
    if (mSeparator != kUseStrings) {
        return static_cast<signed char>(*p) == mSeparator ? 1 : 0;
    }
    for (const std::string& s : mSeparators) {
        // An empty separator matches with length 0 and ends the search.
        if (std::strncmp(p, s.c_str(), s.size()) == 0) {
            return static_cast<int>(s.size());
        }
    }
    return 0;
}

void CStringField::Parse(const std::string& text) {
    Parse(text.c_str());
}

// With ',' the text "a,b,,c" gives "a", "b", "", "c", and with merge it gives "a", "b", "c"; "a,"
// ends in an empty field that points at the terminator.
void CStringField::Parse(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    const std::size_t length = std::strlen(text);
    mFields.clear();
    // One extra byte for the terminator, so the last field also ends in NUL.
    mBuffer = std::make_unique<char[]>(length + 1);
    std::memcpy(mBuffer.get(), text, length + 1);

    char* const buffer = mBuffer.get();
    auto isEscape = [&](std::size_t at) {
        return buffer[at] == '\\' && at + 1 < length && (buffer[at + 1] == '"' || buffer[at + 1] == '\\');
    };

    std::size_t i = 0;
    // The first field always starts at the text, so there is never less than one field.
    mFields.push_back(buffer);
    while (i < length) {
        // A separator inside quotes is passed over, so x,"y,z",w gives x, "y,z", w; an unclosed
        // quote runs to the end of the text.
        if (buffer[i] == '"') {
            ++i;
            while (i < length && buffer[i] != '"') {
                i += isEscape(i) ? 2 : 1;
            }
            if (i < length) {
                ++i; // past the closing quote
            }
        } else if (isEscape(i)) {
            // Moves onto the escaped character, which the separator test below then steps over, so
            // \" never opens a quoted part.
            ++i;
        }

        // After a quoted part, i may already be at the end of the text.
        const int n = (i < length) ? GetSeparatorLength(buffer + i) : 0;
        if (n > 0) {
            buffer[i] = '\0';
            i += static_cast<std::size_t>(n);
            // With merge, further separators right after the first are skipped, so no empty field
            // appears between them.
            if (mJoinSeparator) {
                int more = 0;
                while (i < length && (more = GetSeparatorLength(buffer + i)) > 0) {
                    i += static_cast<std::size_t>(more);
                }
            }
            mFields.push_back(buffer + i);
        } else {
            ++i;
        }
    }
}

const char* CStringField::Get(int i, const char* def) const {
    // Indexes below 0, or at or above GetCount(), give def.
    if (i < 0 || i >= GetCount()) {
        return def;
    }
    return mFields[static_cast<std::size_t>(i)];
}

} // namespace GT
