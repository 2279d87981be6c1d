#pragma once
// The calls that changed files of the card, as the refusing volume shim tells them under
// QX_CHANGES_TELL ("change <n>: <call> <path>"): by their number, each with its call and path.
// Read from a program's output, where a line of the program's own may run into one of them; the
// call the shim killed the program before ("killed before change <n>: ...") is not among them.

#include <cstddef>
#include <map>
#include <regex>
#include <string>

namespace QxTest {

inline std::map<long, std::string> ShimChanges(const std::string& output)
{
    static const std::regex told("change ([0-9]+): ([^\n]*)");
    static const std::string killed = "killed before ";
    std::map<long, std::string> changes;
    for (auto at = std::sregex_iterator(output.begin(), output.end(), told); at != std::sregex_iterator(); ++at) {
        const std::size_t position = static_cast<std::size_t>(at->position());
        if (position < killed.size() || output.compare(position - killed.size(), killed.size(), killed) != 0) {
            changes[std::stol((*at)[1].str())] = (*at)[2].str();
        }
    }
    return changes;
}

} // namespace QxTest
