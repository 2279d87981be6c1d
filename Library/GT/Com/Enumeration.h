#pragma once
// Validated enumerations: a value that can only hold an id its name table
// names. An enumeration class derives from CEnumeration of itself and gives
// its names, in table order, through a static NameEntries():
//
//   class CCurveType : public GT::CEnumeration<CCurveType> {
//   public:
//       using CEnumeration::CEnumeration;
//       enum EId { Lin = 0, Log = 1, Spl = 2 };
//       static std::vector<std::pair<int, std::string>> NameEntries() {
//           return {{Lin, "LIN"}, {Log, "LOG"}, {Spl, "SPL"}};
//       }
//   };
//
// The table (with the default pair (-1, "")) is built on first use, so
// constants of an enumeration may be defined in any source file.

#include "Library/GT/Com/RangedNumber.h"
#include "Library/GT/Com/StringTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GT {

template<class T>
class IEnumeration : public IRangedNumber<T> {
public:
    using IRangedNumber<T>::Create;
    virtual std::unique_ptr<IRangedNumber<T>> Create(const std::string& name) const = 0;
};

// The description of an enumeration over its name table. The bounds are the
// first and last ids in table order, not the smallest and largest.
class CEnumerationDescription : public IRangedNumberDescription<int> {
public:
    class CIterator : public IIterator<int> {
    public:
        explicit CIterator(const CStringTable& names) : mNames(names) {}
        bool HasNext() override { return mPosition < mNames.GetCount(); }
        int Next() override { return mNames.GetEntry(mPosition++).first; }

    private:
        const CStringTable& mNames;
        int mPosition = 0;
    };

    explicit CEnumerationDescription(const CStringTable& names) : mNames(names) {}

    int GetLowerBound() const override;
    int GetUpperBound() const override;
    int GetResolution() const override { return 1; }
    std::unique_ptr<IIterator<int>> Instances() const override;
    std::string ToString(int id) const override { return mNames.ToString(id); }

private:
    const CStringTable& mNames;
};

template<class T>
class CEnumeration : public IEnumeration<int> {
public:
    // The first table entry's id.
    CEnumeration() : mValue(GetDescription().GetLowerBound()) {}

    CEnumeration(int id) : mValue(id) {
        if (!Verify(id)) {
            ThrowRangeError();
        }
    }

    // A name not in the table gives -1, which is never valid.
    CEnumeration(const std::string& name) : CEnumeration(Names().ToId(name)) {}
    CEnumeration(const char* name) : CEnumeration(std::string(name != nullptr ? name : "")) {}

    CEnumeration(const CEnumeration& other) : IEnumeration<int>(other), mValue(other.mValue) {}
    CEnumeration& operator=(const CEnumeration& other) {
        mValue = other.mValue;
        return *this;
    }

    std::unique_ptr<IRangedNumber<int>> Create(int id) const override {
        return std::make_unique<CEnumeration<T>>(id);
    }

    std::unique_ptr<IRangedNumber<int>> Create(const std::string& name) const override {
        return std::make_unique<CEnumeration<T>>(name);
    }

    // Values of another kind, or this object itself, are ignored silently.
    IRangedNumber<int>& Assign(const IRangedNumber<int>& other) override {
        const auto* same = dynamic_cast<const CEnumeration<T>*>(&other);
        if (same != nullptr && same != this) {
            mValue = same->mValue;
        }
        return *this;
    }

    int GetValue() const override { return mValue; }

    std::string ToString() const override { return GetDescription().ToString(GetValue()); }

    const CEnumerationDescription& GetDescription() const override { return Description(); }

    bool Verify(int id) const override { return !Names().ToString(id).empty(); }

    static const CStringTable& Names() {
        static const CStringTable names(T::NameEntries(), std::make_pair(-1, std::string()));
        return names;
    }

    static const CEnumerationDescription& Description() {
        static const CEnumerationDescription description(Names());
        return description;
    }

    friend bool operator==(const CEnumeration& a, const CEnumeration& b) { return a.mValue == b.mValue; }

private:
    [[noreturn]] static void ThrowRangeError() {
        const CEnumerationDescription& d = Description();
        throw IRangedNumber<int>::CError(d.GetLowerBound(), d.GetUpperBound());
    }

    std::int32_t mValue;
};

} // namespace GT
