#pragma once
// An ordered set kept in a vector: ascending by the order, no two equal keys.
// Code that inserts through the vector directly keeps that rule itself.

#include <algorithm>
#include <utility>
#include <vector>

namespace SL {

template <class T, class Less>
class CVectorSet : public std::vector<T> {
public:
    using Base = std::vector<T>;
    using typename Base::const_iterator;
    using typename Base::iterator;

    iterator lower_bound(const T& value) { return std::lower_bound(this->begin(), this->end(), value, Less()); }
    const_iterator lower_bound(const T& value) const
    {
        return std::lower_bound(this->begin(), this->end(), value, Less());
    }

    // An element with an equal key stays; the result then says nothing was inserted.
    std::pair<iterator, bool> insert(const T& value)
    {
        iterator position = lower_bound(value);
        if (position != this->end() && !Less()(value, *position)) {
            return {position, false};
        }
        return {Base::insert(position, value), true};
    }

    template <class InputIterator>
    void insert(InputIterator first, InputIterator last)
    {
        for (; first != last; ++first) {
            insert(*first);
        }
    }

    // Inserts directly after the hint when the value belongs there.
    iterator insert(iterator hint, const T& value)
    {
        if (hint != this->end() && Less()(*hint, value)) {
            iterator next = hint + 1;
            if (next == this->end() || Less()(value, *next)) {
                return Base::insert(next, value);
            }
        }
        return insert(value).first;
    }

    void swap(CVectorSet& other) { Base::swap(other); }
};

} // namespace SL
