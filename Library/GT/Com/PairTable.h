#pragma once
// A small table of pairs searched linearly in both directions. The last entry
// is always the default pair, which answers every lookup that finds nothing.

#include <utility>
#include <vector>

namespace GT {

template<class F, class S>
class CPairTable {
public:
    using Pair = std::pair<F, S>;

    CPairTable(const Pair* entries, long count, const Pair& defaultPair) {
        if (entries != nullptr && count > 0) {
            mEntries.assign(entries, entries + count);
        }
        mEntries.push_back(defaultPair);
    }

    CPairTable(const std::vector<Pair>& entries, const Pair& defaultPair) {
        Initialize(entries, defaultPair);
    }

    virtual ~CPairTable() = default;
    CPairTable(const CPairTable&) = default;
    CPairTable& operator=(const CPairTable&) = default;

    virtual void Initialize(const std::vector<Pair>& entries, const Pair& defaultPair) {
        mEntries = entries;
        mEntries.push_back(defaultPair);
    }

    // Entries of the table proper, not counting the default pair.
    long GetCount() const { return static_cast<long>(mEntries.size()) - 1; }

    // The earlier entry wins when two share a member; no match gives GetCount().
    long ToIndexFirst(const F& first) const {
        const long count = GetCount();
        for (long i = 0; i < count; ++i) {
            if (mEntries[static_cast<std::size_t>(i)].first == first) {
                return i;
            }
        }
        return count;
    }

    long ToIndexSecond(const S& second) const {
        const long count = GetCount();
        for (long i = 0; i < count; ++i) {
            if (mEntries[static_cast<std::size_t>(i)].second == second) {
                return i;
            }
        }
        return count;
    }

    const S& ToSecond(const F& first) const {
        return mEntries[static_cast<std::size_t>(ToIndexFirst(first))].second;
    }

    const F& ToFirst(const S& second) const {
        return mEntries[static_cast<std::size_t>(ToIndexSecond(second))].first;
    }

    // The pair at an index; GetCount() gives the default pair.
    const Pair& GetEntry(long index) const { return mEntries[static_cast<std::size_t>(index)]; }

private:
    std::vector<Pair> mEntries;
};

} // namespace GT
