/*
 * Runs the platform open dialog with a filter built from extension patterns and file type codes,
 * plus a "show all" check box. Ask stores the patterns and types in members and installs a filter
 * that copies the box's current state into mSelectAll and then calls Passes. Passes lets through
 * folders, any name MatchesPattern accepts, and files whose type code is listed. The box's final
 * state stays in mSelectAll after the dialog closes.
 */
#include "GE/LibLinux/PP_Supports/CustomFilterChooser.h"

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/TextCodeTable.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/FileChooser.h"

#include <cctype>

namespace {

char Upper(char c)
{
    // Converting to unsigned char first keeps toupper defined for bytes above 0x7F, such as
    // Shift_JIS lead bytes.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool EndsWithIgnoringCase(const std::string& name, const std::string& suffix)
{
    // A suffix longer than the name cannot match; an empty suffix matches any name.
    if (suffix.size() > name.size())
        return false;
    const std::size_t start = name.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (Upper(name[start + i]) != Upper(suffix[i]))
            return false;
    }
    return true;
}

} // namespace

// The item ID and check box number are only stored; nothing shown here reads them.
CCustomFilterChooser::CCustomFilterChooser(short customItemsId, int checkBoxItem)
    : mCustomItemsId(customItemsId), mCheckBoxItem(checkBoxItem), mJapanese(false)
{
    const GT::CTextCodeTable* table = TextCodeTable();
    // The message language is fixed once, from the text code table's page; a null table means
    // English.
    mJapanese = table && table->GetPage() == GT::CTextCodeTable::PageJapanese;
}

CCustomFilterChooser::~CCustomFilterChooser() = default;

std::string CCustomFilterChooser::CheckBoxTitle(bool japanese)
{
    // "すべてのファイルを表示" in Shift_JIS: the box says what ticking it does.
    static const std::string kJapanese =
        "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x95\x5C\x8E\xA6";
    return japanese ? kJapanese : std::string("Show all files");
}

void CCustomFilterChooser::SetTexts(const std::string& title, const std::string& filterName)
{
    mTitle = title;
    mFilterName = filterName;
}

bool CCustomFilterChooser::MatchesPattern(const std::string& name, const std::string& rawPattern)
{
    // Patterns longer than 255 bytes are cut to their first 254.
    const std::string pattern = rawPattern.size() > 255 ? rawPattern.substr(0, 254) : rawPattern;
    // First rule, case ignored: "song.MID" matches ".mid".
    if (!pattern.empty() && EndsWithIgnoringCase(name, pattern))
        return true;
    // Second rule, matched from the name's last dot; a name without a dot fails here.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::size_t n = dot;
    std::size_t p = 0;
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            // A trailing "*" accepts the rest of the name.
            if (p + 1 == pattern.size())
                return true;
            // "*" uses up its following pattern character too and skips the name to that
            // character, case ignored. For ".*d" against "a.mid": "." matches at index 1, the skip
            // finds "d" at index 4, the pattern ends, and the result is true.
            const char x = pattern[p + 1];
            while (n < name.size() && Upper(name[n]) != Upper(x))
                ++n;
            if (n == name.size())
                return false;
            ++n;
            p += 2;
            continue;
        }
        // Plain characters must match exactly, with case counting here, unlike the suffix rule and
        // the "*" skip.
        if (n == name.size() || name[n] != pattern[p])
            return false;
        ++n;
        ++p;
    }
    // Running out of pattern is a match even when name characters remain: ".m" accepts "a.mid".
    return true;
}

bool CCustomFilterChooser::Passes(const std::string& name, const std::string& path) const
{
    // Checked in order: show-all, folders, patterns, then type codes.
    if (mSelectAll)
        return true;
    if (GT::IsDirectoryValid(path))
        return true;
    for (const std::string& pattern : mPatterns) {
        if (MatchesPattern(name, pattern))
            return true;
    }
    unsigned long creator = 0;
    unsigned long type = 0;
    // Type codes are read only when some are listed; a file whose codes cannot be read passes only
    // through a pattern.
    if (!mFileTypes.empty() && GT::GetFileCreatorType(path, creator, type)) {
        for (unsigned long t : mFileTypes) {
            if (t == type)
                return true;
        }
    }
    return false;
}

bool CCustomFilterChooser::Ask(const std::vector<unsigned long>& types, const std::vector<std::string>& patterns,
                               GT::FSSpec& outFile, const GT::FSSpec* defaultLocation, bool selectAll)
{
    // Set before the dialog opens, so the filter starts from the caller's choice.
    mSelectAll = selectAll;
    Platform::Ui::SOpenFileRequest request;
    request.title = mTitle;
    request.filterName = mFilterName;
    if (defaultLocation)
        request.folder = GT::IsDirectoryValid(defaultLocation->mPath) ? defaultLocation->mPath : std::string();
    // With neither types nor patterns there is no check box and no filter, and mFileTypes and
    // mPatterns keep their contents from the previous call.
    if (!types.empty() || !patterns.empty()) {
        mFileTypes = types;
        mPatterns = patterns;
        request.checkBoxText = Draw::ShiftJisToUtf8(CheckBoxTitle(mJapanese));
        request.checkBoxTicked = selectAll;
    }
    std::string chosen;
    // The dialog keeps the box's state in the request; the filter follows it.
    auto* requestPtr = &request;
    if (!types.empty() || !patterns.empty()) {
        // The filter reaches the request through a pointer to this local, so it is only valid
        // while AskOpenFile runs, and the request outlives that call.
        request.filter = [this, requestPtr](const std::string& name, const std::string& path) {
            mSelectAll = requestPtr->checkBoxTicked;
            return Passes(name, path);
        };
    }
    const bool accepted = Platform::Ui::AskOpenFile(request, chosen);
    // The box's final state is kept for IsSelectAll even when the user cancels.
    mSelectAll = request.checkBoxTicked;
    if (accepted)
        outFile.mPath = chosen;
    return accepted;
}

bool CCustomFilterChooser::AskOpenOneFile(const std::vector<unsigned long>& types,
                                          const std::vector<std::string>& patterns, GT::FSSpec& outFile,
                                          const GT::FSSpec& defaultLocation, bool selectAll)
{
    return Ask(types, patterns, outFile, &defaultLocation, selectAll);
}

bool CCustomFilterChooser::AskOpenOneFile(const std::vector<unsigned long>& types,
                                          const std::vector<std::string>& patterns, GT::FSSpec& outFile,
                                          bool selectAll)
{
    // Without a location the request's folder stays at its default.
    return Ask(types, patterns, outFile, nullptr, selectAll);
}
