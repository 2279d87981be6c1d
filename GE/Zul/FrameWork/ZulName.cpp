/*
 * Splits dotted names: GetRelativeName strips a prefix and the dot after it, and GetSubName
 * returns a run of dot-separated components picked by start index and count.
 */
#include "GE/Zul/FrameWork/ZulName.h"

#include <vector>

bool CZulName::GetRelativeName(const CZulName& prefix, CZulName& rest) const
{
    // "ab.c" with prefix "ab" gives "c" and "ab" gives empty; "abc" and "ab." fail.
    if (compare(0, prefix.size(), prefix) != 0 || size() < prefix.size()) {
        return false;
    }
    if (size() == prefix.size()) {
        rest.clear();
        return true;
    }
    if ((*this)[prefix.size()] == '.' && size() > prefix.size() + 1) {
        rest = substr(prefix.size() + 1);
        return true;
    }
    return false;
}

CZulName CZulName::GetSubName(int start, int count) const
{
    if (count == 0 || start < 0) {
        return CZulName();
    }
    std::vector<long> bounds{-1};
    std::string::size_type pos = 0;
    for (;;) {
        const std::string::size_type dot = find('.', pos);
        if (dot == std::string::npos) {
            break;
        }
        bounds.push_back(static_cast<long>(dot));
        // Skipping two characters means a dot directly after a separator is not a separator:
        // "a..b" yields "a" and ".b".
        pos = dot + 2;
        if (pos >= size()) {
            break;
        }
    }
    bounds.push_back(static_cast<long>(size()));
    const long n = static_cast<long>(bounds.size());
    if (start > n - 2) {
        return CZulName();
    }
    // A count of -1, or one that runs past the end, takes every component through the last; e.g.
    // "a.b.c" has bounds {-1, 1, 3, 5}, and GetSubName(1, 1) gives from 2 to 3, that is "b".
    long last = start + static_cast<long>(count);
    if (count == -1 || last > n - 1) {
        last = n - 1;
    }
    const long from = bounds[static_cast<std::size_t>(start)] + 1;
    const long to = bounds[static_cast<std::size_t>(last)];
    if (to <= from) {
        return CZulName();
    }
    return CZulName(substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}
