/*
 * Wraps container iterators behind virtual interfaces, so code can walk elements of type T without
 * knowing the container. A policy turns a container position into a reference or pointer. A stack
 * of implementation classes holds that position, adding one iterator strength per level. Value
 * handles own a heap clone of an implementation and forward each operator to it through a virtual
 * call.
 */
#pragma once
// Iterators whose type does not depend on the container behind them: an
// interface per strength, an implementation over one container position, and
// a handle users pass by value that owns a clone of an implementation.

#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "Library/SL/Com/Object.h"

namespace SL {

// Standard iterator typedefs shared by interfaces and handles. IsConst picks the const or mutable
// reference and pointer, and distances are 32-bit.
template <bool IsConst, class T>
class CIteratorTraits {
public:
    using value_type = T;
    using reference = std::conditional_t<IsConst, const T&, T&>;
    using pointer = std::conditional_t<IsConst, const T*, T*>;
    using difference_type = std::int32_t;
    using iterator_category = std::random_access_iterator_tag;
};

// Root interface: dereference, plus the CObject Clone and Equals that handles rely on for copying
// and comparing.
template <bool IsConst, class T>
class ITrivialIterator : public CObject, public CIteratorTraits<IsConst, T> {
public:
    using typename CIteratorTraits<IsConst, T>::reference;
    using typename CIteratorTraits<IsConst, T>::pointer;

    ITrivialIterator* Clone() const override = 0;
    virtual reference operator*() const = 0;
    virtual pointer operator->() const = 0;
};

template <bool IsConst, class T>
class IForwardIterator : public ITrivialIterator<IsConst, T> {
public:
    // Each strength adds its operators as pure virtuals returning its own interface type, so calls
    // through a stronger interface can be chained.
    virtual IForwardIterator& operator++() = 0;
};

template <bool IsConst, class T>
class IBidirectionalIterator : public IForwardIterator<IsConst, T> {
public:
    virtual IBidirectionalIterator& operator--() = 0;
};

template <bool IsConst, class T>
class IRandomAccessIterator : public IBidirectionalIterator<IsConst, T> {
public:
    using typename CIteratorTraits<IsConst, T>::reference;
    using typename CIteratorTraits<IsConst, T>::difference_type;

    // Distances and comparisons take the interface type. The implementation below answers them
    // only for a peer of its own class.
    virtual IRandomAccessIterator& operator+=(difference_type n) = 0;
    virtual IRandomAccessIterator& operator-=(difference_type n) = 0;
    virtual difference_type operator-(const IRandomAccessIterator& other) const = 0;
    virtual reference operator[](difference_type n) const = 0;
    virtual bool operator<(const IRandomAccessIterator& other) const = 0;
};

namespace Private {

template <class Implement>
struct CCloner {
    // Copy-constructs on the heap; the caller owns the result.
    static Implement* Clone(const Implement& source) { return new Implement(source); }
};

} // namespace Private

// Presents the elements of a container of shared pointers to E as T. Elements
// that are empty or not a T are refused (null pointer, std::bad_cast) rather
// than misread.
template <class Container>
class CSharedPtrContainerIteratorPolicyTyper {
public:
    // Nested so that one container type serves every constness and element type. CPosition is the
    // container's const or mutable iterator.
    template <bool IsConst, class T>
    class CPolicy {
    public:
        using CPosition = std::conditional_t<IsConst, typename Container::const_iterator, typename Container::iterator>;
        using reference = std::conditional_t<IsConst, const T&, T&>;
        using pointer = std::conditional_t<IsConst, const T*, T*>;

