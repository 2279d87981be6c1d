/*
 * Entity ids and program ids compare field by field, and CZulEntityManager keeps its banks in a
 * set ordered by each bank's entity id base. A CBank owns three mappers. The entity id mapper
 * turns entity ids into logical indexes and back and holds the logical size. The optional program
 * id mapper does the same for program ids, and the information mapper holds the user's records,
 * whose count is the physical size. An inserter counts as done once the physical size reaches the
 * logical size, and an iterator holds a pattern and a position in the ordered bank set.
 */
#pragma once
// Relates two numberings of stored objects: entity ids (kind, group, subgroup, number) and
// program ids (kind, bank, program). Banks map a run of entity ids onto logical indexes, the
// indexes onto program ids and onto information records of the manager's user.

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

// The virtual destructor makes every derived id polymorphic, which the dynamic_cast in
// CRandomProgramIdMapper::PushBack relies on.
class IObject {
public:
    virtual ~IObject() = default;
};

class CZulEntityId : public IObject {
public:
    // Both markers are negative, so an id holding either one counts as HasNegative; a default id
    // holds kInvalid in all four fields.
    static constexpr std::int32_t kInvalid = -1;
    static constexpr std::int32_t kAny = -2;

    CZulEntityId() = default;
    CZulEntityId(std::int32_t kind, std::int32_t group, std::int32_t subgroup, std::int32_t number)
        : mKind(kind), mGroup(group), mSubgroup(subgroup), mNumber(number)
    {
    }
    CZulEntityId(const CZulEntityId&) = default;
    CZulEntityId& operator=(const CZulEntityId&) = default;

    // True when any of the four fields is negative, e.g. (3, 0, -1, 7); IsValid applies this to a
    // converted id.
    bool HasNegative() const { return mKind < 0 || mGroup < 0 || mSubgroup < 0 || mNumber < 0; }
    bool operator==(const CZulEntityId& o) const { return Tie() == o.Tie(); }
    // Lexicographic through the tuple: kind first, then group, subgroup and number, so (1, 0, 9,
    // 9) sorts before (1, 1, 0, 0); the bank order in CBanks follows this.
    bool operator<(const CZulEntityId& o) const { return Tie() < o.Tie(); }

    std::int32_t mKind = kInvalid;
    std::int32_t mGroup = kInvalid;
    std::int32_t mSubgroup = kInvalid;
    std::int32_t mNumber = kInvalid;

private:
    std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> Tie() const
    {
        return {mKind, mGroup, mSubgroup, mNumber};
    }
};

// Same scheme as CZulEntityId with three fields; the -1 defaults make HasNegative true for a
// default id.
class CZulProgramId : public IObject {
public:
    CZulProgramId() = default;
    CZulProgramId(std::int32_t kind, std::int32_t bank, std::int32_t program) : mKind(kind), mBank(bank), mProgram(program) {}
    CZulProgramId(const CZulProgramId&) = default;
    CZulProgramId& operator=(const CZulProgramId&) = default;

    bool HasNegative() const { return mKind < 0 || mBank < 0 || mProgram < 0; }
    bool operator==(const CZulProgramId& o) const { return Tie() == o.Tie(); }
    bool operator<(const CZulProgramId& o) const { return Tie() < o.Tie(); }

    std::int32_t mKind = -1;
    std::int32_t mBank = -1;
    std::int32_t mProgram = -1;

private:
    std::tuple<std::int32_t, std::int32_t, std::int32_t> Tie() const { return {mKind, mBank, mProgram}; }
};

// Lets a mapper be filled element by element through the common IObject base; mappers that compute
// ids from a base leave these as no-ops.
class IPushBackable {
public:
    virtual ~IPushBackable() = default;
    virtual void Clear() = 0;
    virtual void ShirinkToFit() = 0;
    virtual void PushBack(const IObject& object) = 0;
};

