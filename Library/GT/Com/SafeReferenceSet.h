#pragma once
// A set of listeners held by weak references, higher priorities first and equal
// priorities in the order added. It never keeps a listener alive; listeners that
// have gone are skipped, and removed when Add walks past them. No lock of its own.

#include "Library/GT/Com/Iterator.h"

#include <functional>
#include <map>
#include <memory>

namespace GT {

template<class T>
class CSafeReferenceSet {
    using CEntries = std::multimap<int, std::weak_ptr<T>, std::greater<int>>;

public:
    class CIterator : public IIterator<std::shared_ptr<T>> {
    public:
        CIterator(typename CEntries::const_iterator begin, typename CEntries::const_iterator end)
            : mCurrent(begin), mEnd(end)
        {
            SkipExpired();
        }

        bool HasNext() override { return mCurrent != mEnd; }

        // Null when the listener went between HasNext() and this call.
        std::shared_ptr<T> Next() override
        {
            const auto entry = mCurrent;
            ++mCurrent;
            SkipExpired();
            return entry->second.lock();
        }

    private:
        void SkipExpired()
        {
            while (mCurrent != mEnd && mCurrent->second.expired())
                ++mCurrent;
        }

        typename CEntries::const_iterator mCurrent;
        typename CEntries::const_iterator mEnd;
    };

    // A listener already in the set keeps its place and its first priority.
    void Add(std::weak_ptr<T> listener, int priority)
    {
        const std::shared_ptr<T> object = listener.lock();
        for (auto entry = mEntries.begin(); entry != mEntries.end();) {
            const std::shared_ptr<T> known = entry->second.lock();
            if (!known) {
                entry = mEntries.erase(entry);
                continue;
            }
            if (object && known.get() == object.get())
                return;
            ++entry;
        }
        // A multimap puts a new key after the equal ones already there.
        mEntries.emplace(priority, std::move(listener));
    }

    bool IsEmpty() const
    {
        for (const auto& entry : mEntries)
            if (!entry.second.expired())
                return false;
        return true;
    }

    std::unique_ptr<CIterator> CreateIterator() const
    {
        return std::make_unique<CIterator>(mEntries.begin(), mEntries.end());
    }

private:
    CEntries mEntries;
};

} // namespace GT