        // dynamic_cast on the stored pointer returns null both for an empty shared pointer and for
        // an element whose dynamic type is not T.
        static pointer ToPointer(const CPosition& p) { return dynamic_cast<pointer>(p->get()); }
        // Throws std::bad_cast when ToPointer gives null, instead of forming a reference to
        // nothing.
        static reference ToReference(const CPosition& p)
        {
            pointer element = ToPointer(p);
            if (element == nullptr) {
                throw std::bad_cast();
            }
            return *element;
        }
        // Offsets the container position before converting, so it needs random-access container
        // iterators and an n that stays inside the container.
        static reference ToReference(const CPosition& p, std::int32_t n) { return ToReference(p + n); }
    };
};

// Interface is the iterator interface the whole stack implements. Each level derives from the one
// below, down to Interface<IsConst, T>, so the random-access level satisfies
// IRandomAccessIterator.
template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CTrivialIteratorImplement : public Interface<IsConst, T> {
public:
    using CPolicy = typename PolicyTyper::template CPolicy<IsConst, T>;
    using CPosition = typename CPolicy::CPosition;
    using reference = typename CIteratorTraits<IsConst, T>::reference;
    using pointer = typename CIteratorTraits<IsConst, T>::pointer;

    explicit CTrivialIteratorImplement(const CPosition& position) : mPosition(position) {}

    CTrivialIteratorImplement* Clone() const override { return nullptr; }
    // Equal only when the other object is this class or derived from it, and holds an equal
    // position.
    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CTrivialIteratorImplement*>(&other);
        return same != nullptr && same->mPosition == mPosition;
    }
    // Dereferencing goes through the policy. With the shared-pointer policy, a missing or wrongly
    // typed element throws std::bad_cast here, while operator-> returns null.
    reference operator*() const override { return CPolicy::ToReference(mPosition); }
    pointer operator->() const override { return CPolicy::ToPointer(mPosition); }

    // Exposes the wrapped container position for code that needs the real container iterator.
    const CPosition& Iterator() const { return mPosition; }

protected:
    CPosition mPosition;
};

template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CForwardIteratorImplement : public CTrivialIteratorImplement<IsConst, T, PolicyTyper, Interface> {
    using CBase = CTrivialIteratorImplement<IsConst, T, PolicyTyper, Interface>;

public:
    explicit CForwardIteratorImplement(const typename CBase::CPosition& position) : CBase(position) {}

    CForwardIteratorImplement* Clone() const override { return nullptr; }
    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CForwardIteratorImplement*>(&other);
        return same != nullptr && same->mPosition == this->mPosition;
    }
    // Advances the wrapped position and returns this object as the forward interface.
    IForwardIterator<IsConst, T>& operator++() override
    {
        ++this->mPosition;
        return *this;
    }
};

template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CBidirectionalIteratorImplement : public CForwardIteratorImplement<IsConst, T, PolicyTyper, Interface> {
    using CBase = CForwardIteratorImplement<IsConst, T, PolicyTyper, Interface>;

public:
    explicit CBidirectionalIteratorImplement(const typename CBase::CPosition& position) : CBase(position) {}

    CBidirectionalIteratorImplement* Clone() const override { return nullptr; }
    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CBidirectionalIteratorImplement*>(&other);
        return same != nullptr && same->mPosition == this->mPosition;
    }
    IBidirectionalIterator<IsConst, T>& operator--() override
    {
        --this->mPosition;
        return *this;
    }
};

template <bool IsConst, class T, class PolicyTyper, template <bool, class> class Interface>
class CRandomAccessIteratorImplement : public CBidirectionalIteratorImplement<IsConst, T, PolicyTyper, Interface> {
    using CBase = CBidirectionalIteratorImplement<IsConst, T, PolicyTyper, Interface>;

public:
    using CPosition = typename CBase::CPosition;
    using difference_type = typename CIteratorTraits<IsConst, T>::difference_type;
    using reference = typename CIteratorTraits<IsConst, T>::reference;

    explicit CRandomAccessIteratorImplement(const CPosition& position) : CBase(position) {}
    // Copies only the position; CCloner uses this constructor for Clone.
    CRandomAccessIteratorImplement(const CRandomAccessIteratorImplement& other) : CBase(other.mPosition) {}

