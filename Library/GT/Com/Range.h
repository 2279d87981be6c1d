#pragma once
// A half-open range [begin, end) of positions, values or iterators.

#include <algorithm>
#include <type_traits>
#include <utility>

namespace GT {

template<class T>
class CRange {
public:
    T begin{};
    T end{};

    CRange() = default;
    CRange(const T& b, const T& e) : begin(b), end(e) {}
    CRange(const CRange& other) = default;

    // Frame ranges become ranges of doubles without a cast at every call site.
    template<class U>
        requires(std::is_same_v<T, double> && std::is_same_v<U, long>)
    CRange(const CRange<U>& other)
        : begin(static_cast<double>(other.begin)), end(static_cast<double>(other.end)) {}

    CRange& operator=(const CRange& other) {
        CRange copy(other);
        Swap(copy);
        return *this;
    }

    void Swap(CRange& other) {
        using std::swap;
        swap(begin, other.begin);
        swap(end, other.end);
    }

    // Ranges that do not meet give (0, 0); ranges that only touch give the
    // empty range at the touching point, which callers use as a position.
    static CRange Intersection(const CRange& a, const CRange& b) {
        if (a.end < b.begin || b.end < a.begin) {
            return CRange();
        }
        return CRange(std::max(a.begin, b.begin), std::min(a.end, b.end));
    }

    // An empty range (x, x) counts as included only strictly inside.
    bool Includes(const CRange& o) const {
        return begin <= o.begin && o.begin < end && begin < o.end && o.end <= end;
    }

    friend bool operator==(const CRange& a, const CRange& b) {
        return a.begin == b.begin && a.end == b.end;
    }
};

} // namespace GT
