#pragma once
// A vector of shared pointers to T seen through virtual operations, and its
// implementation over a vector of shared pointers to a base I that it does not
// own. Elements are converted to T on access; an element that is empty or not
// a T is refused with std::bad_cast instead of being misread.

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "Library/SL/Com/PolymorphicIterator.h"

namespace SL {

// Sizes and indices are 32-bit; element access returns a T reference, while set, get and the
// insert overloads take or give shared pointers to T.
template <class T>
class IStlSharedPtrVector {
public:
    using size_type = std::uint32_t;
    using iterator = CRandomAccessIterator<false, T>;
    using const_iterator = CRandomAccessIterator<true, T>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using CPointer = std::shared_ptr<T>;

    virtual ~IStlSharedPtrVector() = default;
    virtual void assign(size_type n, CPointer value) = 0;
    virtual size_type size() const = 0;
    virtual size_type max_size() const = 0;
    virtual bool empty() const = 0;
    virtual size_type capacity() const = 0;
    virtual void resize(size_type n) = 0;
    virtual void resize(size_type n, CPointer value) = 0;
    virtual void reserve(size_type n) = 0;
    virtual iterator begin() = 0;
    virtual const_iterator begin() const = 0;
    virtual iterator end() = 0;
    virtual const_iterator end() const = 0;
    virtual reverse_iterator rbegin() = 0;
    virtual const_reverse_iterator rbegin() const = 0;
    virtual reverse_iterator rend() = 0;
    virtual const_reverse_iterator rend() const = 0;
    virtual T& front() = 0;
    virtual const T& front() const = 0;
    virtual T& back() = 0;
    virtual const T& back() const = 0;
    virtual T& operator[](size_type i) = 0;
    virtual const T& operator[](size_type i) const = 0;
    virtual T& at(size_type i) = 0;
    virtual const T& at(size_type i) const = 0;
    virtual void set(size_type i, CPointer value) = 0;
    virtual CPointer get(size_type i) const = 0;
    virtual void clear() = 0;
    virtual void push_back(CPointer value) = 0;
    virtual void pop_back() = 0;
    virtual iterator insert(iterator position, CPointer value) = 0;
    virtual void insert(iterator position, size_type n, CPointer value) = 0;
    virtual iterator erase(iterator position) = 0;
    virtual iterator erase(iterator first, iterator last) = 0;
};

template <class I, class T>
class CStlSharedPtrVectorMixin : public IStlSharedPtrVector<T> {
public:
    using CBase = IStlSharedPtrVector<T>;
    using typename CBase::const_iterator;
    using typename CBase::const_reverse_iterator;
    using typename CBase::CPointer;
    using typename CBase::iterator;
    using typename CBase::reverse_iterator;
    using typename CBase::size_type;
    using CVector = std::vector<std::shared_ptr<I>>;
    using CPolicyTyper = CSharedPtrContainerIteratorPolicyTyper<CVector>;
    template <bool IsConst>
    using CImplement = CRandomAccessIteratorImplement<IsConst, T, CPolicyTyper, IRandomAccessIterator>;

    // The vector that every operation reads and changes; a derived class supplies it and must
    // return the same one on each call, because iterators made from one call are turned into
    // offsets against the next.
    virtual CVector& Implementer() = 0;
    virtual const CVector& Implementer() const = 0;

    void assign(size_type n, CPointer value) override { Implementer().assign(n, value); }
    size_type size() const override { return static_cast<size_type>(Implementer().size()); }
    // Reports the 32-bit limit of size_type, not the vector's own limit; size above likewise
    // narrows the vector's count to 32 bits.
    size_type max_size() const override { return std::numeric_limits<size_type>::max(); }
    bool empty() const override { return Implementer().empty(); }
    size_type capacity() const override { return static_cast<size_type>(Implementer().capacity()); }
    void resize(size_type n) override { Implementer().resize(n); }
    void resize(size_type n, CPointer value) override { Implementer().resize(n, value); }
    void reserve(size_type n) override { Implementer().reserve(n); }

    iterator begin() override { return MakeIterator(Implementer().begin()); }
    const_iterator begin() const override { return MakeIterator(Implementer().cbegin()); }
    iterator end() override { return MakeIterator(Implementer().end()); }
    const_iterator end() const override { return MakeIterator(Implementer().cend()); }
    reverse_iterator rbegin() override { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const override { return const_reverse_iterator(end()); }
    reverse_iterator rend() override { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const override { return const_reverse_iterator(begin()); }

    // Every reference accessor goes through Typed, so reading a slot that holds no T throws
    // std::bad_cast instead of returning a reference.
    T& front() override { return Typed(Implementer().front()); }
    const T& front() const override { return Typed(Implementer().front()); }
    T& back() override { return Typed(Implementer().back()); }
    const T& back() const override { return Typed(Implementer().back()); }
    T& operator[](size_type i) override { return Typed(Implementer()[i]); }
    const T& operator[](size_type i) const override { return Typed(Implementer()[i]); }
    T& at(size_type i) override { return Typed(Implementer().at(i)); }
    const T& at(size_type i) const override { return Typed(Implementer().at(i)); }
    // No bounds check: the index must be below size().
    void set(size_type i, CPointer value) override { Implementer()[i] = value; }
    // Unlike at, a present element that is not a T gives a null pointer instead of std::bad_cast;
    // an index out of range still throws std::out_of_range from vector::at.
    CPointer get(size_type i) const override { return std::dynamic_pointer_cast<T>(Implementer().at(i)); }
    void clear() override { Implementer().clear(); }
    void push_back(CPointer value) override { Implementer().push_back(value); }
    // Does nothing on an empty vector instead of reaching vector::pop_back there.
    void pop_back() override
    {
        if (!Implementer().empty()) {
            Implementer().pop_back();
        }
    }
    iterator insert(iterator position, CPointer value) override
    {
        return MakeIterator(Implementer().insert(Position(position), value));
    }
    void insert(iterator position, size_type n, CPointer value) override
    {
        Implementer().insert(Position(position), n, value);
    }
    iterator erase(iterator position) override
    {
        // On an empty vector nothing is erased and the handle is not examined; the begin iterator
        // comes back.
        if (Implementer().empty()) {
            return begin();
        }
        return MakeIterator(Implementer().erase(Position(position)));
    }
    iterator erase(iterator first, iterator last) override
    {
        if (Implementer().empty()) {
            return begin();
        }
        return MakeIterator(Implementer().erase(Position(first), Position(last)));
    }

private:
    static iterator MakeIterator(typename CVector::iterator position)
    {
        return iterator(CImplement<false>(position));
    }
    static const_iterator MakeIterator(typename CVector::const_iterator position)
    {
        return const_iterator(CImplement<true>(position));
    }
    // The handle must come from this collection.
    typename CVector::iterator Position(iterator& handle)
    {
        // Only iterators built by MakeIterator carry this implementation type; any other handle is
        // refused.
        const auto* implement = dynamic_cast<const CImplement<false>*>(handle.Implementer());
        if (implement == nullptr) {
            throw std::invalid_argument("iterator of another collection");
        }
        // Rebuilds a mutable iterator of the current vector from the handle's offset, so a handle
        // at element 3 yields begin() + 3.
        return Implementer().begin() + (implement->Iterator() - Implementer().begin());
    }
    static T& Typed(const std::shared_ptr<I>& element)
    {
        // A null element also gives a null pointer here, so both an empty slot and a base of
        // another type end in std::bad_cast.
        T* typed = dynamic_cast<T*>(element.get());
        if (typed == nullptr) {
            throw std::bad_cast();
        }
        return *typed;
    }
};

} // namespace SL
