#pragma once
// The program's own short texts (menu items, titles), kept in the resources as "list.item=text"
// lines: Strings.txt in English and Strings.ja.txt in Japanese, both UTF-8.

#include <string>

class UResourceStrings {
public:
    // The text of the item in the user's language, or the English one; empty when neither has it.
    static std::string Get(int list, int item);
    // Whether the user's first language is Japanese.
    static bool IsJapanese();
};