    CRandomAccessIteratorImplement* Clone() const override
    {
        return Private::CCloner<CRandomAccessIteratorImplement>::Clone(*this);
    }
    bool Equals(const CObject& other) const override
    {
        const auto* same = dynamic_cast<const CRandomAccessIteratorImplement*>(&other);
        return same != nullptr && same->mPosition == this->mPosition;
    }
    IRandomAccessIterator<IsConst, T>& operator+=(difference_type n) override
    {
        this->mPosition += n;
        return *this;
    }
    IRandomAccessIterator<IsConst, T>& operator-=(difference_type n) override
    {
        this->mPosition -= n;
        return *this;
    }
    // Returns the position difference narrowed to 32 bits, or 0 when other is not of this class.
    difference_type operator-(const IRandomAccessIterator<IsConst, T>& other) const override
    {
        const auto* same = dynamic_cast<const CRandomAccessIteratorImplement*>(&other);
        return same == nullptr ? 0 : static_cast<difference_type>(this->mPosition - same->mPosition);
    }
    reference operator[](difference_type n) const override { return CBase::CPolicy::ToReference(this->mPosition, n); }
    // False whenever other is of another class, so each of two unrelated iterators is not less
    // than the other.
    bool operator<(const IRandomAccessIterator<IsConst, T>& other) const override
    {
        const auto* same = dynamic_cast<const CRandomAccessIteratorImplement*>(&other);
        return same != nullptr && this->mPosition < same->mPosition;
    }
};

// Handles. A copy clones the implementation; a default handle has none.
template <bool IsConst, class T>
class CTrivialIterator : public CIteratorTraits<IsConst, T> {
public:
    using typename CIteratorTraits<IsConst, T>::reference;
    using typename CIteratorTraits<IsConst, T>::pointer;

    CTrivialIterator() = default;
    // Stores and owns what implement.Clone() returns; the argument itself is not kept.
    explicit CTrivialIterator(const ITrivialIterator<IsConst, T>& implement) : mImplement(implement.Clone()) {}
    CTrivialIterator(const CTrivialIterator& other)
        : mImplement(other.mImplement != nullptr ? other.mImplement->Clone() : nullptr)
    {
    }
    CTrivialIterator& operator=(const CTrivialIterator& other)
    {
        // Self-assignment leaves the handle untouched rather than cloning its own implementation.
        if (this != &other) {
            mImplement.reset(other.mImplement != nullptr ? other.mImplement->Clone() : nullptr);
        }
        return *this;
    }
    // Moves transfer the owned implementation without cloning, leaving the moved-from handle empty
    // like a default one.
    CTrivialIterator(CTrivialIterator&&) noexcept = default;
    CTrivialIterator& operator=(CTrivialIterator&&) noexcept = default;
    ~CTrivialIterator() = default;

    // Virtual so that each stronger handle returns its own interface type over the same stored
    // pointer.
    virtual ITrivialIterator<IsConst, T>* Implementer() { return mImplement.get(); }
    virtual const ITrivialIterator<IsConst, T>* Implementer() const { return mImplement.get(); }

    // Both operators need a handle with an implementation; a default or moved-from handle has
    // none.
    reference operator*() const { return **mImplement; }
    pointer operator->() const { return mImplement->operator->(); }
    // Two empty handles are equal, and an empty handle never equals a filled one. Otherwise the
    // implementations decide through Equals.
    friend bool operator==(const CTrivialIterator& a, const CTrivialIterator& b)
    {
        if (a.mImplement == nullptr || b.mImplement == nullptr) {
            return a.mImplement == b.mImplement;
        }
        return a.mImplement->Equals(*b.mImplement);
    }

protected:
    std::unique_ptr<ITrivialIterator<IsConst, T>> mImplement;
};

template <bool IsConst, class T>
class CForwardIterator : public CTrivialIterator<IsConst, T> {
public:
    CForwardIterator() = default;
    explicit CForwardIterator(const IForwardIterator<IsConst, T>& implement) : CTrivialIterator<IsConst, T>(implement) {}

    // The cast relies on the stored implementation being an IForwardIterator, which the
    // constructor's parameter type provides.
    IForwardIterator<IsConst, T>* Implementer() override
    {
        return static_cast<IForwardIterator<IsConst, T>*>(this->mImplement.get());
    }
    const IForwardIterator<IsConst, T>* Implementer() const override
    {
        return static_cast<const IForwardIterator<IsConst, T>*>(this->mImplement.get());
    }

    // Redefined at every strength so that increments return the most derived handle type, not the
    // base one.
    CForwardIterator& operator++()
    {
        ++*Implementer();
        return *this;
    }
    // Postfix clones the implementation for the returned copy before advancing, so each call costs
    // one clone.
    CForwardIterator operator++(int)
    {
        CForwardIterator old(*this);
        ++*Implementer();
        return old;
    }
};