class IZulNullable {
public:
    virtual ~IZulNullable() = default;
    virtual bool IsNull() const = 0;
};

class CZulEntityManager {
public:
    // The logical size is the number of indexes a mapper answers for, and each concrete mapper
    // sets it independently of any stored elements.
    class IMapper : public IPushBackable {
    public:
        virtual void SetLogicalSize(int size) = 0;
        virtual int GetLogicalSize() const = 0;
    };

    class IEntityIdMapper : public IMapper {
    public:
        virtual CZulEntityId BaseId() const = 0;
        virtual int ToIndex(const CZulEntityId& id) const = 0;
        virtual CZulEntityId ToId(int index) const = 0;
        virtual bool Includes(const CZulEntityId& id) const = 0;
    };

    class IProgramIdMapper : public IMapper {
    public:
        virtual int ToIndex(const CZulProgramId& id) const = 0;
        virtual CZulProgramId ToId(int index) const = 0;
        virtual bool Includes(const CZulProgramId& id) const = 0;
    };

    // Keeps only a base id and a logical size; Clear, ShirinkToFit and PushBack change nothing, so
    // SetLogicalSize is the only way to resize it.
    class CEntityIdMapper : public IEntityIdMapper {
    public:
        CEntityIdMapper(const CZulEntityId& base, int size) : mBase(base), mSize(size) {}
        void Clear() override {}
        void ShirinkToFit() override {}
        void PushBack(const IObject&) override {}
        void SetLogicalSize(int size) override { mSize = size; }
        int GetLogicalSize() const override { return mSize; }
        CZulEntityId BaseId() const override { return mBase; }
        int ToIndex(const CZulEntityId& id) const override;
        CZulEntityId ToId(int index) const override;
        bool Includes(const CZulEntityId& id) const override;

    private:
        CZulEntityId mBase;
        int mSize;
    };

    // Works from mBase, mPerBank and mSize without a stored list; Includes is true exactly when
    // ToIndex finds an index, i.e. answers anything but -1.
    class CSequentialProgramIdMapper : public IProgramIdMapper {
    public:
        // A count of programs per bank below 1 numbers nothing: every lookup answers none.
        CSequentialProgramIdMapper(const CZulProgramId& base, int perBank, int size)
            : mBase(base), mPerBank(perBank), mSize(size)
        {
        }
        void Clear() override {}
        void ShirinkToFit() override {}
        void PushBack(const IObject&) override {}
        void SetLogicalSize(int size) override { mSize = size; }
        int GetLogicalSize() const override { return mSize; }
        int ToIndex(const CZulProgramId& id) const override;
        CZulProgramId ToId(int index) const override;
        bool Includes(const CZulProgramId& id) const override { return ToIndex(id) != -1; }

    private:
        CZulProgramId mBase;
        int mPerBank;
        int mSize;
    };

    // Keeps an explicit list of program ids, filled by PushBack in call order; its logical size is
    // set separately from how many ids were pushed.
    class CRandomProgramIdMapper : public IProgramIdMapper {
    public:
        explicit CRandomProgramIdMapper(int size) : mSize(size) {}
        void Clear() override { mIds.clear(); }
        void ShirinkToFit() override { mIds.shrink_to_fit(); }
        // Anything but a program id is a type error.
        void PushBack(const IObject& object) override { mIds.push_back(dynamic_cast<const CZulProgramId&>(object)); }
        void SetLogicalSize(int size) override { mSize = size; }
        int GetLogicalSize() const override { return mSize; }
        int ToIndex(const CZulProgramId& id) const override;
        CZulProgramId ToId(int index) const override;
        bool Includes(const CZulProgramId& id) const override { return ToIndex(id) != -1; }

    private:
        int mSize;
        // Pushed ids in push order; Clear empties the list and ShirinkToFit releases spare
        // capacity.
        std::vector<CZulProgramId> mIds;
    };

    class IInformation : public IObject {};

