/*
 * Looks up the program's own texts by key. A string-list item's key is built as "list.item". When
 * the user prefers Japanese, the Japanese file is searched first, and the English file is searched
 * when that fails. Each lookup reads the file again from its start, and nothing is cached.
 */
#include "GE/LibLinux/Utility/UResourceStrings.h"

#include "GE/LibLinux/Utility/UFileUtils.h"
#include "Platform/Ui/Desktop.h"

#include <fstream>

namespace {

// Returns the first line that starts with the key followed directly by '=', with a trailing CR
// dropped so CR LF files match. Key "1.2" does not match "1.20=x". An unopenable file gives false.
bool Find(const std::string& file, const std::string& key, std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
            text = line.substr(key.size() + 1);
            return true;
        }
    }
    return false;
}

} // namespace

bool UResourceStrings::IsJapanese()
{
    return Platform::Ui::PrefersJapanese();
}

std::string UResourceStrings::Get(int list, int item)
{
    return Get(std::to_string(list) + "." + std::to_string(item));
}

std::string UResourceStrings::Get(const std::string& key)
{
    const std::string folder = UFileUtils::ResourceFolder();
    if (folder.empty() || key.empty())
        return std::string();
    std::string text;
    if (IsJapanese() && Find(folder + "/Strings.ja.txt", key, text))
        return text;
    Find(folder + "/Strings.txt", key, text);
    return text;
}