template <bool IsConst, class T>
class CBidirectionalIterator : public CForwardIterator<IsConst, T> {
public:
    CBidirectionalIterator() = default;
    explicit CBidirectionalIterator(const IBidirectionalIterator<IsConst, T>& implement)
        : CForwardIterator<IsConst, T>(implement)
    {
    }

    IBidirectionalIterator<IsConst, T>* Implementer() override
    {
        return static_cast<IBidirectionalIterator<IsConst, T>*>(this->mImplement.get());
    }
    const IBidirectionalIterator<IsConst, T>* Implementer() const override
    {
        return static_cast<const IBidirectionalIterator<IsConst, T>*>(this->mImplement.get());
    }

    CBidirectionalIterator& operator++()
    {
        ++*Implementer();
        return *this;
    }
    CBidirectionalIterator operator++(int)
    {
        CBidirectionalIterator old(*this);
        ++*Implementer();
        return old;
    }
    CBidirectionalIterator& operator--()
    {
        --*Implementer();
        return *this;
    }
    // As with postfix increment, the saved copy is a full clone made before stepping back.
    CBidirectionalIterator operator--(int)
    {
        CBidirectionalIterator old(*this);
        --*Implementer();
        return old;
    }
};

template <bool IsConst, class T>
class CRandomAccessIterator : public CBidirectionalIterator<IsConst, T> {
public:
    using difference_type = typename CIteratorTraits<IsConst, T>::difference_type;
    using reference = typename CIteratorTraits<IsConst, T>::reference;

    CRandomAccessIterator() = default;
    explicit CRandomAccessIterator(const IRandomAccessIterator<IsConst, T>& implement)
        : CBidirectionalIterator<IsConst, T>(implement)
    {
    }

    IRandomAccessIterator<IsConst, T>* Implementer() override
    {
        return static_cast<IRandomAccessIterator<IsConst, T>*>(this->mImplement.get());
    }
    const IRandomAccessIterator<IsConst, T>* Implementer() const override
    {
        return static_cast<const IRandomAccessIterator<IsConst, T>*>(this->mImplement.get());
    }

    // The only comparison that calls the implementation. The other three are written in terms of
    // it, so overriding it changes all four.
    virtual bool operator<(const CRandomAccessIterator& other) const { return *Implementer() < *other.Implementer(); }
    bool operator>(const CRandomAccessIterator& other) const { return other < *this; }
    bool operator<=(const CRandomAccessIterator& other) const { return !(other < *this); }
    bool operator>=(const CRandomAccessIterator& other) const { return !(*this < other); }

    CRandomAccessIterator& operator++()
    {
        ++*Implementer();
        return *this;
    }
    CRandomAccessIterator operator++(int)
    {
        CRandomAccessIterator old(*this);
        ++*Implementer();
        return old;
    }
    CRandomAccessIterator& operator--()
    {
        --*Implementer();
        return *this;
    }
    CRandomAccessIterator operator--(int)
    {
        CRandomAccessIterator old(*this);
        --*Implementer();
        return old;
    }
    CRandomAccessIterator& operator+=(difference_type n)
    {
        *Implementer() += n;
        return *this;
    }
    CRandomAccessIterator& operator-=(difference_type n)
    {
        *Implementer() -= n;
        return *this;
    }
    // Works on a clone, leaving this handle where it was.
    CRandomAccessIterator operator+(difference_type n) const
    {
        CRandomAccessIterator moved(*this);
        moved += n;
        return moved;
    }
    // Lets n + it mean the same as it + n.
    friend CRandomAccessIterator operator+(difference_type n, const CRandomAccessIterator& it) { return it + n; }
    CRandomAccessIterator operator-(difference_type n) const
    {
        CRandomAccessIterator moved(*this);
        moved -= n;
        return moved;
    }
    // Distance through the implementation, which is 0 when the two implementations are of
    // different classes.
    difference_type operator-(const CRandomAccessIterator& other) const { return *Implementer() - *other.Implementer(); }
    // Indexes relative to the current position without moving it.
    reference operator[](difference_type n) const { return (*Implementer())[n]; }
};

} // namespace SL