    class IInformationMapper : public IMapper {
    public:
        // Pairs a logical index with a record pointer; CPair never deletes the raw pointer, so the
        // record's owner must outlive it.
        class CPair : public IObject {
        public:
            CPair(int index, const IInformation* information) : mIndex(index), mInformation(information) {}
            int mIndex;
            const IInformation* mInformation;
        };
        virtual int GetCount() const = 0;
        virtual const IInformation* GetInformation(int index) const = 0;
    };

    class IBank {
    public:
        virtual ~IBank() = default;
        virtual IEntityIdMapper* EntityIdMapper() const = 0;
        virtual IProgramIdMapper* ProgramIdMapper() const = 0;
        virtual IInformationMapper* InformationMapper() const = 0;
        virtual void SetLogicalSize(int size) = 0;
        virtual int GetLogicalSize() const = 0;
        virtual int GetPhysicalSize() const = 0;
        virtual CZulEntityId GetEntityIdBase() const = 0;
        virtual CZulEntityId GetEntityId(int index) const = 0;
        virtual CZulProgramId GetProgramId(int index) const = 0;
        virtual const IInformation* GetInformation(int index) const = 0;
        virtual int GetIndex(const CZulEntityId& id) const = 0;
        virtual int GetIndex(const CZulProgramId& id) const = 0;
        virtual bool Includes(const CZulEntityId& id) const = 0;
        virtual bool Includes(const CZulProgramId& id) const = 0;
    };

    // Owns its three mappers. The logical size comes from the entity id mapper and the physical
    // size from the information mapper's count, so the two can differ until an inserter fills the
    // gap.
    class CBank : public IBank {
    public:
        // The program id mapper may be null: such a bank maps no program ids.
        CBank(std::unique_ptr<IEntityIdMapper> entityIds, std::unique_ptr<IProgramIdMapper> programIds,
              std::unique_ptr<IInformationMapper> information);
        ~CBank() override;

        IEntityIdMapper* EntityIdMapper() const override { return mEntityIds.get(); }
        IProgramIdMapper* ProgramIdMapper() const override { return mProgramIds.get(); }
        IInformationMapper* InformationMapper() const override { return mInformation.get(); }
        void SetLogicalSize(int size) override;
        int GetLogicalSize() const override { return mEntityIds->GetLogicalSize(); }
        int GetPhysicalSize() const override { return mInformation->GetCount(); }
        CZulEntityId GetEntityIdBase() const override { return mEntityIds->BaseId(); }
        CZulEntityId GetEntityId(int index) const override { return mEntityIds->ToId(index); }
        CZulProgramId GetProgramId(int index) const override;
        const IInformation* GetInformation(int index) const override { return mInformation->GetInformation(index); }
        int GetIndex(const CZulEntityId& id) const override { return mEntityIds->ToIndex(id); }
        int GetIndex(const CZulProgramId& id) const override;
        bool Includes(const CZulEntityId& id) const override { return mEntityIds->Includes(id); }
        bool Includes(const CZulProgramId& id) const override;

    private:
        // The entity id and information mappers must be non-null, because the inline accessors
        // dereference them without a check.
        std::unique_ptr<IEntityIdMapper> mEntityIds;
        std::unique_ptr<IProgramIdMapper> mProgramIds;
        std::unique_ptr<IInformationMapper> mInformation;
    };

    // Orders banks by entity id base, so two banks with equal bases are equivalent and std::set
    // keeps only the first. Every stored pointer must be non-null, and a bank's base must not
    // change while it is in the set, or the ordering breaks.
    struct CDereferenceLess {
        bool operator()(const std::unique_ptr<IBank>& a, const std::unique_ptr<IBank>& b) const
        {
            return a->GetEntityIdBase() < b->GetEntityIdBase();
        }
    };
    using CBanks = std::set<std::unique_ptr<IBank>, CDereferenceLess>;

