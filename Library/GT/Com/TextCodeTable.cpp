/*
 * Keeps one code-to-text map per page. Add and Remove edit a named page, while ToText(code) reads
 * the current page chosen by SetPage. An unknown page is rejected or ignored before any array
 * index is used.
 */
#include "Library/GT/Com/TextCodeTable.h"

namespace GT {

namespace {

// A function-local static, so a missing text can be returned by a reference that stays valid.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

} // namespace

bool CTextCodeTable::SetPage(EPage page) {
    if (!IsValidPage(page)) {
        return false;
    }
    mPage = page;
    return true;
}

void CTextCodeTable::Initialize() {
    for (auto& entries : mEntries) {
        entries.clear();
    }
}

bool CTextCodeTable::Add(EPage page, int code, const std::string& text) {
    if (!IsValidPage(page)) {
        return false;
    }
    mEntries[page][code] = text;
    return true;
}

void CTextCodeTable::Remove(EPage page, int code) {
    if (IsValidPage(page)) {
        mEntries[page].erase(code);
    }
}

const std::string& CTextCodeTable::ToText(EPage page, int code) const {
    if (!IsValidPage(page)) {
        return EmptyText();
    }
    const auto& entries = mEntries[page];
    const auto it = entries.find(code);
    return it != entries.end() ? it->second : EmptyText();
}

const std::string& CTextCodeTable::ToText(int code) const {
    return ToText(mPage, code);
}

// Checks one direction only: codes present on page 1 but absent from page 0 do not make this
// false.
bool CTextCodeTable::ArePagesEquivalent() const {
    for (const auto& entry : mEntries[PageEnglish]) {
        if (mEntries[PageJapanese].count(entry.first) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace GT

GT::CTextCodeTable* TextCodeTable() {
    static GT::CTextCodeTable table;
    return &table;
}
