#pragma once
// The program's own short texts (menu items, titles), kept in the resources as "key=text" lines,
// the key a string list's "list.item" or a name: Strings.txt in English and Strings.ja.txt in
// Japanese, both UTF-8.

#include <string>

class UResourceStrings {
public:
    // The text of the item in the user's language, or the English one; empty when neither has it.
    static std::string Get(int list, int item);
    static std::string Get(const std::string& key);
    // Whether the user's first language is Japanese.
    static bool IsJapanese();
};
