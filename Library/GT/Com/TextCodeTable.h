#pragma once
// The bilingual message catalogue: message codes to texts on an English and a
// Japanese page, and the page in use. Filled at start-up, read afterwards.

#include <map>
#include <string>

namespace GT {

class CTextCodeTable {
public:
    enum EPage { PageEnglish = 0, PageJapanese = 1, PageCount = 2 };

    CTextCodeTable() = default;

    // An unknown page is refused (false) and the current page stays.
    bool SetPage(EPage page);
    EPage GetPage() const { return mPage; }

    // Empties both pages; the current page stays.
    void Initialize();

    // Replaces any text the code had on that page. False for an unknown page.
    bool Add(EPage page, int code, const std::string& text);
    void Remove(EPage page, int code);

    // The page's text for the code, or an empty text; the other page is never
    // consulted, so a missing translation shows as an empty text.
    const std::string& ToText(EPage page, int code) const;
    const std::string& ToText(int code) const;

    // True when every code of page 0 also has an entry on page 1.
    bool ArePagesEquivalent() const;

private:
    static bool IsValidPage(EPage page) { return page >= PageEnglish && page < PageCount; }

    EPage mPage = PageEnglish;
    std::map<int, std::string> mEntries[PageCount];
};

} // namespace GT

// The process-wide catalogue, made empty on first call with page 0 current.
GT::CTextCodeTable* TextCodeTable();