    class IInserter : public IZulNullable {
    public:
        virtual bool IsDone() const = 0;
        virtual void Assign(const IInformation& information) = 0;
        virtual void Assign(const CZulEntityId& id, const IInformation& information) = 0;
        virtual void Assign(const CZulProgramId& id, const IInformation& information) = 0;
    };

    class CInserter : public IInserter {
    public:
        CInserter(IBank& bank, bool clear);
        ~CInserter() override;
        CInserter(const CInserter&) = delete;
        CInserter& operator=(const CInserter&) = delete;
        bool IsNull() const override { return false; }
        // Done once the information count reaches the logical size: logical 8 with 5 records is
        // not done, while 8 with 8 is.
        bool IsDone() const override { return mBank.GetLogicalSize() <= mBank.GetPhysicalSize(); }
        void Assign(const IInformation& information) override;
        void Assign(const CZulEntityId& id, const IInformation& information) override;
        void Assign(const CZulProgramId& id, const IInformation& information) override;

    private:
        // Held by reference, so the bank must outlive the inserter, which does not own it.
        IBank& mBank;
    };

    // mCurrent is a position in the referenced set, so the manager must outlive the iterator and
    // the current bank must stay registered while the iterator is used.
    class CIterator {
    public:
        CIterator(const CZulEntityId& pattern, const CBanks& banks);
        // The Current accessors dereference mCurrent and are valid only while IsEnd is false.
        CZulEntityId CurrentEntityId() const { return (*mCurrent)->GetEntityId(mIndex); }
        CZulProgramId CurrentProgramId() const { return (*mCurrent)->GetProgramId(mIndex); }
        const IInformation* CurrentInformation() const { return (*mCurrent)->GetInformation(mIndex); }
        void Next();
        bool IsEnd() const { return mCurrent == mBanks.end(); }

    private:
        void Seek(CBanks::const_iterator from);

        CZulEntityId mPattern;
        const CBanks& mBanks;
        CBanks::const_iterator mCurrent;
        // Index inside the current bank, passed to its GetEntityId, GetProgramId and
        // GetInformation.
        int mIndex = 0;
    };

    CZulEntityManager() = default;
    // Not copyable, because the banks are held by unique_ptr in mBanks.
    CZulEntityManager(const CZulEntityManager&) = delete;
    CZulEntityManager& operator=(const CZulEntityManager&) = delete;

    void Register(std::unique_ptr<IBank> bank);
    // Clearing the set destroys every registered bank, since the set owns them.
    void Initialize() { mBanks.clear(); }
    CBanks::const_iterator Find(const CZulEntityId& id) const;
    CBanks::const_iterator Find(const CZulProgramId& id) const;
    CBanks::const_iterator SpecifyBank(const CZulEntityId& id) const;
    CBanks::const_iterator End() const { return mBanks.end(); }
    void Unregister(const CZulEntityId& id);
    int GetBanksPhysicalSize(const CZulEntityId& id) const;
    int GetBanksLogicalSize(const CZulEntityId& id) const;
    bool SetBanksLogicalSize(const CZulEntityId& id, int size);
    CZulProgramId Convert(const CZulEntityId& id) const;
    CZulEntityId Convert(const CZulProgramId& id) const;
    // Valid when conversion yields an id with no negative field; if conversion answers a default
    // id (all fields -1), the id is not valid.
    bool IsValid(const CZulEntityId& id) const { return !Convert(id).HasNegative(); }
    bool IsValid(const CZulProgramId& id) const { return !Convert(id).HasNegative(); }
    std::unique_ptr<IInserter> CreateInserter(const CZulEntityId& id, bool clear);
    std::unique_ptr<CIterator> CreateIterator(const CZulEntityId& pattern) const;
    bool Verify() const;
    std::size_t GetBankCount() const { return mBanks.size(); }

private:
    // Owns the banks and keeps them sorted by entity id base through CDereferenceLess.
    CBanks mBanks;
};
